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
#include "platform/mfc/cstring.h"

// What one applies-to range holds, as these conditions count it.
struct CRangeValues {
  std::vector<double> numbers;  // its numbers, ascending
  double mean = 0;              // their average (0 without numbers)
  double stdDev = 0;            // their population standard deviation
  std::unordered_map<std::u16string, int> counts;  // how often each value occurs, by DuplicateKey
};

// A cell's value as these conditions take it: VT_R8, VT_R4, the integer types, VT_DATE and VT_CY
// as a number; nullopt for everything else (text, logical values, blanks, errors).
std::optional<double> ConditionNumber(const VARIANT& value);

// The key under which a value counts for duplicate and unique values: a number by its value, a
// text folded to capitals, a logical value on its own (TRUE is not the text "TRUE"); empty for a
// blank, an empty text and an error value, which are never counted.
std::u16string DuplicateKey(const VARIANT& value);

// Adds one value (a cell's, or every element of a VT_ARRAY) to values; Finish computes the
// order, mean and deviation once all are in.
void AddRangeValue(CRangeValues& values, const VARIANT& value);
void FinishRangeValues(CRangeValues& values);

// Whether v is among the top (or bottom) rank values, or rank percent of the values, of the
// range: the number of values taken is rank, or rank percent of the count rounded down but at
// least one, never more than the count; every value equal to the last one taken is in too.
bool IsTop10Met(const CRangeValues& values, double v, LONG rank, bool percent, LONG topBottom);

// Whether v lies as aboveBelow (XlAboveBelow) says against the range's average: strictly above
// or below, or equal included, or beyond numStdDev population standard deviations.
bool IsAboveAverageMet(const CRangeValues& values, double v, LONG aboveBelow, LONG numStdDev);

// The value below which fraction (0..1) of the ascending numbers lie, interpolated between the
// two nearest (Excel's PERCENTILE.INC); numbers must not be empty.
double PercentileInclusive(const std::vector<double>& ascending, double fraction);

// One point of a colour scale: its value for the range and its colour (0x00BBGGRR).
struct CScalePoint {
  double value;
  DWORD color;
};

// The colour of v on a scale of two or three points in ascending order: the first colour at or
// below the first point, the last at or above the last, and between two points each of red,
// green and blue interpolated in proportion and rounded to the nearest unit.
DWORD ColorScaleColor(const std::vector<CScalePoint>& points, double v);

// What an import keeps of the ranges its conditions judge against, and of the palette.
class CConditionRanges {
 public:
  // The values of an applies-to range, read at the first question about it; address (its
  // absolute address text) names it within the sheet being read.
  const CRangeValues& Of(excel::Range* range, const CString& address);

  // The workbook palette's index (1..56) nearest to color, as Excel reports a colour's
  // ColorIndex; the palette is read once (Workbook.Colors).
  LONG NearestPaletteIndex(excel::_Workbook* workbook, DWORD color);

 private:
  std::map<std::u16string, CRangeValues> m_ranges;
  std::vector<DWORD> m_palette;
};
