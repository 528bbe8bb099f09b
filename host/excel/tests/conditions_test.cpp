// FormatConditions and FormatCondition: order, kinds, formulas, AppliesTo, and the formats a
// condition sets (VT_NULL for the rest).
#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using namespace testing;
using model::Color;
using model::ConditionalRule;
using model::DifferentialFormat;
using model::MakeRgb;

ConditionalRule CellValue(int op, std::vector<std::u16string> formulas, int priority = 0) {
  ConditionalRule r;
  r.type = excel::xlCellValue;
  r.op = op;
  r.formulas = std::move(formulas);
  r.priority = priority;
  return r;
}

TEST(FormatConditions, InPriorityOrderOnlyThoseThatApply) {
  WorkbookBuilder b;
  DifferentialFormat red, blue;
  red.fill.color = Color::FromRgb(MakeRgb(255, 0, 0));
  blue.fill.color = Color::FromRgb(MakeRgb(0, 0, 255));
  blue.font.bold = true;
  ConditionalRule expr;
  expr.type = excel::xlExpression;
  expr.formulas = {u"=MOD(ROW(),2)=0"};
  expr.priority = 3;
  expr.stopIfTrue = true;
  ConditionalRule scale;
  scale.type = excel::xlColorScale;
  scale.priority = 4;
  b.Sheet(u"S")
      .Condition("C5:C9", CellValue(excel::xlBetween, {u"5", u"=10"}, 2), blue)
      .Condition("C5:C9 E1", CellValue(excel::xlGreater, {u"=B5"}, 1), red)
      .Condition("A1:Z100", expr)
      .Condition("C7", scale)
      .Condition("D1", CellValue(excel::xlLess, {u"0"}, 5));
  ExcelHost host(b.Build());
  auto fcs = RangeOf(host, u"C7")->GetFormatConditions();
  ASSERT_EQ(fcs->GetCount(), 4);
  auto c1 = fcs->GetItem(_variant_t(1L));
  EXPECT_EQ(c1->GetType(), excel::xlCellValue);
  EXPECT_EQ(c1->GetOperator(), excel::xlGreater);
  EXPECT_EQ(Utf8(c1->GetFormula1()), "=B5");
  EXPECT_EQ(ErrorOf([&] { c1->GetFormula2(); }), kXlError);
  EXPECT_EQ(Utf8(c1->GetAppliesTo()->GetAddress()), "$C$5:$C$9,$E$1");
  EXPECT_EQ(c1->GetAppliesTo()->GetAreas()->GetCount(), 2);
  EXPECT_EQ(c1->GetStopIfTrue(), VARIANT_FALSE);

  auto c2 = fcs->GetItem(_variant_t(2L));
  EXPECT_EQ(c2->GetOperator(), excel::xlBetween);
  EXPECT_EQ(Utf8(c2->GetFormula1()), "=5");  // with its "=" as Excel gives it
  EXPECT_EQ(Utf8(c2->GetFormula2()), "=10");

  auto c3 = fcs->GetItem(_variant_t(3L));
  EXPECT_EQ(c3->GetType(), excel::xlExpression);
  EXPECT_EQ(ErrorOf([&] { c3->GetOperator(); }), kXlError);
  EXPECT_EQ(Utf8(c3->GetFormula1()), "=MOD(ROW(),2)=0");
  EXPECT_EQ(c3->GetStopIfTrue(), VARIANT_TRUE);

  auto c4 = fcs->GetItem(_variant_t(4L));
  EXPECT_EQ(c4->GetType(), excel::xlColorScale);
  EXPECT_EQ(ErrorOf([&] { c4->GetFormula1(); }), kXlError);
  EXPECT_EQ(ErrorOf([&] { fcs->GetItem(_variant_t(5L)); }), kXlError);

  EXPECT_EQ(RangeOf(host, u"B2")->GetFormatConditions()->GetCount(), 1);  // only the expression
  EXPECT_EQ(RangeOf(host, u"AA1")->GetFormatConditions()->GetCount(), 0);
}

TEST(FormatConditions, FormatsReportOnlyWhatTheConditionSets) {
  WorkbookBuilder b;
  DifferentialFormat look;
  look.font.color = Color::FromRgb(MakeRgb(0, 128, 0));
  look.border.top = model::BorderLine{model::BorderStyle::Thick, Color::FromRgb(MakeRgb(255, 0, 0))};
  look.border.left = model::BorderLine{model::BorderStyle::None, {}};
  DifferentialFormat fill;
  fill.fill.color = Color::FromRgb(MakeRgb(255, 255, 0));
  fill.fill.patternColor = Color::FromRgb(MakeRgb(0, 0, 255));
  b.Sheet(u"S").Condition("A1", CellValue(excel::xlEqual, {u"1"}), look)
      .Condition("A1", CellValue(excel::xlEqual, {u"2"}), fill)
      .Condition("A1", CellValue(excel::xlEqual, {u"3"}));
  ExcelHost host(b.Build());
  auto fcs = RangeOf(host, u"A1")->GetFormatConditions();
  auto c1 = fcs->GetItem(_variant_t(1L));
  auto font = c1->GetFont();
  EXPECT_EQ(font->GetColor().vt, VT_R8);
  EXPECT_EQ(double(font->GetColor()), double(MakeRgb(0, 128, 0)));
  for (auto v : {font->GetBold(), font->GetItalic(), font->GetUnderline(), font->GetStrikethrough(), font->GetSize(),
                 font->GetName(), font->GetSuperscript(), font->GetSubscript()})
    EXPECT_EQ(v.vt, VT_NULL);
  auto in = c1->GetInterior();
  EXPECT_EQ(in->GetColorIndex().vt, VT_NULL);
  EXPECT_EQ(in->GetColor().vt, VT_NULL);
  EXPECT_EQ(in->GetPattern().vt, VT_NULL);
  EXPECT_EQ(in->GetPatternColorIndex().vt, VT_NULL);
  auto borders = c1->GetBorders();
  auto top = borders->GetItem(excel::xlTop);
  EXPECT_EQ(long(top->GetLineStyle()), excel::xlContinuous);
  EXPECT_EQ(long(top->GetWeight()), excel::xlThick);
  EXPECT_EQ(double(top->GetColor()), 255.0);
  EXPECT_EQ(long(borders->GetItem(excel::xlLeft)->GetLineStyle()), excel::xlLineStyleNone);
  EXPECT_EQ(borders->GetItem(excel::xlBottom)->GetLineStyle().vt, VT_NULL);
  EXPECT_EQ(borders->GetItem(excel::xlRight)->GetWeight().vt, VT_NULL);
  EXPECT_EQ(ErrorOf([&] { borders->GetItem(excel::xlDiagonalUp); }), kXlError);

  auto in2 = fcs->GetItem(_variant_t(2L))->GetInterior();
  EXPECT_EQ(long(in2->GetColorIndex()), 6);
  EXPECT_EQ(double(in2->GetColor()), double(MakeRgb(255, 255, 0)));
  EXPECT_EQ(long(in2->GetPattern()), excel::xlPatternSolid);
  EXPECT_EQ(long(in2->GetPatternColorIndex()), 5);

  auto c3 = fcs->GetItem(_variant_t(3L));  // sets nothing at all
  EXPECT_EQ(c3->GetFont()->GetColor().vt, VT_NULL);
  EXPECT_EQ(c3->GetInterior()->GetColorIndex().vt, VT_NULL);
  EXPECT_EQ(c3->GetBorders()->GetItem(excel::xlTop)->GetLineStyle().vt, VT_NULL);
}

TEST(FormatConditions, AppliesToAndStopIfTrueNeedExcel2007) {
  WorkbookBuilder b;
  b.Sheet(u"S").Condition("A1:A3", CellValue(excel::xlEqual, {u"1"}));
  ExcelHost host(b.Build());
  host.SetVersion(u"11.0");
  auto c = RangeOf(host, u"A2")->GetFormatConditions()->GetItem(_variant_t(1L));
  EXPECT_EQ(ErrorOf([&] { c->GetAppliesTo(); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(ErrorOf([&] { c->GetStopIfTrue(); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(c->GetOperator(), excel::xlEqual);
}

}  // namespace
}  // namespace qg::host
