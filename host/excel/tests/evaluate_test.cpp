// Application.Evaluate and Worksheet.Evaluate over the formula engine.
#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using namespace testing;

std::unique_ptr<model::Workbook> Book() {
  WorkbookBuilder b;
  b.Sheet(u"S").Value("C5", 7.0).Value("B7", 3.0).Value("C7", 4.0).Value("A1", u"abc").Bool("A2", true)
      .Error("A3", model::CellError::NA);
  b.Sheet(u"T").Value("A1", 100.0);
  b.Name(u"Limit", u"S!$C$5");
  return b.Build();
}

TEST(Evaluate, ScalarsAndTheirTypes) {
  ExcelHost host(Book());
  auto app = host.Application();
  auto ev = [&](const char16_t* e) { return app->DoEvaluate(_variant_t(e)); };
  struct Case {
    const char16_t* expr;
    VARTYPE vt;
    double number;
  } cases[] = {
      {u"1+2*3", VT_R8, 7},         {u"=2^3", VT_R8, 8},         {u"50%", VT_R8, 0.5},
      {u"-C5", VT_R8, -7},          {u"$C$5+Limit", VT_R8, 14},  {u"T!A1/4", VT_R8, 25},
      {u"SUM(B7:C7, 1)", VT_R8, 8}, {u"\"a\"&\"b\"", VT_BSTR, 0}, {u"A1", VT_BSTR, 0},
      {u"TRUE", VT_BOOL, 0},        {u"1/0", VT_ERROR, 0},       {u"A3", VT_ERROR, 0},
      {u"NoSuchName", VT_ERROR, 0}, {u"1+", VT_ERROR, 0},        {u"Z99", VT_EMPTY, 0},
  };
  for (const Case& c : cases) {
    _variant_t v = ev(c.expr);
    EXPECT_EQ(v.vt, c.vt) << Utf8(c.expr);
    if (c.vt == VT_R8) {
      EXPECT_DOUBLE_EQ(v.dblVal, c.number) << Utf8(c.expr);
    }
  }
  EXPECT_EQ(uint32_t(ev(u"1/0").scode), uint32_t(excel::CVErr(excel::xlErrDiv0)));
  EXPECT_EQ(uint32_t(ev(u"NoSuchName").scode), uint32_t(excel::CVErr(excel::xlErrName)));
  EXPECT_EQ(uint32_t(ev(u"A3").scode), uint32_t(excel::CVErr(excel::xlErrNA)));
}

// The expressions the conditional-format reader builds.
TEST(Evaluate, ConditionExpressions) {
  ExcelHost host(Book());
  auto app = host.Application();
  auto isTrue = [&](const char16_t* e) {
    _variant_t v = app->DoEvaluate(_variant_t(e));
    EXPECT_EQ(v.vt, VT_BOOL) << Utf8(e);
    return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
  };
  EXPECT_TRUE(isTrue(u"AND(5<=$C$5, $C$5<=10)"));
  EXPECT_FALSE(isTrue(u"AND(10<=$C$5, $C$5<=5)"));
  EXPECT_TRUE(isTrue(u"OR(5>$C$5, $C$5>6)"));
  EXPECT_TRUE(isTrue(u"$C$7>$B$7"));
  EXPECT_TRUE(isTrue(u"$C$5=7"));
  EXPECT_TRUE(isTrue(u"$C$5<>\"7\""));  // a number is never equal to text
  EXPECT_TRUE(isTrue(u"$A$1=\"ABC\""));  // text compares without case
  EXPECT_TRUE(isTrue(u"NOT(ISBLANK($A$1))"));
  EXPECT_TRUE(isTrue(u"ISBLANK($Z$1)"));
  EXPECT_TRUE(isTrue(u"IF($A$2, TRUE, FALSE)"));
}

TEST(Evaluate, RowAndColumnFollowTheActiveCell) {
  ExcelHost host(Book());
  auto ws = ActiveSheet(host);
  RangeOf(host, u"D6")->DoActivate();
  EXPECT_EQ(double(ws->DoEvaluate(_variant_t(u"ROW()"))), 6.0);
  EXPECT_EQ(double(ws->DoEvaluate(_variant_t(u"COLUMN()"))), 4.0);
  EXPECT_EQ(double(ws->DoEvaluate(_variant_t(u"ROW(B9)"))), 9.0);
}

TEST(EvaluateEngine, FunctionsBeyondTheBuiltInOnes) {
  ExcelHost host(Book());
  RangeOf(host, u"D6")->DoActivate();
  _variant_t even = ActiveSheet(host)->DoEvaluate(_variant_t(u"=MOD(ROW(),2)=0"));
  EXPECT_EQ(even.vt, VT_BOOL);
  EXPECT_EQ(even.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Utf8(host.Application()->DoEvaluate(_variant_t(u"TEXT(0.5,\"0%\")")).ToString()), "50%");
}

TEST(Evaluate, RangesGiveArrays) {
  ExcelHost host(Book());
  auto ws = ActiveSheet(host);
  _variant_t row = ws->DoEvaluate(_variant_t(u"B7:C7"));
  ASSERT_EQ(row.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(SafeArrayGetDim(row.parray), 1u);
  LONG lb = 0, ub = 0;
  SafeArrayGetLBound(row.parray, 1, &lb);
  SafeArrayGetUBound(row.parray, 1, &ub);
  EXPECT_EQ(lb, 1);
  EXPECT_EQ(ub, 2);
  _variant_t block = ws->DoEvaluate(_variant_t(u"B5:C7"));
  ASSERT_EQ(block.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(SafeArrayGetDim(block.parray), 2u);
  LONG idx[2] = {1, 2};
  _variant_t item;
  SafeArrayGetElement(block.parray, idx, &item);
  EXPECT_EQ(double(item), 7.0);
}


TEST(EvaluateSeam, GoesThroughTheEvaluator) {
  struct Fixed : FormulaEvaluator {
    std::u16string last;
    int sheet = -1;
    EvalValue Evaluate(const EvalContext& c, std::u16string_view e) override {
      last = e;
      sheet = c.sheetIndex;
      return EvalValue::Bool(true);
    }
  };
  ExcelHost host(Book());
  auto fixed = std::make_shared<Fixed>();
  host.SetEvaluator(fixed);
  _variant_t v = host.Application()->DoEvaluate(_variant_t(u"anything at all"));
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_EQ(Utf8(fixed->last), "anything at all");
  EXPECT_EQ(fixed->sheet, 0);
}

}  // namespace
}  // namespace qg::host
