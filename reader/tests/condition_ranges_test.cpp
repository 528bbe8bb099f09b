// The values of an applies-to range as the ranking, average, duplicate and colour-scale
// conditions count them, taken as Range.Value gives them, with expectations from Excel's rules.
#include <gtest/gtest.h>

#include <cmath>

#include "addin/excel/constants.h"
#include "reader/condition_ranges.h"

namespace {

// The type is set by hand because _variant_t(double) gives VT_R8, which would not show that dates
// are counted.
_variant_t Date(double serial) {
  _variant_t v;
  v.vt = VT_DATE;
  v.date = serial;
  return v;
}
_variant_t Currency(double amount) {
  _variant_t v;
  v.vt = VT_CY;
  // VT_CY holds ten-thousandths in an integer, so 12.34 becomes 123400. Rounding keeps a product
  // that falls just short of a whole number from losing a unit.
  v.cyVal.int64 = static_cast<long long>(std::llround(amount * 10000));
  return v;
}
_variant_t Text(const char16_t* t) { return _variant_t(t); }

// The type decides, not the look: the text 5 is not converted, and a logical is not counted as 1.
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

// Equal keys mean duplicates. The value's kind is part of the comparison, so 1 and the text 1
// differ, while a date equals its serial number. Trailing blanks count, and empty cells, empty
// texts and errors get an empty key.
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
  // The array now belongs to value, whose destructor frees it.
  value.parray = array;
  CRangeValues values;
  AddRangeValue(values, value);
  AddRangeValue(values, _variant_t(8.0));
  // Comes after the last AddRangeValue, since mean and deviation need the complete set: 4, 2 and 6
  // from the array and the single 8, 20 / 4 = 5.
  FinishRangeValues(values);
  EXPECT_EQ(values.numbers.ascending, (std::vector<double>{2, 4, 6, 8}));
  EXPECT_DOUBLE_EQ(values.numbers.mean, 5);
  EXPECT_DOUBLE_EQ(values.numbers.stdDev, std::sqrt(5.0));  // (9 + 1 + 1 + 9) / 4
  // The texts x and X share one key, hence 2; neither enters the numbers.
  EXPECT_EQ(values.counts.at(DuplicateKey(Text(u"x"))), 2);
}

}  // namespace
