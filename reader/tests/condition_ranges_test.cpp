// The range questions of the ranking, average, duplicate and colour-scale conditions, on values
// as Range.Value gives them, with expectations from Excel's rules.
#include <gtest/gtest.h>

#include <cmath>

#include "addin/excel/constants.h"
#include "reader/condition_ranges.h"

namespace {

_variant_t Date(double serial) {
  _variant_t v;
  v.vt = VT_DATE;
  v.date = serial;
  return v;
}
_variant_t Currency(double amount) {
  _variant_t v;
  v.vt = VT_CY;
  v.cyVal.int64 = static_cast<long long>(std::llround(amount * 10000));
  return v;
}
_variant_t Text(const char16_t* t) { return _variant_t(t); }

TEST(ConditionNumber, NumbersDatesAndCurrencyButNoTextOrLogical) {
  EXPECT_EQ(ConditionNumber(_variant_t(2.5)), 2.5);
  EXPECT_EQ(ConditionNumber(_variant_t(7L)), 7.0);
  EXPECT_EQ(ConditionNumber(Date(45000.5)), 45000.5);
  EXPECT_EQ(ConditionNumber(Currency(12.34)), 12.34);
  EXPECT_FALSE(ConditionNumber(Text(u"5")));
  EXPECT_FALSE(ConditionNumber(_variant_t(true)));
  EXPECT_FALSE(ConditionNumber(_variant_t()));
  EXPECT_FALSE(ConditionNumber(_variant_t(static_cast<long>(excel::CVErr(excel::xlErrDiv0)), VT_ERROR)));
}

TEST(DuplicateKey, TextsWithoutCaseNumbersByValueLogicalApart) {
  EXPECT_EQ(DuplicateKey(Text(u"Köln")), DuplicateKey(Text(u"KÖLN")));
  EXPECT_NE(DuplicateKey(Text(u"a ")), DuplicateKey(Text(u"a")));
  EXPECT_EQ(DuplicateKey(_variant_t(1.0)), DuplicateKey(_variant_t(1L)));
  EXPECT_EQ(DuplicateKey(_variant_t(45000.0)), DuplicateKey(Date(45000)));
  EXPECT_NE(DuplicateKey(_variant_t(1.0)), DuplicateKey(Text(u"1")));
  EXPECT_NE(DuplicateKey(_variant_t(true)), DuplicateKey(Text(u"TRUE")));
  EXPECT_TRUE(DuplicateKey(_variant_t()).empty());
  EXPECT_TRUE(DuplicateKey(Text(u"")).empty());
  EXPECT_TRUE(DuplicateKey(_variant_t(static_cast<long>(excel::CVErr(excel::xlErrNA)), VT_ERROR)).empty());
}

TEST(RangeValues, AnArrayOfValuesIsCountedWhole) {
  // A 2 x 3 array as Range.Value gives it for A1:C2.
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  const _variant_t items[] = {_variant_t(4.0), Text(u"x"), _variant_t(2.0), Date(6), _variant_t(), Text(u"X")};
  LONG i = 0;
  for (LONG r = 1; r <= 2; ++r)
    for (LONG c = 1; c <= 3; ++c) {
      LONG index[2] = {r, c};
      SafeArrayPutElement(array, index, const_cast<VARIANT*>(static_cast<const VARIANT*>(&items[i++])));
    }
  _variant_t value;
  value.vt = VT_ARRAY | VT_VARIANT;
  value.parray = array;
  CRangeValues values;
  AddRangeValue(values, value);
  AddRangeValue(values, _variant_t(8.0));
  FinishRangeValues(values);
  EXPECT_EQ(values.numbers, (std::vector<double>{2, 4, 6, 8}));
  EXPECT_DOUBLE_EQ(values.mean, 5);
  EXPECT_DOUBLE_EQ(values.stdDev, std::sqrt(5.0));  // (9 + 1 + 1 + 9) / 4
  EXPECT_EQ(values.counts.at(DuplicateKey(Text(u"x"))), 2);
}

TEST(PercentileInclusive, InterpolatesAsPercentileDoes) {
  const std::vector<double> v = {1, 2, 3, 4, 10};
  const struct {
    double fraction, expected;
  } cases[] = {{0, 1}, {0.25, 2}, {0.5, 3}, {0.9, 7.6}, {1, 10}, {0.1, 1.4}};
  for (const auto& c : cases) EXPECT_NEAR(PercentileInclusive(v, c.fraction), c.expected, 1e-12) << c.fraction;
  EXPECT_EQ(PercentileInclusive({5}, 0.3), 5);
}

TEST(ColorScaleColor, EndsBeyondThePointsAndProportionBetween) {
  const std::vector<CScalePoint> two = {{10, 0x000000}, {20, 0xFFFFFF}};
  EXPECT_EQ(ColorScaleColor(two, 5), 0x000000u);
  EXPECT_EQ(ColorScaleColor(two, 10), 0x000000u);
  EXPECT_EQ(ColorScaleColor(two, 12), 0x333333u);  // 0.2 * 255 = 51
  EXPECT_EQ(ColorScaleColor(two, 20), 0xFFFFFFu);
  EXPECT_EQ(ColorScaleColor(two, 99), 0xFFFFFFu);
  // Each channel on its own: red 0xFF to 0x00, blue 0x00 to 0xFF.
  const std::vector<CScalePoint> three = {{0, 0x0000FF}, {1, 0x00FF00}, {3, 0xFF0000}};
  EXPECT_EQ(ColorScaleColor(three, 0.5), 0x008080u);
  EXPECT_EQ(ColorScaleColor(three, 1), 0x00FF00u);
  EXPECT_EQ(ColorScaleColor(three, 2), 0x808000u);
  // Two points at one value: the upper colour from there on.
  EXPECT_EQ(ColorScaleColor({{5, 0x000000}, {5, 0xFFFFFF}}, 5), 0x000000u);
  EXPECT_EQ(ColorScaleColor({{5, 0x000000}, {5, 0xFFFFFF}}, 6), 0xFFFFFFu);
}

TEST(Top10AndAverage, CountsAndTiesAsExcelDoes) {
  CRangeValues values;
  for (double v : {10, 20, 30, 30, 50}) AddRangeValue(values, _variant_t(v));
  FinishRangeValues(values);
  const struct {
    LONG rank;
    bool percent;
    LONG topBottom;
    double v;
    bool met;
  } cases[] = {
      {1, false, excel::xlTop10Top, 50, true},    {1, false, excel::xlTop10Top, 30, false},
      {2, false, excel::xlTop10Top, 30, true},    // both 30s tie for second
      {2, false, excel::xlTop10Bottom, 20, true}, {2, false, excel::xlTop10Bottom, 30, false},
      {40, true, excel::xlTop10Top, 30, true},    // 40 % of 5 is 2
      {10, true, excel::xlTop10Top, 50, true},    // less than one value: one
      {10, true, excel::xlTop10Top, 30, false},   {500, false, excel::xlTop10Bottom, 50, true},
      {0, false, excel::xlTop10Top, 50, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsTop10Met(values, c.v, c.rank, c.percent, c.topBottom), c.met) << c.rank << " " << c.v;
  EXPECT_FALSE(IsTop10Met(CRangeValues{}, 1, 10, false, excel::xlTop10Top));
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
