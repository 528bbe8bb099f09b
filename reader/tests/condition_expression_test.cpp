// The expressions of cell-value conditions and what an evaluation's result means.
#include <gtest/gtest.h>

#include "addin/excel/constants.h"
#include "reader/conditional_formats.h"

namespace {

TEST(BuildCellValueExpression, EveryOperatorHasItsForm) {
  struct Case {
    LONG op;
    const char16_t* expected;
  };
  const Case cases[] = {
      {excel::xlBetween, u"OR(AND(5<=$C$5, $C$5<=10), AND(10<=$C$5, $C$5<=5))"},
      {excel::xlNotBetween, u"AND(OR($C$5<5, 10<$C$5), OR($C$5<10, 5<$C$5))"},
      {excel::xlEqual, u"$C$5=5"},
      {excel::xlNotEqual, u"$C$5<>5"},
      {excel::xlGreater, u"$C$5>5"},
      {excel::xlLess, u"$C$5<5"},
      {excel::xlGreaterEqual, u"$C$5>=5"},
      {excel::xlLessEqual, u"$C$5<=5"},
      {0, u""},
      {9, u""},
      {-1, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildCellValueExpression(c.op, u"5", u"10", u"$C$5").str(), c.expected) << c.op;
}

TEST(BuildCellValueExpression, SwappedBoundsGiveTheSameRange) {
  // Excel meets "between 10 and 5" as "between 5 and 10".
  EXPECT_EQ(BuildCellValueExpression(excel::xlBetween, u"10", u"5", u"$C$5").str(),
            u"OR(AND(10<=$C$5, $C$5<=5), AND(5<=$C$5, $C$5<=10))");
}

TEST(OperatorUsesFormula, OneForAllEightTwoForTheRanges) {
  for (LONG op = -2; op <= 10; ++op) {
    EXPECT_EQ(OperatorUsesFormula1(op), op >= 1 && op <= 8) << op;
    EXPECT_EQ(OperatorUsesFormula2(op), op == 1 || op == 2) << op;
  }
}

TEST(PrepareCellValueFormula, DropsLeadingWhiteSpaceThenEveryLeadingEquals) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"=5", u"5"},          {u"  ==5", u"5"},     {u"\t=$B$5", u"$B$5"}, {u"= 5", u" 5"},
      {u"=\"a=b\"", u"\"a=b\""}, {u"5=", u"5="}, {u"", u""},             {u"===", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareCellValueFormula(c.in).str(), c.out);
}

_variant_t Bool(bool b) { return _variant_t(b); }
_variant_t Error(SCODE code) { return _variant_t(static_cast<long>(code), VT_ERROR); }

TEST(IsCellValueResultMet, OnlyATrueBoolean) {
  EXPECT_TRUE(IsCellValueResultMet(Bool(true)));
  EXPECT_FALSE(IsCellValueResultMet(Bool(false)));
  EXPECT_FALSE(IsCellValueResultMet(_variant_t(1L)));
  EXPECT_FALSE(IsCellValueResultMet(_variant_t(1.0)));
  EXPECT_FALSE(IsCellValueResultMet(_variant_t(u"TRUE")));
  EXPECT_FALSE(IsCellValueResultMet(Error(excel::CVErr(excel::xlErrValue))));
  EXPECT_FALSE(IsCellValueResultMet(_variant_t()));
}

// A one-dimensional array of VARIANTs with the given lower bound.
_variant_t Array(LONG lower, std::initializer_list<_variant_t> items) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = SafeArrayCreateVector(VT_VARIANT, lower, static_cast<ULONG>(items.size()));
  LONG i = lower;
  for (const _variant_t& item : items) {
    VARIANT copy = item;
    SafeArrayPutElement(v.parray, &i, &copy);
    ++i;
  }
  return _variant_t(v, false);
}

_variant_t Matrix() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_VARIANT;
  SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
  v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  LONG at[2] = {0, 0};
  VARIANT t = Bool(true);
  SafeArrayPutElement(v.parray, at, &t);
  return _variant_t(v, false);
}

TEST(IsExpressionResultMet, FollowsTheResultTable) {
  struct Case {
    _variant_t result;
    bool met;
    const char* what;
  };
  VARIANT big;
  VariantInit(&big);
  big.vt = VT_I8;
  big.llVal = 1LL << 40;
  VARIANT zero8;
  VariantInit(&zero8);
  zero8.vt = VT_I8;
  zero8.llVal = 0;
  const Case cases[] = {
      {Bool(true), true, "true"},
      {Bool(false), false, "false"},
      {_variant_t(2L), true, "I4 2"},
      {_variant_t(-1L), true, "I4 -1"},
      {_variant_t(0L), false, "I4 0"},
      {_variant_t(2.0), true, "R8 2"},
      {_variant_t(0.0000001), false, "R8 within the tolerance"},
      {_variant_t(-0.0000009), false, "R8 within the tolerance below 0"},
      {_variant_t(0.000002), true, "R8 outside the tolerance"},
      {_variant_t(0.5f), true, "R4 0.5"},
      {_variant_t(0.0f), false, "R4 0"},
      {_variant_t(big), true, "I8 2^40"},
      {_variant_t(zero8), false, "I8 0"},
      {Error(excel::CVErr(excel::xlErrDiv0)), false, "error value"},
      {_variant_t(u"TRUE"), false, "text"},
      {_variant_t(short(1)), false, "I2 is not in the table"},
      {_variant_t(), false, "empty"},
      {Array(0, {Bool(true), Bool(false)}), true, "array led by true"},
      {Array(1, {Bool(true)}), true, "array from 1"},
      {Array(0, {Bool(false), Bool(true)}), false, "array led by false"},
      {Array(0, {_variant_t(1L)}), false, "array led by a number"},
      {Array(-1, {Bool(true)}), false, "negative lower bound"},
      {Array(0, {}), false, "empty array"},
      {Matrix(), false, "two dimensions"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExpressionResultMet(c.result), c.met) << c.what;
}

}  // namespace
