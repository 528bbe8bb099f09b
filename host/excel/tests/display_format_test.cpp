// What a cell shows beyond its own formats: the number format of a met conditional format in
// Range.Text (Excel 2007 and later), and Range.DisplayFormat.Font (Excel 2010 and later) with
// the text colour of the number format's section and of met conditional formats, while Font
// keeps the cell's own.
#include "host/excel/internal/conditions.h"
#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using namespace testing;
using model::Color;
using model::ConditionalRule;
using model::DifferentialFormat;
using model::MakeRgb;
using model::StyleSpec;

ConditionalRule CellValue(int op, std::vector<std::u16string> formulas) {
  ConditionalRule r;
  r.type = excel::xlCellValue;
  r.op = op;
  r.formulas = std::move(formulas);
  return r;
}
ConditionalRule Expression(std::u16string formula, bool stop = false) {
  ConditionalRule r;
  r.type = excel::xlExpression;
  r.formulas = {std::move(formula)};
  r.stopIfTrue = stop;
  return r;
}
DifferentialFormat NumberFormatLook(std::u16string code) {
  DifferentialFormat d;
  d.numberFormat = std::move(code);
  return d;
}
uint32_t NumberStyle(WorkbookBuilder& b, std::u16string code) {
  StyleSpec s;
  s.numberFormat = std::move(code);
  return b.Style(s);
}
std::string TextOf(const ExcelHost& host, std::u16string_view address) {
  return Utf8(_bstr_t(RangeOf(host, address)->GetText()));
}
double DisplayColor(const ExcelHost& host, std::u16string_view address) {
  return double(_variant_t(RangeOf(host, address)->GetDisplayFormat()->GetFont()->GetColor()));
}
double OwnColor(const ExcelHost& host, std::u16string_view address) {
  return double(_variant_t(RangeOf(host, address)->GetFont()->GetColor()));
}

// The sheet of the texts below: A1:A6 under three rules of different priorities.
//   priority 1: value < 0 shows "0.00E+00";
//   priority 2: B of the row > 10 shows "0.0%" (relative to A1: A3 looks at B3);
//   priority 3: value between 0 and 1 shows "0.00".
WorkbookBuilder TextSheet() {
  WorkbookBuilder b;
  ConditionalRule negative = CellValue(excel::xlLess, {u"0"});
  negative.priority = 1;
  ConditionalRule byB = Expression(u"=B1>10");
  byB.priority = 2;
  ConditionalRule fraction = CellValue(excel::xlBetween, {u"=0", u"1"});
  fraction.priority = 3;
  b.Sheet(u"S")
      .Value("A1", 0.1)
      .Value("A2", -2000.0)
      .Value("A3", 0.25)
      .Value("B3", 20.0)
      .Value("A4", 5.0)
      .Value("A5", u"text")
      .Value("A6", 0.5)
      .Condition("A1:A6", negative, NumberFormatLook(u"0.00E+00"))
      .Condition("A1:A6", byB, NumberFormatLook(u"0.0%"))
      .Condition("A1:A6", fraction, NumberFormatLook(u"0.00"));
  return b;
}

TEST(ConditionNumberFormats, AMetRuleShowsTheValueThroughItsFormat) {
  WorkbookBuilder b = TextSheet();
  ExcelHost host(b.Build());
  const struct {
    const char16_t* cell;
    const char* text;
  } rows[] = {
      {u"A1", "0.10"},       // between 0 and 1
      {u"A2", "-2.00E+03"},  // less than 0
      {u"A3", "25.0%"},      // B3 > 10 comes before the between rule
      {u"A4", "5"},          // no rule met: General
      {u"A5", "text"},       // text is no number and meets none
      {u"A6", "0.50"},
  };
  for (const auto& r : rows) EXPECT_EQ(TextOf(host, r.cell), r.text) << Utf8(r.cell);
  // The same over a fixed model, whose texts are worked out ahead.
  host.SetModelFixed(true);
  for (const auto& r : rows) EXPECT_EQ(TextOf(host, r.cell), r.text) << Utf8(r.cell) << " (fixed)";
  host.SetModelFixed(false);
  // Value and the cell's own number format stay as they are.
  EXPECT_EQ(double(_variant_t(RangeOf(host, u"A1")->GetValue())), 0.1);
}

TEST(ConditionNumberFormats, StopIfTrueAndVersionsBeforeExcel2007) {
  WorkbookBuilder b;
  ConditionalRule stop = Expression(u"=A1>100", true);
  stop.priority = 1;
  ConditionalRule big = CellValue(excel::xlGreater, {u"10"});
  big.priority = 2;
  b.Sheet(u"S")
      .Value("A1", 1234.0)
      .Value("A2", 50.0)
      .Style("A1:A2", NumberStyle(b, u"0.0"))
      .Condition("A1:A2", stop)
      .Condition("A1:A2", big, NumberFormatLook(u"#,##0 \"big\""));
  ExcelHost host(b.Build());
  EXPECT_EQ(TextOf(host, u"A1"), "1234.0");  // the met rule before it stops the look-up
  EXPECT_EQ(TextOf(host, u"A2"), "50 big");
  host.SetVersion(u"11.0");
  EXPECT_EQ(TextOf(host, u"A2"), "50.0");  // Excel 2003 knows no number formats in conditions
}

TEST(ConditionNumberFormats, RulesOverTheWholeRangeShowTheirFormat) {
  // Excel's sample of a top-2 rule with the number format "Super! "00: the two best grades of
  // F3:F11 show "Super! 90" and "Super! 87", in dark red. Above average and duplicates the same
  // way, over their own ranges.
  WorkbookBuilder b;
  ConditionalRule top;
  top.type = excel::xlTop10;
  top.rank = 2;
  DifferentialFormat super = NumberFormatLook(u"\"Super!  \"00");
  super.font.color = Color::FromRgb(MakeRgb(0xC0, 0, 0));
  ConditionalRule above;
  above.type = excel::xlAboveAverageCondition;
  ConditionalRule dupes;
  dupes.type = excel::xlUniqueValues;
  dupes.dupeUnique = excel::xlDuplicate;
  const double grades[] = {90, 72, 84, 83, 75, 66, 79, 87, 79};
  model::SheetBuilder sheet = b.Sheet(u"S");
  for (int i = 0; i < 9; ++i) sheet.Value("F" + std::to_string(i + 3), grades[i]).Value("G" + std::to_string(i + 3), grades[i]);
  sheet.ColumnWidth(6, 8, 90).Value("H1", u"Pear").Value("H2", u"pear").Value("H3", u"fig")
      .Condition("F3:F11", top, super)
      .Condition("G3:G11", above, NumberFormatLook(u"0.0"))
      .Condition("H1:H3", dupes, NumberFormatLook(u"\"two \"@"));
  ExcelHost host(b.Build());
  const struct {
    const char16_t* cell;
    const char* text;
  } rows[] = {{u"F3", "Super!  90"}, {u"F10", "Super!  87"}, {u"F5", "84"}, {u"F9", "79"},
              // The average of G3:G11 is 79.4: 83 is above it, 79 is not.
              {u"G6", "83.0"}, {u"G9", "79"}, {u"G3", "90.0"},
              // Duplicates compare texts without case.
              {u"H1", "two Pear"}, {u"H2", "two pear"}, {u"H3", "fig"}};
  for (bool fixed : {false, true}) {
    host.SetModelFixed(fixed);
    for (const auto& r : rows) EXPECT_EQ(TextOf(host, r.cell), r.text) << Utf8(r.cell) << (fixed ? " (fixed)" : "");
    EXPECT_EQ(DisplayColor(host, u"F3"), double(MakeRgb(0xC0, 0, 0)));
    EXPECT_EQ(DisplayColor(host, u"F5"), OwnColor(host, u"F5"));
  }
  host.SetModelFixed(false);
}

TEST(DisplayFormat, TheSectionColourShowsWhileFontKeepsTheCellsOwn) {
  WorkbookBuilder b;
  StyleSpec blueText;
  blueText.numberFormat = u"0;[Red]-0";
  blueText.font.color = Color::FromRgb(MakeRgb(0, 0, 255));
  ConditionalRule green = CellValue(excel::xlGreater, {u"100"});
  DifferentialFormat greenLook;
  greenLook.font.color = Color::FromRgb(MakeRgb(0, 176, 80));
  greenLook.font.bold = true;
  b.Sheet(u"S")
      .Value("A1", -5.0)
      .Value("A2", 5.0)
      .Value("A3", 500.0)
      .Value("A4", -500.0)
      .Value("A5", 7.0)
      .Value("A6", u"note")
      .Style("A1:A4", b.Style(blueText))
      .Style("A5", NumberStyle(b, u"[Color10]0"))
      .Style("A6", NumberStyle(b, u"0;0;0;[Blue]@"))
      .Condition("A1:A4", green, greenLook);
  ExcelHost host(b.Build());
  const double red = MakeRgb(255, 0, 0), blue = MakeRgb(0, 0, 255);
  EXPECT_EQ(DisplayColor(host, u"A1"), red);   // [Red] of the negative section
  EXPECT_EQ(OwnColor(host, u"A1"), blue);      // Font.Color: the cell's own colour
  EXPECT_EQ(DisplayColor(host, u"A2"), blue);  // the positive section has no colour
  EXPECT_EQ(DisplayColor(host, u"A3"), double(MakeRgb(0, 176, 80)));  // a met condition's colour
  EXPECT_EQ(DisplayColor(host, u"A4"), red);   // not met: the section's colour
  EXPECT_EQ(DisplayColor(host, u"A5"), double(MakeRgb(0, 128, 0)));   // palette colour 10
  EXPECT_EQ(DisplayColor(host, u"A6"), blue);  // the text section's
  EXPECT_EQ(double(_variant_t(RangeOf(host, u"A1")->GetDisplayFormat()->GetFont()->GetColorIndex())), 3.0);
  // Other properties: a met condition's, else the cell's.
  EXPECT_TRUE(bool(_variant_t(RangeOf(host, u"A3")->GetDisplayFormat()->GetFont()->GetBold())));
  EXPECT_FALSE(bool(_variant_t(RangeOf(host, u"A1")->GetDisplayFormat()->GetFont()->GetBold())));
  EXPECT_EQ(double(_variant_t(RangeOf(host, u"A1")->GetDisplayFormat()->GetFont()->GetSize())), 11.0);
  // Over two cells that show different colours: no single value.
  EXPECT_EQ(_variant_t(RangeOf(host, u"A1:A2")->GetDisplayFormat()->GetFont()->GetColor()).vt, VT_NULL);
  EXPECT_EQ(host.CallCount(u"Range.DisplayFormat"), 11u);
  host.SetVersion(u"12.0");
  EXPECT_EQ(ErrorOf([&] { RangeOf(host, u"A1")->GetDisplayFormat(); }), DISP_E_MEMBERNOTFOUND);
}

TEST(DisplayFormat, ColourNumbersFollowTheWorkbooksPalette) {
  WorkbookBuilder b;
  b.Sheet(u"S").Value("A1", -1.0).Style("A1", NumberStyle(b, u"0;[Red]0"));
  auto wb = b.Build();
  wb->palette[2] = MakeRgb(200, 10, 10);  // index 3, the red of [Red]
  wb->customPalette = true;
  ExcelHost host(std::move(wb));
  EXPECT_EQ(DisplayColor(host, u"A1"), double(MakeRgb(200, 10, 10)));
}

TEST(ConditionFormulas, RelativeReferencesMoveToTheCell) {
  const struct {
    const char16_t* formula;
    int rows, columns;
    const char16_t* moved;
  } rows[] = {
      {u"=A1>$B1", 1, 2, u"=C2>$B2"},
      {u"=$A$1+A$1+$A1", 3, 3, u"=$A$1+D$1+$A4"},
      {u"=SUM(a1:b2)", 1, 1, u"=SUM(B2:C3)"},
      {u"=LOG10(A1)", 1, 0, u"=LOG10(A2)"},                   // a function name stays
      {u"=\"A1\"&A1", 1, 0, u"=\"A1\"&A2"},                     // a text constant stays
      {u"='B 2'!C3+Sheet2!D4", 1, 1, u"='B 2'!D4+Sheet2!E5"},
      {u"=COUNTIF(A:A,A1)>1", 2, 1, u"=COUNTIF(B:B,B3)>1"},
      {u"=SUM(1:1)", 4, 0, u"=SUM(5:5)"},
      {u"=A1>1.5E+3", 0, 1, u"=B1>1.5E+3"},
      {u"=A1", -1, 0, u"=#REF!"},
      {u"=XFD1", 0, 1, u"=#REF!"},
      {u"=TRUE", 5, 5, u"=TRUE"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Utf8(MoveRelativeReferences(r.formula, r.rows, r.columns)), Utf8(r.moved)) << Utf8(r.formula);
}

}  // namespace
}  // namespace qg::host
