// HasValue and the conversions every reader applies to Excel's property values.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "addin/excel/constants.h"
#include "reader/variant_value.h"

namespace {

_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

_variant_t Error(SCODE code) { return _variant_t(static_cast<long>(code), VT_ERROR); }

_variant_t Currency(LONGLONG tenThousandths) {
  CY cy;
  cy.int64 = tenThousandths;
  return _variant_t(cy);
}

TEST(HasValue, RejectsTheTypesExcelUsesForNoSingleValue) {
  struct Case {
    _variant_t value;
    bool has;
  };
  const Case cases[] = {
      {_variant_t(), false},
      {Null(), false},
      {Error(DISP_E_PARAMNOTFOUND), false},
      {_variant_t(static_cast<IUnknown*>(nullptr)), false},
      {_variant_t(0L), true},
      {_variant_t(0.0), true},
      {_variant_t(false), true},
      {_variant_t(u""), true},
      {Currency(0), true},
      {_variant_t(static_cast<IDispatch*>(nullptr)), true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasValue(c.value), c.has) << "vt " << c.value.vt;
}

TEST(VariantToLong, ConvertsWithAutomationRules) {
  struct Case {
    _variant_t value;
    LONG expected;
  };
  const Case cases[] = {
      {_variant_t(-4142L), -4142},
      {_variant_t(2.5), 2},  // half to even
      {_variant_t(3.5), 4},
      {_variant_t(-4105.0), -4105},
      {_variant_t(255.0), 255},
      {_variant_t(true), -1},
      {_variant_t(u"17"), 17},
      {_variant_t(short(-3)), -3},
      {Currency(25000), 2},  // 2.5 in currency, half to even
      {_variant_t(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VariantToLong(c.value), c.expected) << "vt " << c.value.vt;
}

TEST(VariantToLong, RefusesWhatCannotBeConverted) {
  EXPECT_THROW(VariantToLong(Null()), _com_error);
  EXPECT_THROW(VariantToLong(Error(excel::CVErr(excel::xlErrNA))), _com_error);
  EXPECT_THROW(VariantToLong(_variant_t(u"red")), _com_error);
  EXPECT_THROW(VariantToLong(_variant_t(1e12)), _com_error);
  try {
    VariantToLong(Null());
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
  }
}

// Doubles (Excel's colours) and booleans take a short way; it must give what VariantChangeType
// gives, or raise what it raises.
TEST(VariantToLong, ShortWaysAgreeWithVariantChangeType) {
  std::vector<_variant_t> values;
  for (double d : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, 1e-300, -1e-300, 16777215.0,
                   16777215.5, 16777216.5, 2147483646.5, 2147483647.0, 2147483647.49, 2147483647.5, 2147483648.0,
                   -2147483647.5, -2147483648.0, -2147483648.5, -2147483648.51, -2147483649.0, 1e300, -1e300,
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    values.emplace_back(d);
  for (int i = -50; i <= 50; ++i) values.emplace_back(i * 0.25 + 1e6 * (i % 7));
  values.emplace_back(true);
  values.emplace_back(false);
  _variant_t oddBool;
  oddBool.vt = VT_BOOL;
  oddBool.boolVal = 5;
  values.push_back(oddBool);
  values.emplace_back(short(-32768));
  for (const _variant_t& v : values) {
    VARIANT expected;
    VariantInit(&expected);
    const HRESULT hr = VariantChangeType(&expected, &v, 0, VT_I4);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(VariantToLong(v), expected.lVal) << "vt " << v.vt << " " << (v.vt == VT_R8 ? v.dblVal : 0);
    } else {
      try {
        VariantToLong(v);
        ADD_FAILURE() << "no error for vt " << v.vt << " " << (v.vt == VT_R8 ? v.dblVal : 0);
      } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), hr);
      }
    }
  }
}

TEST(VariantToDouble, ConvertsWithAutomationRules) {
  EXPECT_EQ(VariantToDouble(_variant_t(11.25)), 11.25);
  EXPECT_EQ(VariantToDouble(_variant_t(12L)), 12.0);
  EXPECT_EQ(VariantToDouble(_variant_t(u"10.5")), 10.5);
  EXPECT_EQ(VariantToDouble(_variant_t(1.5f)), 1.5);
  EXPECT_THROW(VariantToDouble(Null()), _com_error);
}

TEST(VariantToBool, IsOneForTrueWhateverTheType) {
  struct Case {
    _variant_t value;
    BYTE expected;
  };
  VARIANT oddBool;
  VariantInit(&oddBool);
  oddBool.vt = VT_BOOL;
  oddBool.boolVal = 1;  // not VARIANT_TRUE, but nonzero
  const Case cases[] = {
      {_variant_t(true), 1}, {_variant_t(false), 0}, {_variant_t(oddBool), 1}, {_variant_t(1L), 1},
      {_variant_t(0L), 0},   {_variant_t(-0.5), 1},  {_variant_t(u"True"), 1}, {_variant_t(u"false"), 0},
      {_variant_t(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VariantToBool(c.value), c.expected) << "vt " << c.value.vt;
  EXPECT_THROW(VariantToBool(Null()), _com_error);
  EXPECT_THROW(VariantToBool(_variant_t(u"maybe")), _com_error);
}

TEST(VariantToText, GivesBstrsAsTheyAreAndConvertsTheRest) {
  _variant_t holder;
  const _variant_t text(u"Calibri");
  EXPECT_EQ(VariantToText(text, holder), u"Calibri");
  EXPECT_EQ(VariantToText(_variant_t(12.5), holder), u"12.5");
  EXPECT_EQ(VariantToText(_variant_t(), holder), u"");
  EXPECT_THROW(VariantToText(Null(), holder), _com_error);
}

}  // namespace
