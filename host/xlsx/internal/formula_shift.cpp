#include "host/xlsx/internal/formula_shift.h"

#include <cstdint>
#include <string>

#include "host/model/cell_ref.h"

namespace qg::xlsx::detail {

namespace {

inline bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Characters that continue a name or number token.
inline bool IsWordChar(char16_t c) {
  return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'.' || c == u'$' || c == u'\\' ||
         c == u'?' || c >= 0x80;
}

struct Part {
  bool colAbs = false, rowAbs = false;
  int32_t col = 0, row = 0;  // 0 when absent
};

// Parses one reference part: "$AB$12", "AB12", "$AB", "12", "$12". False when the word is not one.
bool ParsePart(std::u16string_view w, Part& p) {
  size_t i = 0;
  p = Part{};
  if (i < w.size() && w[i] == u'$') {
    p.colAbs = true;
    ++i;
  }
  size_t ls = i;
  while (i < w.size() && IsLetter(w[i])) ++i;
  size_t nl = i - ls;
  if (nl > 3) return false;
  if (nl) {
    int32_t c = 0;
    for (size_t k = ls; k < i; ++k) c = c * 26 + ((w[k] | 0x20) - u'a' + 1);
    if (c > model::kMaxColumns) return false;
    p.col = c;
  } else {
    p.rowAbs = p.colAbs;
    p.colAbs = false;
  }
  if (i < w.size() && w[i] == u'$') {
    if (!nl) return false;
    p.rowAbs = true;
    ++i;
  }
  size_t ds = i;
  int64_t r = 0;
  while (i < w.size() && IsDigit(w[i])) {
    r = r * 10 + (w[i] - u'0');
    if (r > model::kMaxRows) return false;
    ++i;
  }
  if (i != w.size()) return false;
  if (i > ds) {
    if (r < 1) return false;
    p.row = int32_t(r);
  }
  return p.col || p.row;
}

// Writes a shifted part; false when it leaves the sheet.
bool WritePart(const Part& p, int dRow, int dCol, std::u16string& out) {
  if (p.col) {
    int64_t c = p.colAbs ? p.col : int64_t(p.col) + dCol;
    if (c < 1 || c > model::kMaxColumns) return false;
    if (p.colAbs) out += u'$';
    for (char ch : model::ColumnLetters(int32_t(c))) out += char16_t(ch);
  }
  if (p.row) {
    int64_t r = p.rowAbs ? p.row : int64_t(p.row) + dRow;
    if (r < 1 || r > model::kMaxRows) return false;
    if (p.rowAbs) out += u'$';
    for (char ch : std::to_string(r)) out += char16_t(ch);
  }
  return true;
}

}  // namespace

std::u16string ShiftFormula(std::u16string_view f, int dRow, int dCol) {
  std::u16string out;
  out.reserve(f.size() + 8);
  size_t i = 0;
  while (i < f.size()) {
    char16_t c = f[i];
    if (c == u'"') {  // string literal with "" escapes
      size_t j = i + 1;
      while (j < f.size()) {
        if (f[j] == u'"') {
          if (j + 1 < f.size() && f[j + 1] == u'"') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      j = std::min(j + 1, f.size());
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == u'\'') {  // quoted sheet name with '' escapes; the reference after '!' still moves
      size_t j = i + 1;
      while (j < f.size()) {
        if (f[j] == u'\'') {
          if (j + 1 < f.size() && f[j + 1] == u'\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      j = std::min(j + 1, f.size());
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == u'[') {  // structured reference or external book index, nested brackets
      int depth = 0;
      size_t j = i;
      for (; j < f.size(); ++j) {
        if (f[j] == u'[') ++depth;
        else if (f[j] == u']' && --depth == 0) break;
      }
      j = std::min(j + 1, f.size());
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == u'#') {  // error literal such as #REF! or #N/A
      size_t j = i + 1;
      while (j < f.size() && (IsLetter(f[j]) || f[j] == u'/' || IsDigit(f[j]))) ++j;
      if (j < f.size() && (f[j] == u'!' || f[j] == u'?')) ++j;
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (!IsWordChar(c)) {
      out += c;
      ++i;
      continue;
    }
    // A word: name, function, number, or reference.
    size_t j = i;
    while (j < f.size() && IsWordChar(f[j])) ++j;
    std::u16string_view word = f.substr(i, j - i);
    size_t k = j;
    while (k < f.size() && f[k] == u' ') ++k;
    bool isFunction = k < f.size() && f[k] == u'(';
    bool isSheet = j < f.size() && f[j] == u'!';
    bool startsWithDigitOrDot = IsDigit(word[0]) || word[0] == u'.';
    Part a;
    if (isFunction || isSheet || !ParsePart(word, a)) {
      out.append(word);
      i = j;
      continue;
    }
    // A lone row number ("12") is a number unless it is part of a row range "1:3"; a lone
    // column ("AB") is a name unless part of a column range "A:C".
    bool pureRow = !a.col, pureCol = !a.row;
    if (pureRow || pureCol) {
      Part b;
      size_t j2 = j;
      if (j < f.size() && f[j] == u':') {
        size_t s2 = j + 1;
        size_t e2 = s2;
        while (e2 < f.size() && IsWordChar(f[e2])) ++e2;
        if (e2 > s2 && ParsePart(f.substr(s2, e2 - s2), b) && (pureRow ? !b.col : !b.row) &&
            !(e2 < f.size() && (f[e2] == u'(' || f[e2] == u'!')))
          j2 = e2;
      }
      if (j2 == j) {
        out.append(word);
        i = j;
        continue;
      }
      std::u16string moved;
      bool ok = WritePart(a, dRow, dCol, moved);
      moved += u':';
      ok = ok && WritePart(b, dRow, dCol, moved);
      out += ok ? moved : std::u16string(u"#REF!");
      i = j2;
      continue;
    }
    if (startsWithDigitOrDot) {
      out.append(word);
      i = j;
      continue;
    }
    std::u16string moved;
    if (WritePart(a, dRow, dCol, moved)) out += moved;
    else out += u"#REF!";
    i = j;
  }
  return out;
}

}  // namespace qg::xlsx::detail
