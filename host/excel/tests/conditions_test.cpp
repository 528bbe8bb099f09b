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
  auto c1 = CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(1L)));
  EXPECT_EQ(c1->GetType(), excel::xlCellValue);
  EXPECT_EQ(c1->GetOperator(), excel::xlGreater);
  EXPECT_EQ(Utf8(c1->GetFormula1()), "=B5");
  EXPECT_EQ(ErrorOf([&] { c1->GetFormula2(); }), kXlError);
  EXPECT_EQ(Utf8(c1->GetAppliesTo()->GetAddress()), "$C$5:$C$9,$E$1");
  EXPECT_EQ(c1->GetAppliesTo()->GetAreas()->GetCount(), 2);
  EXPECT_EQ(c1->GetStopIfTrue(), VARIANT_FALSE);

  auto c2 = CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(2L)));
  EXPECT_EQ(c2->GetOperator(), excel::xlBetween);
  EXPECT_EQ(Utf8(c2->GetFormula1()), "=5");  // with its "=" as Excel gives it
  EXPECT_EQ(Utf8(c2->GetFormula2()), "=10");

  auto c3 = CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(3L)));
  EXPECT_EQ(c3->GetType(), excel::xlExpression);
  EXPECT_EQ(ErrorOf([&] { c3->GetOperator(); }), kXlError);
  EXPECT_EQ(Utf8(c3->GetFormula1()), "=MOD(ROW(),2)=0");
  EXPECT_EQ(c3->GetStopIfTrue(), VARIANT_TRUE);

  // A colour scale is a ColorScale object, no FormatCondition.
  CComPtr<IDispatch> item4 = fcs->GetItem(_variant_t(4L));
  EXPECT_FALSE(CComPtr<excel::FormatCondition>(item4));
  CComPtr<excel::ColorScale> c4(item4);
  ASSERT_TRUE(c4);
  EXPECT_EQ(c4->GetType(), excel::xlColorScale);
  EXPECT_EQ(c4->GetPriority(), 4);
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
  auto c1 = CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(1L)));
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

  auto in2 = CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(2L)))->GetInterior();
  EXPECT_EQ(long(in2->GetColorIndex()), 6);
  EXPECT_EQ(double(in2->GetColor()), double(MakeRgb(255, 255, 0)));
  EXPECT_EQ(long(in2->GetPattern()), excel::xlPatternSolid);
  EXPECT_EQ(long(in2->GetPatternColorIndex()), 5);

  auto c3 = CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(3L)));  // sets nothing at all
  EXPECT_EQ(c3->GetFont()->GetColor().vt, VT_NULL);
  EXPECT_EQ(c3->GetInterior()->GetColorIndex().vt, VT_NULL);
  EXPECT_EQ(c3->GetBorders()->GetItem(excel::xlTop)->GetLineStyle().vt, VT_NULL);
}

TEST(FormatConditions, AppliesToAndStopIfTrueNeedExcel2007) {
  WorkbookBuilder b;
  b.Sheet(u"S").Condition("A1:A3", CellValue(excel::xlEqual, {u"1"}));
  ExcelHost host(b.Build());
  host.SetVersion(u"11.0");
  CComPtr<excel::FormatCondition> c(RangeOf(host, u"A2")->GetFormatConditions()->GetItem(_variant_t(1L)));
  EXPECT_EQ(ErrorOf([&] { c->GetAppliesTo(); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(ErrorOf([&] { c->GetStopIfTrue(); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(c->GetOperator(), excel::xlEqual);
}

}  // namespace
}  // namespace qg::host

namespace qg::host {
namespace {

using namespace testing;
using model::CfValue;
using model::ConditionalRule;

TEST(FormatConditions, EachKindIsItsOwnObjectWithExcelsMembers) {
  ConditionalRule top;
  top.type = excel::xlTop10;
  top.rank = 20;
  top.percent = true;
  top.bottom = true;
  top.priority = 1;
  top.stopIfTrue = true;
  ConditionalRule below;
  below.type = excel::xlAboveAverageCondition;
  below.aboveAverage = false;
  below.stdDev = 2;
  below.priority = 2;
  ConditionalRule equalAbove;
  equalAbove.type = excel::xlAboveAverageCondition;
  equalAbove.equalAverage = true;
  equalAbove.priority = 3;
  ConditionalRule dupes;
  dupes.type = excel::xlUniqueValues;
  dupes.dupeUnique = excel::xlDuplicate;
  dupes.priority = 4;
  ConditionalRule period;
  period.type = excel::xlTimePeriod;
  period.timePeriod = excel::xlLastWeek;
  period.formulas = {u"=floor(a1,1)=today()-7"};
  period.priority = 5;
  ConditionalRule text;
  text.type = excel::xlTextString;
  text.textOperator = excel::xlBeginsWith;
  text.text = u"ab";
  text.formulas = {u"=LEFT(A1,2)=\"ab\""};
  text.priority = 6;
  model::DifferentialFormat red;
  red.fill.color = model::Color::FromRgb(model::MakeRgb(255, 0, 0));
  WorkbookBuilder b;
  b.Sheet(u"S")
      .Condition("A1:A9", top, red)
      .Condition("A1:A9", below)
      .Condition("A1:A9", equalAbove)
      .Condition("A1:A9", dupes)
      .Condition("A1:A9", period)
      .Condition("A1:A9", text);
  ExcelHost host(b.Build());
  auto fcs = RangeOf(host, u"A2")->GetFormatConditions();
  ASSERT_EQ(fcs->GetCount(), 6);

  CComPtr<excel::Top10> t(fcs->GetItem(_variant_t(1L)));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetType(), excel::xlTop10);
  EXPECT_EQ(t->GetRank(), 20);
  EXPECT_EQ(t->GetPercent(), VARIANT_TRUE);
  EXPECT_EQ(t->GetTopBottom(), excel::xlTop10Bottom);
  EXPECT_EQ(t->GetStopIfTrue(), VARIANT_TRUE);
  EXPECT_EQ(t->GetPriority(), 1);
  EXPECT_EQ(Utf8(t->GetAppliesTo()->GetAddress()), "$A$1:$A$9");
  EXPECT_EQ(long(t->GetInterior()->GetColor()), long(model::MakeRgb(255, 0, 0)));
  EXPECT_EQ(t->GetFont()->GetBold().vt, VT_NULL);
  EXPECT_FALSE(CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(1L))));

  CComPtr<excel::AboveAverage> a(fcs->GetItem(_variant_t(2L)));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetType(), excel::xlAboveAverageCondition);
  EXPECT_EQ(a->GetAboveBelow(), excel::xlBelowStdDev);
  EXPECT_EQ(a->GetNumStdDev(), 2);
  CComPtr<excel::AboveAverage> e(fcs->GetItem(_variant_t(3L)));
  EXPECT_EQ(e->GetAboveBelow(), excel::xlEqualAboveAverage);

  CComPtr<excel::UniqueValues> u(fcs->GetItem(_variant_t(4L)));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->GetType(), excel::xlUniqueValues);
  EXPECT_EQ(u->GetDupeUnique(), excel::xlDuplicate);

  CComPtr<excel::FormatCondition> p(fcs->GetItem(_variant_t(5L)));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetType(), excel::xlTimePeriod);
  EXPECT_EQ(p->GetDateOperator(), excel::xlLastWeek);
  EXPECT_EQ(Utf8(p->GetFormula1()), "=FLOOR(A1,1)=TODAY()-7");
  EXPECT_EQ(ErrorOf([&] { p->GetTextOperator(); }), kXlError);
  CComPtr<excel::FormatCondition> x(fcs->GetItem(_variant_t(6L)));
  EXPECT_EQ(x->GetTextOperator(), excel::xlBeginsWith);
  EXPECT_EQ(Utf8(x->GetText()), "ab");
  EXPECT_EQ(ErrorOf([&] { x->GetDateOperator(); }), kXlError);
  EXPECT_EQ(host.CallCount(u"Top10.Rank"), 1u);
}

TEST(FormatConditions, AColourScaleHasItsCriteria) {
  ConditionalRule scale;
  scale.type = excel::xlColorScale;
  scale.thresholds = {CfValue{"min", u"", true}, CfValue{"percentile", u"50", true},
                      CfValue{"formula", u"$b$1*2", true}};
  scale.colors = {model::MakeRgb(0xF8, 0x69, 0x6B), model::MakeRgb(0xFF, 0xEB, 0x84), model::MakeRgb(0x63, 0xBE, 0x7B)};
  ConditionalRule two;
  two.type = excel::xlColorScale;
  two.thresholds = {CfValue{"num", u"-1.5", true}, CfValue{"percent", u"80", true}};
  two.colors = {model::MakeRgb(0, 0, 0), model::MakeRgb(255, 255, 255)};
  two.priority = 2;
  WorkbookBuilder b;
  b.Sheet(u"S").Condition("C1:C5", scale).Condition("C1:C5", two);
  ExcelHost host(b.Build());
  auto fcs = RangeOf(host, u"C3")->GetFormatConditions();
  CComPtr<excel::ColorScale> s(fcs->GetItem(_variant_t(1L)));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetStopIfTrue(), VARIANT_FALSE);
  auto criteria = s->GetColorScaleCriteria();
  ASSERT_EQ(criteria->GetCount(), 3);
  auto lowest = criteria->GetItem(_variant_t(1L));
  EXPECT_EQ(lowest->GetIndex(), 1);
  EXPECT_EQ(lowest->GetType(), excel::xlConditionValueLowestValue);
  EXPECT_EQ(lowest->GetValue().vt, VT_EMPTY);
  EXPECT_EQ(long(lowest->GetFormatColor()->GetColor()), long(model::MakeRgb(0xF8, 0x69, 0x6B)));
  auto middle = criteria->GetItem(_variant_t(2L));
  EXPECT_EQ(middle->GetType(), excel::xlConditionValuePercentile);
  EXPECT_EQ(double(middle->GetValue()), 50.0);
  auto formula = criteria->GetItem(_variant_t(3L));
  EXPECT_EQ(formula->GetType(), excel::xlConditionValueFormula);
  EXPECT_EQ(Utf8(_bstr_t(formula->GetValue())), "=$B$1*2");
  EXPECT_EQ(ErrorOf([&] { criteria->GetItem(_variant_t(4L)); }), kXlError);

  auto criteria2 = CComPtr<excel::ColorScale>(fcs->GetItem(_variant_t(2L)))->GetColorScaleCriteria();
  ASSERT_EQ(criteria2->GetCount(), 2);
  EXPECT_EQ(criteria2->GetItem(_variant_t(1L))->GetType(), excel::xlConditionValueNumber);
  EXPECT_EQ(double(criteria2->GetItem(_variant_t(1L))->GetValue()), -1.5);
  EXPECT_EQ(criteria2->GetItem(_variant_t(2L))->GetType(), excel::xlConditionValuePercent);
  EXPECT_EQ(double(criteria2->GetItem(_variant_t(2L))->GetValue()), 80.0);
}

TEST(FormatConditions, DataBarsAndIconSetsAnswerTheCommonMembers) {
  ConditionalRule bar;
  bar.type = excel::xlDatabar;
  ConditionalRule icons;
  icons.type = excel::xlIconSets;
  icons.priority = 2;
  WorkbookBuilder b;
  b.Sheet(u"S").Condition("A1", bar).Condition("A1", icons);
  ExcelHost host(b.Build());
  auto fcs = RangeOf(host, u"A1")->GetFormatConditions();
  CComPtr<excel::Databar> d(fcs->GetItem(_variant_t(1L)));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetType(), excel::xlDatabar);
  CComPtr<excel::IconSetCondition> i(fcs->GetItem(_variant_t(2L)));
  ASSERT_TRUE(i);
  EXPECT_EQ(i->GetType(), excel::xlIconSets);
  EXPECT_EQ(i->GetPriority(), 2);
}

}  // namespace
}  // namespace qg::host
