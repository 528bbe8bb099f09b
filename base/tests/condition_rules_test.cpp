// How the conditions that judge a cell against its range decide, with expectations from Excel's
// documented rules: PERCENTILE.INC's interpolation, top and bottom counts with ties, the average
// and its deviation bands, the colour scale's proportions.
#include <gtest/gtest.h>

#include "base/condition_rules.h"
#include "base/excel_constants.h"

namespace qg::base {
namespace {

TEST(PercentileInclusive, InterpolatesAsPercentileDoes) {
  const std::vector<double> v = {1, 2, 3, 4, 10};
  const struct {
    double fraction, expected;
  } cases[] = {{0, 1}, {0.25, 2}, {0.5, 3}, {0.9, 7.6}, {1, 10}, {0.1, 1.4}};
  for (const auto& c : cases) EXPECT_NEAR(PercentileInclusive(v, c.fraction), c.expected, 1e-12) << c.fraction;
  EXPECT_EQ(PercentileInclusive({5}, 0.3), 5);
}

TEST(ColorScaleColor, EndsBeyondThePointsAndProportionBetween) {
  const std::vector<ScalePoint> two = {{10, 0x000000}, {20, 0xFFFFFF}};
  EXPECT_EQ(ColorScaleColor(two, 5), 0x000000u);
  EXPECT_EQ(ColorScaleColor(two, 10), 0x000000u);
  EXPECT_EQ(ColorScaleColor(two, 12), 0x333333u);  // 0.2 * 255 = 51
  EXPECT_EQ(ColorScaleColor(two, 20), 0xFFFFFFu);
  EXPECT_EQ(ColorScaleColor(two, 99), 0xFFFFFFu);
  // Each channel on its own: red 0xFF to 0x00, blue 0x00 to 0xFF.
  const std::vector<ScalePoint> three = {{0, 0x0000FF}, {1, 0x00FF00}, {3, 0xFF0000}};
  EXPECT_EQ(ColorScaleColor(three, 0.5), 0x008080u);
  EXPECT_EQ(ColorScaleColor(three, 1), 0x00FF00u);
  EXPECT_EQ(ColorScaleColor(three, 2), 0x808000u);
  // Two points at one value: the upper colour from there on.
  EXPECT_EQ(ColorScaleColor({{5, 0x000000}, {5, 0xFFFFFF}}, 5), 0x000000u);
  EXPECT_EQ(ColorScaleColor({{5, 0x000000}, {5, 0xFFFFFF}}, 6), 0xFFFFFFu);
}

TEST(Top10AndAverage, CountsAndTiesAsExcelDoes) {
  RangeNumbers values;
  values.ascending = {30, 10, 50, 20, 30};
  values.Finish();
  const struct {
    int32_t rank;
    bool percent;
    bool bottom;
    double v;
    bool met;
  } cases[] = {
      {1, false, false, 50, true},    {1, false, false, 30, false},
      {2, false, false, 30, true},    // both 30s tie for second
      {2, false, true, 20, true}, {2, false, true, 30, false},
      {40, true, false, 30, true},    // 40 % of 5 is 2
      {10, true, false, 50, true},    // less than one value: one
      {10, true, false, 30, false},   {500, false, true, 50, true},
      {0, false, false, 50, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsTop10Met(values, c.v, c.rank, c.percent, c.bottom), c.met) << c.rank << " " << c.v;
  EXPECT_FALSE(IsTop10Met(RangeNumbers{}, 1, 10, false, false));
  // Mean 28, standard deviation 13.27.
  EXPECT_TRUE(IsAboveAverageMet(values, 30, excel::xlAboveAverage, 0));
  EXPECT_FALSE(IsAboveAverageMet(values, 28, excel::xlAboveAverage, 0));
  EXPECT_TRUE(IsAboveAverageMet(values, 28, excel::xlEqualAboveAverage, 0));
  EXPECT_TRUE(IsAboveAverageMet(values, 28, excel::xlEqualBelowAverage, 0));
  EXPECT_TRUE(IsAboveAverageMet(values, 10, excel::xlBelowStdDev, 1));
  EXPECT_FALSE(IsAboveAverageMet(values, 20, excel::xlBelowStdDev, 1));
  EXPECT_TRUE(IsAboveAverageMet(values, 50, excel::xlAboveStdDev, 1));
  EXPECT_FALSE(IsAboveAverageMet(values, 50, excel::xlAboveStdDev, 2));
}

}  // namespace
}  // namespace qg::base
