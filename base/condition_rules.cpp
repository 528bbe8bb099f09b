#include "base/condition_rules.h"

#include <algorithm>
#include <cmath>

#include "base/excel_constants.h"

namespace qg::base {

void RangeNumbers::Finish() {
  std::sort(ascending.begin(), ascending.end());
  mean = stdDev = 0;
  const size_t n = ascending.size();
  if (n == 0) return;
  double sum = 0;
  for (double v : ascending) sum += v;
  mean = sum / static_cast<double>(n);
  double squares = 0;
  for (double v : ascending) squares += (v - mean) * (v - mean);
  stdDev = std::sqrt(squares / static_cast<double>(n));
}

bool IsTop10Met(const RangeNumbers& range, double v, int32_t rank, bool percent, bool bottom) {
  const std::vector<double>& sorted = range.ascending;
  const size_t n = sorted.size();
  if (n == 0 || rank < 1) return false;
  size_t taken = percent ? static_cast<size_t>(std::floor(static_cast<double>(n) * rank / 100.0))
                         : static_cast<size_t>(rank);
  taken = std::clamp<size_t>(taken, 1, n);
  return bottom ? v <= sorted[taken - 1] : v >= sorted[n - taken];
}

bool IsAboveAverageMet(const RangeNumbers& range, double v, int32_t aboveBelow, int32_t numStdDev) {
  if (range.ascending.empty()) return false;
  const double mean = range.mean;
  const double band = static_cast<double>(numStdDev) * range.stdDev;
  switch (aboveBelow) {
    case excel::xlAboveAverage: return v > mean;
    case excel::xlBelowAverage: return v < mean;
    case excel::xlEqualAboveAverage: return v >= mean;
    case excel::xlEqualBelowAverage: return v <= mean;
    case excel::xlAboveStdDev: return v > mean + band;
    case excel::xlBelowStdDev: return v < mean - band;
    default: return false;
  }
}

double PercentileInclusive(const std::vector<double>& ascending, double fraction) {
  const double at = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(ascending.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(at));
  if (below + 1 >= ascending.size()) return ascending.back();
  return ascending[below] + (at - static_cast<double>(below)) * (ascending[below + 1] - ascending[below]);
}

namespace {

uint32_t Mix(uint32_t from, uint32_t to, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double a = static_cast<double>((from >> shift) & 0xFF);
    const double b = static_cast<double>((to >> shift) & 0xFF);
    out |= static_cast<uint32_t>(std::clamp(std::round(a + t * (b - a)), 0.0, 255.0)) << shift;
  }
  return out;
}

}  // namespace

uint32_t ColorScaleColor(const std::vector<ScalePoint>& points, double v) {
  if (points.empty()) return 0;
  if (v <= points.front().value) return points.front().color;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const ScalePoint& lo = points[i];
    const ScalePoint& hi = points[i + 1];
    if (v > hi.value) continue;
    if (!(hi.value > lo.value)) return hi.color;
    return Mix(lo.color, hi.color, (v - lo.value) / (hi.value - lo.value));
  }
  return points.back().color;
}

}  // namespace qg::base
