/*
 * Converts between A1 text and 1-based row and column numbers, in both directions. Parsing builds
 * up from one corner: ParsePart reads a corner, ParseCellRef insists on both halves of it,
 * ParseRangeRef combines two corners, and ParseSqref cuts a list into ranges. Formatting nests the
 * same way, from column letters through cells and ranges to lists. Malformed text yields 0, false,
 * nullopt or a skipped item, not an exception, and no state is kept between calls.
 */
#include "host/model/cell_ref.h"

namespace qg::model {

std::string ColumnLetters(int32_t col) {
  if (col < 1 || col > kMaxColumns) return {};
  std::string s;
  while (col > 0) {
    // The letters count 1..26 with no zero digit, so 1 is subtracted before each division. Column
    // 28 gives r = 1 ("B") and leaves 1, which gives "A", hence "AB"; column 26 gives "Z" and
    // leaves 0.
    int32_t r = (col - 1) % 26;
    s.insert(s.begin(), char('A' + r));
    col = (col - 1) / 26;
  }
  return s;
}

int32_t ParseColumnLetters(std::string_view letters) {
  // Three letters reach at most 18278, so col cannot overflow before the final check turns "XFE"
  // (16385) into 0.
  if (letters.empty() || letters.size() > 3) return 0;
  int32_t col = 0;
  for (char c : letters) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return 0;
    col = col * 26 + (c - 'A' + 1);
  }
  return col <= kMaxColumns ? col : 0;
}

namespace {

// Splits "$AB$12" style text at position pos: letters, then digits. Returns false when malformed.
bool ParsePart(std::string_view s, size_t& pos, bool allowNoRow, bool allowNoCol, int32_t& col,
               int32_t& row, bool& colAbs, bool& rowAbs) {
  // A missing half is reported as 0. pos moves only on success, to the first unread character, and
  // callers compare it with the text's size to refuse trailing characters.
  colAbs = rowAbs = false;
  col = row = 0;
  size_t p = pos;
  if (p < s.size() && s[p] == '$') {
    colAbs = true;
    ++p;
  }
  size_t ls = p;
  while (p < s.size() && ((s[p] >= 'A' && s[p] <= 'Z') || (s[p] >= 'a' && s[p] <= 'z'))) ++p;
  if (p > ls) {
    col = ParseColumnLetters(s.substr(ls, p - ls));
    if (col == 0) return false;
  } else {
    // No letters: a '$' seen belongs to the row.
    if (!allowNoCol) return false;
    rowAbs = colAbs;
    colAbs = false;
  }
  if (p < s.size() && s[p] == '$') {
    // Without letters the row's mark has already been consumed, so a second one, as in "$$3", is
    // malformed.
    if (col == 0) return false;
    rowAbs = true;
    ++p;
  }
  size_t ds = p;
  int64_t r = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    r = r * 10 + (s[p] - '0');
    // Checked at each digit, so a long run of digits stops before r can overflow.
    if (r > kMaxRows) return false;
    ++p;
  }
  if (p > ds) {
    if (r < 1) return false;
    row = int32_t(r);
  } else if (!allowNoRow || col == 0) {
    return false;
  }
  if (col == 0 && row == 0) return false;
  pos = p;
  return true;
}

}  // namespace

std::optional<CellRef> ParseCellRef(std::string_view a1, bool* rowAbsolute, bool* colAbsolute) {
  size_t pos = 0;
  int32_t col, row;
  bool ca, ra;
  if (!ParsePart(a1, pos, false, false, col, row, ca, ra) || pos != a1.size()) return std::nullopt;
  if (rowAbsolute) *rowAbsolute = ra;
  if (colAbsolute) *colAbsolute = ca;
  return CellRef{row, col};
}

std::optional<RangeRef> ParseRangeRef(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    auto c = ParseCellRef(text);
    if (!c) return std::nullopt;
    return RangeRef::Cell(c->row, c->col);
  }
  std::string_view a = text.substr(0, colon), b = text.substr(colon + 1);
  size_t pa = 0, pb = 0;
  int32_t c1, r1, c2, r2;
  bool x, y;
  // Either side may lack its row or its column here; the branches below decide whether the two
  // sides fit together. "A1:B2:C3" fails because reading the second side stops at the other colon.
  if (!ParsePart(a, pa, true, true, c1, r1, x, y) || pa != a.size()) return std::nullopt;
  if (!ParsePart(b, pb, true, true, c2, r2, x, y) || pb != b.size()) return std::nullopt;
  RangeRef r;
  if (r1 == 0 && r2 == 0 && c1 && c2) {  // whole columns
    r = {1, c1, kMaxRows, c2};
  } else if (c1 == 0 && c2 == 0 && r1 && r2) {  // whole rows
    r = {r1, 1, r2, kMaxColumns};
  } else if (c1 && c2 && r1 && r2) {
    r = {r1, c1, r2, c2};
  } else {
    // Sides of different kinds, such as "A:3" or "A1:C", describe no rectangle.
    return std::nullopt;
  }
  // Rows and columns are swapped independently, so "C1:A3" also becomes A1:C3.
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left > r.right) std::swap(r.left, r.right);
  return r;
}

std::vector<RangeRef> ParseSqref(std::string_view text) {
  std::vector<RangeRef> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '\t') ++j;
    if (j > i) {
      if (auto r = ParseRangeRef(text.substr(i, j - i))) out.push_back(*r);
    }
    i = j;
  }
  return out;
}

std::string FormatCellRef(CellRef cell, bool absolute) {
  std::string s;
  if (absolute) s += '$';
  s += ColumnLetters(cell.col);
  if (absolute) s += '$';
  s += std::to_string(cell.row);
  return s;
}

std::string FormatRangeRef(const RangeRef& range, bool absolute) {
  std::string s = FormatCellRef({range.top, range.left}, absolute);
  if (!range.single()) {
    s += ':';
    s += FormatCellRef({range.bottom, range.right}, absolute);
  }
  return s;
}

std::string FormatRangeList(const std::vector<RangeRef>& ranges, bool absolute,
                            std::string_view separator) {
  std::string s;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (i) s += separator;
    s += FormatRangeRef(ranges[i], absolute);
  }
  return s;
}

}  // namespace qg::model
