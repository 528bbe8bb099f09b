// Table tests of the evaluator over a small workbook: operators, precedence, coercion,
// comparison, errors, references, names and the functions conditional formats use.
#include <gtest/gtest.h>

#include "host/formula/tests/eval_test_util.h"

namespace qg::formula::testing {
namespace {

using EvaluateTest = FormulaTableTest;

TEST_F(EvaluateTest, OperatorsAndPrecedence) {
  Check({
      {u"=1+2*3", N(7)},
      {u"=(1+2)*3", N(9)},
      {u"=-2^2", N(4)},
      {u"=2^-1", N(0.5)},
      {u"=2^3^2", N(64)},
      {u"=-2^0.5", E(ErrorCode::Num)},
      {u"=0^0", E(ErrorCode::Num)},
      {u"=0^-1", E(ErrorCode::Div0)},
      {u"=10-4-3", N(3)},
      {u"=12/3/2", N(2)},
      {u"=1E3", N(1000)},
      {u"=.5", N(0.5)},
      {u"=1e-3", N(0.001)},
      {u"=50%", N(0.5)},
      {u"=200%%", N(0.02)},
      {u"=-50%", N(-0.5)},
      {u"=2*50%^2", N(0.5)},
      {u"=---1", N(-1)},
      {u"=+-+1", N(-1)},
      {u"=1+2&3", S(u"33")},
      {u"=1&2=12", B(false)},  // "12" (text) = 12 (number): different types
      {u"=\"12\"=1&2", B(true)},
      {u"=1<2<3", B(false)},   // TRUE<3: booleans sort after numbers
      {u"1+1", N(2)},
      {u"  = 1 + 2 ", N(3)},
      {u"=\"a\"\"b\"", S(u"a\"b")},
      {u"=\"\"", S(u"")},
  });
}

TEST_F(EvaluateTest, CoercionAndConcatenation) {
  Check({
      {u"=1+\"2\"", N(3)},
      {u"=\"3\"*\"4\"", N(12)},
      {u"=\"a\"+1", E(ErrorCode::Value)},
      {u"=\"\"+1", E(ErrorCode::Value)},
      {u"=\" 2 \"+1", N(3)},
      {u"=\"1,000\"+1", N(1001)},
      {u"=\"1,00\"+1", E(ErrorCode::Value)},
      {u"=\"$5\"+0", N(5)},
      {u"=\"50%\"+0", N(0.5)},
      {u"=\"(5)\"+0", N(-5)},
      {u"=\"1e2\"+0", N(100)},
      {u"=\"2024-01-01\"+0", N(45292)},
      {u"=\"1/31/2024\"+0", N(45322)},
      {u"=\"12:00\"+0", N(0.5)},
      {u"=\"2024-01-01 18:00\"+0", N(45292.75)},
      {u"=\"TRUE\"+0", E(ErrorCode::Value)},
      {u"=TRUE+TRUE", N(2)},
      {u"=A6+1", N(1)},
      {u"=-\"2\"", N(-2)},
      {u"=+\"a\"", S(u"a")},
      {u"=\"a\"&\"b\"&1", S(u"ab1")},
      {u"=0.1&\"\"", S(u"0.1")},
      {u"=B4&\"\"", S(u"0.1")},
      {u"=1/3&\"\"", S(u"0.333333333333333")},
      {u"=2/3&\"\"", S(u"0.666666666666667")},
      {u"=10^20&\"\"", S(u"1E+20")},
      {u"=123456789012345&\"\"", S(u"123456789012345")},
      {u"=1234567890123456&\"\"", S(u"1.23456789012346E+15")},
      {u"=-1.5&\"\"", S(u"-1.5")},
      {u"=1E-10&\"\"", S(u"1E-10")},
      {u"=0.0001&\"\"", S(u"0.0001")},
      {u"=(0.1+0.2)&\"\"", S(u"0.3")},
      {u"=TRUE&\"\"", S(u"TRUE")},
      {u"=A6&\"x\"", S(u"x")},
  });
}

TEST_F(EvaluateTest, Comparisons) {
  Check({
      {u"=\"a\"<\"B\"", B(true)},
      {u"=\"ABC\"=\"abc\"", B(true)},
      {u"=\"b\">\"A\"", B(true)},
      {u"=\"\"<\"a\"", B(true)},
      {u"=1<\"a\"", B(true)},
      {u"=1E+300<\"\"", B(true)},
      {u"=TRUE>\"z\"", B(true)},
      {u"=FALSE>\"z\"", B(true)},
      {u"=FALSE<TRUE", B(true)},
      {u"=1=TRUE", B(false)},
      {u"=\"1\"=1", B(false)},
      {u"=A6=0", B(true)},
      {u"=A6=\"\"", B(true)},
      {u"=A6=FALSE", B(true)},
      {u"=A6<1", B(true)},
      {u"=A7=A6", B(true)},
      {u"=A6=A6", B(true)},
      {u"=0.1+0.2=0.3", B(true)},
      {u"=0.1+0.2<>0.3", B(false)},
      {u"=1<>2", B(true)},
      {u"=2<=2", B(true)},
      {u"=3>=4", B(false)},
      {u"=\"\u00e9\"=\"\u00c9\"", B(true)},
      {u"=\"\u0434\"=\"\u0414\"", B(true)},
  });
}

TEST_F(EvaluateTest, ErrorsPropagateLeftmostFirst) {
  Check({
      {u"=1/0", E(ErrorCode::Div0)},
      {u"=1/0+NA()", E(ErrorCode::Div0)},
      {u"=NA()+1/0", E(ErrorCode::NA)},
      {u"=D1&D2", E(ErrorCode::NA)},
      {u"=D2&D1", E(ErrorCode::Div0)},
      {u"=D1=D2", E(ErrorCode::NA)},
      {u"=\"a\"+NA()", E(ErrorCode::Value)},
      {u"=-D2", E(ErrorCode::Div0)},
      {u"=D1%", E(ErrorCode::NA)},
      {u"=#DIV/0!", E(ErrorCode::Div0)},
      {u"=#n/a", E(ErrorCode::NA)},
      {u"=#NULL!", E(ErrorCode::Null)},
      {u"=#NUM!", E(ErrorCode::Num)},
      {u"=#NAME?", E(ErrorCode::Name)},
      {u"=#REF!", E(ErrorCode::Ref)},
      {u"=#VALUE!", E(ErrorCode::Value)},
      {u"=10^400", E(ErrorCode::Num)},
      {u"=1E+400", E(ErrorCode::Num)},
      {u"=1E-400", N(0)},
      {u"=1E308*10", E(ErrorCode::Num)},
  });
}

TEST_F(EvaluateTest, ReferencesSheetsAndNames) {
  Check({
      {u"=A1", N(1)},
      {u"=$A$2+A$3+$A1", N(6)},
      {u"=A6", Value()},  // a blank cell stays blank
      {u"=Sheet1!A1", N(1)},
      {u"=sheet1!a1", N(1)},
      {u"='My Sheet'!A1", N(100)},
      {u"=SUM('My Sheet'!A1:B2)", N(300)},
      {u"='My Sheet'!B2-A1", N(199)},
      {u"=Nope!A1", E(ErrorCode::Ref)},
      {u"='No Sheet'!A1:B2", E(ErrorCode::Ref)},
      {u"=Sheet1!#REF!", E(ErrorCode::Ref)},
      {u"=Rate*2", N(1)},
      {u"=SUM(Data)", N(6)},
      {u"=Local", N(10)},            // the sheet's own name hides the workbook name
      {u"='My Sheet'!Local", N(1)},  // no such name on that sheet: the workbook's
      {u"=SelfRef", E(ErrorCode::Value)},
      {u"=Undefined", E(ErrorCode::Name)},
      {u"=Broken", E(ErrorCode::Name)},
      {u"=SUM(A1:A3 A2:B2)", N(2)},    // intersection
      {u"=A1 B1", E(ErrorCode::Null)},
      {u"=SUM((A1,A2,A10))", N(13)},   // union
      {u"=SUM(A1:A2:A3)", N(6)},
      {u"=SUM(A1:Data)", N(6)},
      {u"=SUM(A:A)", N(24)},
      {u"=SUM($A:$A)", N(24)},
      {u"=SUM(7:7)", N(13)},
      {u"=COUNT($1:$1)", N(2)},
      {u"=SUM(1:1)", E(ErrorCode::NA)},  // D1 holds #N/A
      {u"=ROWS(A:A)", N(1048576)},
      {u"=COLUMNS(1:1)", N(16384)},
      {u"=SUM(XFD1048576)", N(0)},
      {u"=A1048577", E(ErrorCode::Name)},  // no cell: a name that does not exist
  });
}

TEST_F(EvaluateTest, UnknownFunctionsArgumentCountsAndSyntaxErrors) {
  Check({
      {u"=FOO(1)", E(ErrorCode::Name)},
      {u"=FOO(1/0)", E(ErrorCode::Name)},
      {u"=_xlfn.STDEV.S(2,4,4,4,5,5,7,9)", N(2.138089935299395)},
      {u"=ROUND(1)", E(ErrorCode::Value)},
      {u"=NOT(1,2)", E(ErrorCode::Value)},
      {u"=PI(1)", E(ErrorCode::Value)},
      {u"=1+", E(ErrorCode::Name)},
      {u"=(1", E(ErrorCode::Name)},
      {u"=1)", E(ErrorCode::Name)},
      {u"=\"abc", E(ErrorCode::Name)},
      {u"=SUM(1,2", E(ErrorCode::Name)},
      {u"", E(ErrorCode::Name)},
      {u"=", E(ErrorCode::Name)},
      {u"==1", E(ErrorCode::Name)},
      {u"=@A1", E(ErrorCode::Name)},
      {u"={1,2;3}", E(ErrorCode::Name)},
      {u"={1,A1}", E(ErrorCode::Name)},
      {u"=1 2", E(ErrorCode::Name)},
      {u"=1A", E(ErrorCode::Name)},
      {u"=#FOO!", E(ErrorCode::Name)},
      {u"='Sheet1'", E(ErrorCode::Name)},
      {u"=$A", E(ErrorCode::Name)},
  });
}

TEST_F(EvaluateTest, ConditionalFormatExpressions) {
  Check({
      // Cell-value conditions as the reader builds them for $C$5 holding 7.
      {u"AND(5<=$C$5, $C$5<=10)", B(true)},
      {u"AND(10<=$C$5, $C$5<=5)", B(false)},
      {u"OR(5>$C$5, $C$5>10)", B(false)},
      {u"$C$5=7", B(true)},
      {u"$C$5<>7", B(false)},
      {u"$C$7>$B$7", B(true)},
      // What Excel writes for its preset rules.
      {u"=NOT(ISERROR(SEARCH(\"ana\",$B$2)))", B(true)},
      {u"=NOT(ISERROR(SEARCH(\"xyz\",$B$2)))", B(false)},
      {u"=LEN(TRIM($A$6))=0", B(true)},
      {u"=LEN(TRIM($B$3))=0", B(false)},
      {u"=LEN(TRIM($A$7))>0", B(false)},
      {u"=COUNTIF($E$1:$E$8,$E$1)>1", B(true)},
      {u"=COUNTIF($E$1:$E$8,$E$2)>1", B(false)},
      {u"=COUNTIF($A:$A,$A$1)=1", B(true)},
      {u"=$A$10>AVERAGE($A$1:$A$10)", B(true)},
      {u"=$A$10>=LARGE($A$1:$A$10,2)", B(true)},
      {u"=FLOOR($B$5,1)=TODAY()", B(true)},
      {u"=FLOOR($B$5,1)=TODAY()-1", B(false)},
      {u"=AND(TODAY()-ROUNDDOWN($B$5,0)<=WEEKDAY(TODAY())-1,ROUNDDOWN($B$5,0)-TODAY()<=7-WEEKDAY(TODAY()))",
       B(true)},
      {u"=AND(MONTH($B$5)=MONTH(EDATE(TODAY(),0+1)),YEAR($B$5)=YEAR(EDATE(TODAY(),0+1)))", B(false)},
      {u"=AND(MONTH($B$5)=MONTH(TODAY()),YEAR($B$5)=YEAR(TODAY()))", B(true)},
      {u"=MOD(ROW(),2)=1", B(true)},
      {u"=SUMPRODUCT(($E$1:$E$8=$E$1)*1)>1", B(false)},  // "5" (text) is not 5 for "="
  });
}

TEST_F(EvaluateTest, ArraysInArrayEvaluation) {
  Check({
      {u"={1,2;3,4}", Arr(2, 2, {N(1), N(2), N(3), N(4)})},
      {u"={1,-2.5,\"a\",TRUE,#N/A}", Arr(1, 5, {N(1), N(-2.5), S(u"a"), B(true), E(ErrorCode::NA)})},
      {u"=A1:A3*2", Arr(3, 1, {N(2), N(4), N(6)})},
      {u"=A1:A3>1", Arr(3, 1, {B(false), B(true), B(true)})},
      {u"={1,2}+{10;20}", Arr(2, 2, {N(11), N(12), N(21), N(22)})},
      {u"={1,2,3}+{10,20}", Arr(1, 3, {N(11), N(22), E(ErrorCode::NA)})},
      {u"=-{1,2}", Arr(1, 2, {N(-1), N(-2)})},
      {u"=LEN({\"a\",\"bb\"})", Arr(1, 2, {N(1), N(2)})},
      {u"=ISBLANK(A5:A7)", Arr(3, 1, {B(false), B(true), B(false)})},
      {u"=IF(A1:A3>1,\"big\",\"small\")", Arr(3, 1, {S(u"small"), S(u"big"), S(u"big")})},
      {u"=IFERROR(1/(A1:A2-1),0)", Arr(2, 1, {N(0), N(1)})},
      {u"=ROW(A2:A4)", Arr(3, 1, {N(2), N(3), N(4)})},
      {u"=COLUMN(B1:D1)", Arr(1, 3, {N(2), N(3), N(4)})},
      {u"=A1:B2", Arr(2, 2, {N(1), S(u"Apple pie"), N(2), S(u"banana")})},
      {u"=SUM(A1:A3*A1:A3)", N(14)},
      {u"=SUMPRODUCT((E1:E8>5)*1)", N(6)},  // 10, "abc", "Abd", "5", TRUE and 15 are all > 5
      {u"=AND(A1:A3>0)", B(true)},
      {u"=COUNTIF(E1:E8,E1:E2)", Arr(2, 1, {N(2), N(1)})},
  });
}

TEST_F(EvaluateTest, ImplicitIntersection) {
  const EvalOptions cell{RangeMode::kImplicitIntersection};
  Check({
            {u"=A1:A10", S(u"")},            // row 7 of column A
            {u"=A1:A3", E(ErrorCode::Value)},  // row 7 is outside
            {u"=B5:E5", N(7)},               // column C of row 5
            {u"=A1:A10&\"x\"", S(u"x")},
            {u"=LEN(B1:B10)", N(1)},         // B7 holds 4
            {u"=A:A+1", E(ErrorCode::Value)},  // A7 holds ""
            {u"=SUM(A1:A3)", N(6)},          // range arguments are not intersected
            {u"=ROW(A2:A4)", N(2)},
            {u"=A1:B2", E(ErrorCode::Value)},
        },
        cell);
}

TEST_F(EvaluateTest, IfIsLazyAndLogicalFunctions) {
  Check({
      {u"=IF(TRUE,1,1/0)", N(1)},
      {u"=IF(FALSE,1/0,2)", N(2)},
      {u"=IF(FALSE,1)", B(false)},
      {u"=IF(TRUE,)", N(0)},
      {u"=IF(\"true\",1,2)", N(1)},
      {u"=IF(\"x\",1,2)", E(ErrorCode::Value)},
      {u"=IF(D1,1,2)", E(ErrorCode::NA)},
      {u"=IF(A6,1,2)", N(2)},
      {u"=IF(0.5,1,2)", N(1)},
      {u"=SUM(IF(TRUE,A1:A3,A8:A10))", N(6)},  // IF passes references through
      {u"=IFERROR(1/0,\"x\")", S(u"x")},
      {u"=IFERROR(5,1/0)", N(5)},
      {u"=IFERROR(D1,D2)", E(ErrorCode::Div0)},
      {u"=IFNA(NA(),1)", N(1)},
      {u"=IFNA(1/0,1)", E(ErrorCode::Div0)},
      {u"=CHOOSE(2,1/0,\"b\",NA())", S(u"b")},
      {u"=CHOOSE(4,1,2,3)", E(ErrorCode::Value)},
      {u"=AND(TRUE,1)", B(true)},
      {u"=AND(TRUE,0)", B(false)},
      {u"=AND(A1:A5)", B(true)},      // text in the range is skipped
      {u"=AND(A4)", E(ErrorCode::Value)},
      {u"=AND(\"x\")", E(ErrorCode::Value)},
      {u"=AND(\"TRUE\",1)", B(true)},
      {u"=OR(D1,TRUE)", E(ErrorCode::NA)},
      {u"=OR(FALSE,A6:A7)", B(false)},
      {u"=OR(A6:A7)", E(ErrorCode::Value)},  // only a blank and text: no value at all
      {u"=OR(0,0)", B(false)},
      {u"=XOR(TRUE,TRUE,TRUE)", B(true)},
      {u"=NOT(0)", B(true)},
      {u"=NOT(\"x\")", E(ErrorCode::Value)},
      {u"=TRUE()", B(true)},
      {u"=ISBLANK(A6)", B(true)},
      {u"=ISBLANK(A7)", B(false)},
      {u"=ISBLANK(\"\")", B(false)},
      {u"=ISERROR(D1)", B(true)},
      {u"=ISERR(D1)", B(false)},
      {u"=ISERR(D2)", B(true)},
      {u"=ISNA(D1)", B(true)},
      {u"=ISNUMBER(A9)", B(false)},
      {u"=ISTEXT(A9)", B(true)},
      {u"=ISNONTEXT(A6)", B(true)},
      {u"=ISLOGICAL(A5)", B(true)},
      {u"=ISREF(A1)", B(true)},
      {u"=ISREF(1)", B(false)},
      {u"=ISEVEN(-2.5)", B(true)},
      {u"=ISODD(3)", B(true)},
  });
}

}  // namespace
}  // namespace qg::formula::testing

namespace qg::formula::testing {
namespace {

// EvaluateEx reports the reference a formula denotes, for an Evaluate that returns a Range.
TEST_F(FormulaTableTest, EvaluateExReportsTheReference) {
  Evaluation e = engine.EvaluateEx(u"='My Sheet'!A1:B2", ctx);
  ASSERT_EQ(e.reference.size(), 1u);
  EXPECT_EQ(e.reference[0].sheet, 1);
  EXPECT_EQ(e.reference[0].row1, 1);
  EXPECT_EQ(e.reference[0].col1, 1);
  EXPECT_EQ(e.reference[0].row2, 2);
  EXPECT_EQ(e.reference[0].col2, 2);
  EXPECT_TRUE(SameValue(e.value, Arr(2, 2, {N(100), Value(), Value(), N(200)})));

  e = engine.EvaluateEx(u"=IF(TRUE,C5)", ctx);
  ASSERT_EQ(e.reference.size(), 1u);
  EXPECT_EQ(e.reference[0].row1, 5);
  EXPECT_EQ(e.reference[0].col1, 3);
  EXPECT_TRUE(SameValue(e.value, N(7)));

  e = engine.EvaluateEx(u"=(A1,C3:D4)", ctx);
  ASSERT_EQ(e.reference.size(), 2u);
  EXPECT_EQ(e.reference[1].row2, 4);
  EXPECT_TRUE(SameValue(e.value, E(ErrorCode::Value)));  // several areas have no single value

  e = engine.EvaluateEx(u"=A1+1", ctx);
  EXPECT_TRUE(e.reference.empty());
  EXPECT_TRUE(SameValue(e.value, N(2)));

  e = engine.EvaluateEx(u"=1+", ctx);
  EXPECT_TRUE(e.reference.empty());
  EXPECT_TRUE(SameValue(e.value, E(ErrorCode::Name)));
}

// Whole columns read as arrays are clipped to the used rows of their sheet.
TEST_F(FormulaTableTest, WholeColumnArraysAreClippedToTheUsedArea) {
  const Value v = engine.Evaluate(u"=E:E", ctx);
  ASSERT_TRUE(v.is_array());
  EXPECT_EQ(v.array().rows, 10);  // the sheet's last used row is A10
  EXPECT_EQ(v.array().cols, 1);
  const Value r = engine.Evaluate(u"=ROW(A:A)", ctx);
  ASSERT_TRUE(r.is_array());
  EXPECT_EQ(r.array().rows, 10);
  EXPECT_TRUE(SameValue(engine.Evaluate(u"=A1:XFD1048576", ctx), E(ErrorCode::Value)));  // too large
  EXPECT_TRUE(SameValue(engine.Evaluate(u"=SUM(A1:XFD1048576)", ctx), E(ErrorCode::NA)));  // D1: summed, not built
}

}  // namespace
}  // namespace qg::formula::testing
