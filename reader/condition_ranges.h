// The conditions that judge a cell against the whole of its applies-to range: top or bottom N
// (or N percent) values, values above or below the average (or standard deviations away from
// it), duplicate or unique values, and colour scales. Excel decides each of them over every cell
// of the range, so the range's values are read once (Range.Value of each of its areas) and kept
// for the rest of the import: every cell of the range asks about the same values.
//
// The rules are Excel's: only numbers (dates and currency included) are ranked, averaged and
// scaled; text, logical values, blanks and error values are not, and are never met. Duplicates
// compare texts without regard to case; blanks and errors are no values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "addin/excel/excel.h"
#include "base/condition_rules.h"
#include "platform/mfc/cstring.h"

// What one applies-to range holds, as these conditions count it.
struct CRangeValues {
  qg::base::RangeNumbers numbers;  // its numbers, ascending, with their mean and deviation
  std::unordered_map<std::u16string, int> counts;  // how often each value occurs, by DuplicateKey
};

// A cell's value as these conditions take it: VT_R8, VT_R4, the integer types, VT_DATE and VT_CY
// as a number; nullopt for everything else (text, logical values, blanks, errors).
std::optional<double> ConditionNumber(const VARIANT& value);

// The key under which a value counts for duplicate and unique values: a number by its value, a
// text folded to capitals, a logical value on its own (TRUE is not the text "TRUE"); empty for a
// blank, an empty text and an error value, which are never counted.
std::u16string DuplicateKey(const VARIANT& value);

// Adds one value (a cell's, or every element of a VT_ARRAY) to values; Finish works out the
// order, mean and deviation once all are in. What is decided over them is base/condition_rules.h.
void AddRangeValue(CRangeValues& values, const VARIANT& value);
void FinishRangeValues(CRangeValues& values);

// What an import keeps of the ranges its conditions judge against, and of the palette.
class CConditionRanges {
 public:
  // The values of an applies-to range of sheet, read at the first question about it; address
  // (its absolute address text) names it within the sheet. Cells outside the sheet's used range
  // are empty and count for none of these conditions, so each area is read only where it meets
  // the used range: a rule over whole columns reads the cells in use, not every row.
  const CRangeValues& Of(excel::Range* range, const CString& address, excel::_Worksheet* sheet);

  // The workbook palette's index (1..56) nearest to color, as Excel reports a colour's
  // ColorIndex; the palette is read once (Workbook.Colors).
  LONG NearestPaletteIndex(excel::_Workbook* workbook, DWORD color);

 private:
  // Rows and columns of a rectangle, 1-based and inclusive.
  struct CBox {
    LONG top = 0, left = 0, bottom = -1, right = -1;
  };
  static CBox BoxOf(excel::Range* range);

  std::map<std::u16string, CRangeValues> m_ranges;
  bool m_usedRead = false;
  std::optional<CBox> m_used;  // the sheet's used range, once read; none without a sheet
  std::vector<DWORD> m_palette;
};
