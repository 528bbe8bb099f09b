#include "reader/formula_rewrite.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "link/import_context.h"
#include "platform/mfc/msgbox.h"
#include "res/resource.h"

namespace {

constexpr LONG kExcel2007 = 12;
// Formulas of this many units or more are left as they are; so is a result that reaches it.
constexpr int kMaxFormulaUnits = 1024;
// Tokens outside 2..12 units are never rewritten.
constexpr int kMinTokenUnits = 2;
constexpr int kMaxTokenUnits = 12;
// Where the search for the top-left cell of the applies-to areas starts.
constexpr LONG kNoBase = 65535;

// Letters and digits as Unicode classifies them, whatever the process's locale says.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

bool IsAsciiLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

bool IsLetter(WCHAR c) {
  if (c < 0x80) return IsAsciiLetter(c);
  const locale_t locale = UnicodeLocale();
  return locale && iswalpha_l(static_cast<wint_t>(c), locale);
}

bool IsTokenUnit(WCHAR c) {
  if (c < 0x80) return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'$';
  const locale_t locale = UnicodeLocale();
  return locale && iswalnum_l(static_cast<wint_t>(c), locale);
}

// The end of the quoted part that opens at `open` (a quote doubled inside stands for itself);
// the end of the text when it is never closed.
std::size_t QuotedEnd(std::u16string_view s, std::size_t open) {
  const WCHAR quote = s[open];
  std::size_t j = open + 1;
  while (j < s.size()) {
    if (s[j] == quote) {
      if (j + 1 < s.size() && s[j + 1] == quote) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return s.size();
}

// The letter's column value: every letter counts as a capital, its code minus 64.
LONG LetterValue(WCHAR c) { return static_cast<LONG>(c) - 64; }

LONG Saturate(std::int64_t v) {
  return static_cast<LONG>(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(),
                                                    std::numeric_limits<LONG>::max()));
}

// The decimal number of the leading ASCII digits at pos (0 when there are none), held at the
// largest LONG rather than overflowing.
LONG ReadNumber(std::u16string_view text, std::size_t pos) {
  std::int64_t n = 0;
  for (; pos < text.size() && IsAsciiDigit(text[pos]); ++pos) {
    n = n * 10 + (text[pos] - u'0');
    if (n > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  }
  return static_cast<LONG>(n);
}

int CountDollars(std::u16string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), u'$')); }

void ShowMessage(const CString& text) { AfxMessageBox(text, MB_OK); }

}  // namespace

CString FormatAbsoluteAddress(LONG row, LONG column) {
  if (row < 1 || column < 1) {
    AfxMessageBox(IDS_FORMULA_INDEX_ERROR, MB_OK);
    return CString();
  }
  CString text;
  if (column < 27) {
    text.Format(u"%c%c%c%d", u'$', static_cast<WCHAR>(u'A' + (column - 1) % 26), u'$', row);
  } else if (column <= 702) {
    text.Format(u"%c%c%c%c%d", u'$', static_cast<WCHAR>((column - 1) / 26 + 64),
                static_cast<WCHAR>((column - 1) % 26 + 65), u'$', row);
  } else {
    // Beyond ZZ: as many letters as the column needs, as Excel names them (AAA is 703).
    std::u16string letters;
    for (LONG c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<WCHAR>(u'A' + (c - 1) % 26));
    text.Format(u"$%s$%d", letters, row);
  }
  return text;
}

bool ParseAbsoluteCell(const CString& text, LONG* row, LONG* column) {
  const std::u16string_view s = text.view();
  const std::size_t dollar = s.find(u'$');
  if (dollar == std::u16string_view::npos) return false;
  auto at = [&](std::size_t i) -> WCHAR { return i < s.size() ? s[i] : WCHAR(0); };
  if (!IsAsciiLetter(at(dollar + 1))) return false;
  LONG col = LetterValue(at(dollar + 1));
  const WCHAR after = at(dollar + 2);
  if (after == u'$') {
    *row = ReadNumber(s, dollar + 3);
    *column = col;
    return true;
  }
  if (IsAsciiLetter(after)) {
    col = col * 26 + LetterValue(after);
    // The unit after the second letter (normally "$") is passed over unread.
    *row = ReadNumber(s, dollar + 4);
    *column = col;
    return true;
  }
  return false;
}

bool ParseRangeStart(const CString& text, LONG* row, LONG* column) { return ParseAbsoluteCell(text, row, column); }

CString MakeAbsoluteReference(const CString& token, LONG cellRow, LONG cellColumn, LONG baseRow, LONG baseColumn) {
  const std::u16string_view s = token.view();
  if (CountDollars(s) >= 2) return token;
  auto at = [&](std::size_t i) -> WCHAR { return i < s.size() ? s[i] : WCHAR(0); };

  std::size_t pos = 0;
  bool columnRelative = true;
  if (at(pos) == u'$') {
    columnRelative = false;
    ++pos;
  }
  if (!IsLetter(at(pos))) return token;
  std::int64_t column = LetterValue(at(pos++));

  bool rowRelative = true;
  if (at(pos) == u'$') {
    rowRelative = false;
    ++pos;
  } else if (IsLetter(at(pos))) {
    column = column * 26 + LetterValue(at(pos++));
    if (at(pos) == u'$') {
      rowRelative = false;
      ++pos;
    }
  }
  // Whatever follows the row's digits is ignored: R2D2 reads as R2.
  std::int64_t row = ReadNumber(s, pos);

  // No row or no column: a name such as SUM or TRUE, or a column of three letters.
  if (row == 0 || column == 0) return token;
  if (!rowRelative && !columnRelative) return token;

  if (rowRelative) row = baseRow < 1 ? cellRow : cellRow - (static_cast<std::int64_t>(baseRow) - row);
  if (columnRelative) column = baseColumn < 1 ? cellColumn : cellColumn - (static_cast<std::int64_t>(baseColumn) - column);

  if (row >= 1 && column >= 1) return FormatAbsoluteAddress(Saturate(row), Saturate(column));

  CString message;
  message.Format(IDS_FORMULA_ADDRESS_ERROR, cellRow, cellColumn);
  ShowMessage(message);
  return FormatAbsoluteAddress(cellRow, cellColumn);
}

CString MakeAbsoluteFormula(IImportContext* context, const CString& formula, const CString& cellAddress,
                            const CString& appliesTo) {
  return MakeAbsoluteFormula(context->GetExcelVersion(), formula, cellAddress, appliesTo);
}

CString MakeAbsoluteFormula(LONG excelVersion, const CString& formula, const CString& cellAddress,
                            const CString& appliesTo) {
  if (excelVersion < kExcel2007) return formula;
  if (cellAddress.GetLength() < 2) return formula;
  LONG cellRow = 0;
  LONG cellColumn = 0;
  if (!ParseAbsoluteCell(cellAddress, &cellRow, &cellColumn) || cellRow < 1 || cellColumn < 1) return formula;

  // The top-left cell of the applies-to areas. A range lowers the row and the column each on
  // its own; a single cell moves the base only when it lies above and left of it together.
  LONG baseRow = kNoBase;
  LONG baseColumn = kNoBase;
  int start = 0;
  for (CString part = appliesTo.Tokenize(u",", start); start >= 0; part = appliesTo.Tokenize(u",", start)) {
    part.Trim();
    if (part.IsEmpty()) continue;  // a blank part is no area
    LONG r = 0;
    LONG c = 0;
    if (part.Find(u':') > 0) {
      if (!ParseRangeStart(part, &r, &c)) r = c = 0;
      if (r <= baseRow) baseRow = r;
      if (c <= baseColumn) baseColumn = c;
    } else {
      if (!ParseAbsoluteCell(part, &r, &c)) r = c = 0;
      if (r <= baseRow && c <= baseColumn) {
        baseRow = r;
        baseColumn = c;
      }
    }
  }

  if (formula.GetLength() >= kMaxFormulaUnits) return formula;

  const std::u16string_view s = formula.view();
  CString result;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == u'"' || s[i] == u'\'') {
      // A text constant ("a1", doubled quotes inside) or a quoted sheet name ('Q1 2020'!B5):
      // copied as it stands, for nothing inside it is a reference.
      const std::size_t end = QuotedEnd(s, i);
      result += s.substr(i, end - i);
      i = end;
      continue;
    }
    if (!IsTokenUnit(s[i])) {
      result.AppendChar(s[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && IsTokenUnit(s[end])) ++end;
    const std::u16string_view token = s.substr(i, end - i);
    const int length = static_cast<int>(token.size());
    const WCHAR first = token[0];
    if ((IsLetter(first) || first == u'$') && length >= kMinTokenUnits && length <= kMaxTokenUnits &&
        CountDollars(token) < 2)
      result += MakeAbsoluteReference(CString(token), cellRow, cellColumn, baseRow, baseColumn);
    else
      result += token;
    i = end;
  }
  // The result is built in a field of 1024 units: one that outgrows it is not used.
  if (result.GetLength() >= kMaxFormulaUnits) return formula;
  return result;
}
