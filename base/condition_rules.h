// How Excel decides the conditional formats that judge a cell against the numbers of its whole
// applies-to range: top or bottom N (or N percent) values, values above or below the average (or
// standard deviations away from it), and the colour a colour scale gives a value. Excel (and so
// the Excel stand-in) and the add-in, which evaluates the conditions Excel reports, both decide
// them this way; the numbers are those of the range's cells that hold numbers (dates and
// currency included; text, logical values, blanks and errors are none).
#pragma once

#include <cstdint>
#include <vector>

namespace qg::base {

// The numbers of a range: ascending, with their average and population standard deviation.
struct RangeNumbers {
  std::vector<double> ascending;
  double mean = 0;    // 0 without numbers
  double stdDev = 0;  // 0 without numbers

  // Sorts the numbers added to `ascending` and works out the mean and the deviation.
  void Finish();
};

// Whether v is among the top (bottom: lowest) rank values of the range, or rank percent of them:
// the number taken is rank, or rank percent of the count rounded down but at least one, never
// more than the count; every value equal to the last one taken is in too. Never with rank < 1 or
// a range without numbers.
bool IsTop10Met(const RangeNumbers& range, double v, int32_t rank, bool percent, bool bottom);

// XlAboveBelow: strictly above or below the average, equal included, or beyond numStdDev
// population standard deviations. Never for another value or a range without numbers.
bool IsAboveAverageMet(const RangeNumbers& range, double v, int32_t aboveBelow, int32_t numStdDev);

// The value below which `fraction` (0..1) of the ascending numbers lie, interpolated between
// the two nearest (PERCENTILE.INC); ascending must not be empty.
double PercentileInclusive(const std::vector<double>& ascending, double fraction);

// One point of a colour scale: its value for the range and its colour (0x00BBGGRR).
struct ScalePoint {
  double value;
  uint32_t color;
};

// The colour of v on a scale of two or three points in ascending order: the first colour at or
// below the first point, the last at or above the last, and between two points each of red,
// green and blue interpolated in proportion, rounded to the nearest unit.
uint32_t ColorScaleColor(const std::vector<ScalePoint>& points, double v);

}  // namespace qg::base
