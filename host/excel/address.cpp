/*
 * Turns areas into address text and address text back into areas. Formatting runs from FormatAreas
 * through FormatArea, which writes A1 text with FormatAreaA1 or builds R1C1 text by itself.
 * Parsing starts in ParseReference; ParseInto splits the text at commas and gives each part to
 * ParseOne, which takes it as a range or looks it up as a defined name and calls ParseInto again
 * on what the name refers to. The parts collect in one ParsedReference and must lie on one sheet.
 */
#include "host/excel/internal/address.h"

#include <algorithm>

namespace qg::host {

using model::CellRef;
using model::kMaxColumns;
using model::kMaxRows;
using model::RangeRef;

namespace {

void AppendInt(std::u16string& out, int64_t v) {
  char16_t buf[24];
  size_t n = 0;
  bool neg = v < 0;
  // Adding 1 before the sign change keeps the smallest int64_t in range, as its positive
  // counterpart does not fit.
  uint64_t u = neg ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
  do {
    buf[n++] = char16_t(u'0' + u % 10);
    u /= 10;
  } while (u);
  if (neg) out.push_back(u'-');
  while (n) out.push_back(buf[--n]);
}

// A relative part is written as its distance from base: v 3 with base 5 gives R[-2], v equal to
// base gives a bare R, and abs gives R3.
void AppendR1C1(std::u16string& out, char16_t letter, int32_t v, bool abs, int32_t base) {
  out.push_back(letter);
  if (abs) {
    AppendInt(out, v);
  } else if (v != base) {
    out.push_back(u'[');
    AppendInt(out, int64_t(v) - base);
    out.push_back(u']');
  }
}

bool IsNameChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'.' || c == u'\\' || c >= 0x80;
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// Splits at top-level commas (outside quotes).
std::vector<std::u16string_view> SplitAreas(std::u16string_view text) {
  std::vector<std::u16string_view> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A doubled quote inside a sheet name flips the flag twice, so 'It''s, ok'!A1 stays one part.
    if (text[i] == u'\'') quoted = !quoted;
    else if (text[i] == u',' && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last part is added even when empty, so "A1," ends in an empty part, which ParseOne
  // refuses.
  parts.push_back(text.substr(start));
  return parts;
}

// Splits "Sheet1!A1" / "'My Sheet'!A1" into the sheet name and the rest; sheet is empty when
// the text has no qualifier. False for an unterminated quote.
bool SplitSheet(std::u16string_view part, std::u16string& sheet, std::u16string_view& rest) {
  sheet.clear();
  rest = part;
  if (!part.empty() && part.front() == u'\'') {
    size_t i = 1;
    for (; i < part.size(); ++i) {
      if (part[i] == u'\'') {
        if (i + 1 < part.size() && part[i + 1] == u'\'') {
          sheet.push_back(u'\'');
          ++i;
          continue;
        }
        break;
      }
      sheet.push_back(part[i]);
    }
    // The closing quote must be followed directly by "!".
    if (i >= part.size() || i + 1 >= part.size() || part[i + 1] != u'!') return false;
    rest = part.substr(i + 2);
    return true;
  }
  size_t bang = part.rfind(u'!');
  if (bang != std::u16string_view::npos) {
    sheet.assign(part.substr(0, bang));
    rest = part.substr(bang + 1);
  }
  return true;
}

bool ParseInto(const model::Workbook& wb, int32_t defaultSheet, std::u16string_view text, int depth,
               ParsedReference& out);

bool ParseOne(const model::Workbook& wb, int32_t defaultSheet, std::u16string_view part, int depth,
              ParsedReference& out) {
  part = Trim(part);
  if (part.empty()) return false;
  std::u16string sheetName;
  std::u16string_view rest;
  if (!SplitSheet(part, sheetName, rest)) return false;
  int32_t sheet = defaultSheet;
  if (!sheetName.empty()) {
    auto found = wb.FindSheet(sheetName);
    if (!found) return false;
    sheet = int32_t(*found);
  }
  rest = Trim(rest);
  if (rest.empty()) return false;
  // A range is tried before a name, so text that reads as a range does not reach the name lookup.
  if (auto ascii = ToAscii(rest)) {
    if (auto r = model::ParseRangeRef(*ascii)) {
      // out is shared by all parts: the first one sets the sheet, and a part on another sheet
      // fails the whole reference.
      if (out.sheet >= 0 && out.sheet != sheet) return false;
      out.sheet = sheet;
      out.areas.push_back(*r);
      return true;
    }
  }
  // A defined name, as seen from that sheet.
  for (char16_t c : rest)
    if (!IsNameChar(c)) return false;
  const model::DefinedName* name = wb.FindName(rest, sheet);
  if (!name) {
    // Excel also answers the built-in names by their short form ("Print_Area").
    std::u16string builtin = u"_xlnm." + std::u16string(rest);
    name = wb.FindName(builtin, sheet);
  }
  // The depth stops names that refer to each other in a circle; with 0 at the top, a chain of nine
  // names resolves and a tenth is refused.
  if (!name || depth > 8) return false;
  std::u16string_view refers = name->refersTo;
  if (refers.starts_with(u"=")) refers.remove_prefix(1);
  // Unqualified text in a sheet's own name is read on that sheet, in a workbook-wide name on the
  // sheet it was asked from.
  int32_t nameSheet = name->localSheet >= 0 ? name->localSheet : sheet;
  return ParseInto(wb, nameSheet, refers, depth + 1, out);
}

bool ParseInto(const model::Workbook& wb, int32_t defaultSheet, std::u16string_view text, int depth,
               ParsedReference& out) {
  for (std::u16string_view part : SplitAreas(text))
    if (!ParseOne(wb, defaultSheet, part, depth, out)) return false;
  return !out.areas.empty();
}

}  // namespace

std::optional<std::string> ToAscii(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c >= 0x80) return std::nullopt;
    out.push_back(char(c));
  }
  return out;
}

namespace {

// Writers into a buffer that FormatAreaA1 sizes: no allocation.
char16_t* PutA1Column(char16_t* p, int32_t col, bool abs) {
  if (abs) *p++ = u'$';
  char16_t buf[4];
  size_t n = 0;
  // Column letters have no digit for zero, hence the col - 1: 28 gives "B" from 27 % 26, then 27 /
  // 26 = 1 gives "A", and reversed that is "AB".
  for (; col > 0 && n < 4; col = (col - 1) / 26) buf[n++] = char16_t(u'A' + (col - 1) % 26);
  while (n) *p++ = buf[--n];
  return p;
}
char16_t* PutA1Row(char16_t* p, int32_t row, bool abs) {
  if (abs) *p++ = u'$';
  char16_t buf[12];
  size_t n = 0;
  bool neg = row < 0;
  uint32_t u = neg ? uint32_t(-(int64_t(row))) : uint32_t(row);
  do {
    buf[n++] = char16_t(u'0' + u % 10);
    u /= 10;
  } while (u);
  if (neg) *p++ = u'-';
  while (n) *p++ = buf[--n];
  return p;
}

}  // namespace

// Returns the number of units written; no NUL is added. The row test comes first, so an area
// covering the whole sheet is written as rows. A single whole column still gets both ends, as in
// C:C.
size_t FormatAreaA1(const RangeRef& a, const AddressStyle& st, char16_t (&buf)[kMaxA1AreaUnits]) {
  const bool wholeCols = a.top == 1 && a.bottom == kMaxRows;
  const bool wholeRows = a.left == 1 && a.right == kMaxColumns;
  char16_t* p = buf;
  if (wholeRows) {
    p = PutA1Row(p, a.top, st.rowAbsolute);
    *p++ = u':';
    p = PutA1Row(p, a.bottom, st.rowAbsolute);
  } else if (wholeCols) {
    p = PutA1Column(p, a.left, st.columnAbsolute);
    *p++ = u':';
    p = PutA1Column(p, a.right, st.columnAbsolute);
  } else {
    p = PutA1Column(p, a.left, st.columnAbsolute);
    p = PutA1Row(p, a.top, st.rowAbsolute);
    if (!a.single()) {
      *p++ = u':';
      p = PutA1Column(p, a.right, st.columnAbsolute);
      p = PutA1Row(p, a.bottom, st.rowAbsolute);
    }
  }
  return size_t(p - buf);
}

std::u16string FormatArea(const RangeRef& a, const AddressStyle& st) {
  if (!st.r1c1) {
    char16_t buf[kMaxA1AreaUnits];
    return std::u16string(buf, FormatAreaA1(a, st, buf));
  }
  std::u16string out;
  const bool wholeCols = a.top == 1 && a.bottom == kMaxRows;
  const bool wholeRows = a.left == 1 && a.right == kMaxColumns;
  const int32_t br = st.relativeTo.row, bc = st.relativeTo.col;
  if (wholeRows) {
    AppendR1C1(out, u'R', a.top, st.rowAbsolute, br);
    // Unlike the A1 form, R1C1 names a single whole row once: R3 where A1 has 3:3.
    if (a.bottom != a.top) {
      out.push_back(u':');
      AppendR1C1(out, u'R', a.bottom, st.rowAbsolute, br);
    }
  } else if (wholeCols) {
    AppendR1C1(out, u'C', a.left, st.columnAbsolute, bc);
    if (a.right != a.left) {
      out.push_back(u':');
      AppendR1C1(out, u'C', a.right, st.columnAbsolute, bc);
    }
  } else {
    AppendR1C1(out, u'R', a.top, st.rowAbsolute, br);
    AppendR1C1(out, u'C', a.left, st.columnAbsolute, bc);
    if (!a.single()) {
      out.push_back(u':');
      AppendR1C1(out, u'R', a.bottom, st.rowAbsolute, br);
      AppendR1C1(out, u'C', a.right, st.columnAbsolute, bc);
    }
  }
  return out;
}

std::u16string FormatAreas(const AreaList& areas, const AddressStyle& style) {
  std::u16string out;
  for (size_t i = 0; i < areas.size(); ++i) {
    if (i) out.push_back(u',');
    out += FormatArea(areas[i], style);
  }
  return out;
}

std::u16string QuoteSheetName(std::u16string_view name) {
  // An empty name and one that starts with a digit get quotes.
  bool plain = !name.empty() && !(name[0] >= u'0' && name[0] <= u'9');
  for (char16_t c : name)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
          c == u'.' || c >= 0x80))
      plain = false;
  if (plain) {
    // A name that reads as a cell reference ("A1", "R1C1") needs quotes as well.
    if (auto a = ToAscii(name); a && model::ParseCellRef(*a)) plain = false;
  }
  if (plain) return std::u16string(name);
  std::u16string out = u"'";
  for (char16_t c : name) {
    // Doubled here, and undone by SplitSheet.
    if (c == u'\'') out.push_back(u'\'');
    out.push_back(c);
  }
  out.push_back(u'\'');
  return out;
}

std::optional<ParsedReference> ParseReference(const model::Workbook& wb, int32_t defaultSheet,
                                              std::u16string_view text) {
  ParsedReference out;
  // out may already hold areas when a later part fails, so it is dropped as a whole.
  if (!ParseInto(wb, defaultSheet, text, 0, out)) return std::nullopt;
  return out;
}

std::optional<ParsedReference> ParseNameReference(const model::Workbook& wb, const model::DefinedName& name) {
  std::u16string_view refers = name.refersTo;
  if (refers.starts_with(u"=")) refers.remove_prefix(1);
  // A workbook-wide name has no sheet of its own, so the active sheet stands in, or sheet 0 when
  // none is active.
  int32_t sheet = name.localSheet >= 0 ? name.localSheet : (wb.activeSheet >= 0 ? wb.activeSheet : 0);
  return ParseReference(wb, sheet, refers);
}

}  // namespace qg::host
