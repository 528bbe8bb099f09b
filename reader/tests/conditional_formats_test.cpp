// ApplyConditionalFormats against the Excel stand-in: which conditions hold, what they change,
// their order, StopIfTrue, the rewritten formulas and the errors that pass or are dropped.
#include <gtest/gtest.h>

#include <stdexcept>

#include <chrono>
#include <ctime>
#include <map>

#include "host/excel/hooks.h"
#include "platform/mfc/scripted_driver.h"
#include "reader/cell_readers.h"
#include "reader/tests/reader_host.h"
#include "platform/mfc/resources.h"
#include "res/res.h"

namespace qg::reader_test {
namespace {

using host::EvalValue;
using model::BorderLine;
using model::BorderStyle;
using model::Color;
using model::ConditionalRule;
using model::DifferentialFormat;

// Evaluates as the stand-in does by default, remembering every expression; a test may fix the
// result of an expression.
class RecordingEvaluator : public host::FormulaEvaluator {
 public:
  EvalValue Evaluate(const host::EvalContext& context, std::u16string_view expression) override {
    expressions.emplace_back(expression);
    if (auto it = fixed.find(std::u16string(expression)); it != fixed.end()) return it->second;
    return inner->Evaluate(context, expression);
  }
  std::shared_ptr<host::FormulaEvaluator> inner = host::MakeDefaultEvaluator();
  std::vector<std::u16string> expressions;
  std::map<std::u16string, EvalValue> fixed;
};

ConditionalRule CellValue(LONG op, std::u16string f1, std::u16string f2 = {}) {
  ConditionalRule r;
  r.type = excel::xlCellValue;
  r.op = op;
  r.formulas.push_back(std::move(f1));
  if (!f2.empty()) r.formulas.push_back(std::move(f2));
  return r;
}

ConditionalRule Expression(std::u16string formula, LONG type = excel::xlExpression) {
  ConditionalRule r;
  r.type = type;
  r.formulas.push_back(std::move(formula));
  return r;
}

DifferentialFormat FillLook(model::Rgb rgb) {
  DifferentialFormat d;
  d.fill.color = Color::FromRgb(rgb);
  return d;
}

constexpr model::Rgb kRed = 0x0000FF;
constexpr model::Rgb kBlue = 0xFF0000;
constexpr model::Rgb kGreen = 0x00FF00;

class Conditions : public ::testing::Test {
 protected:
  CModuleStateGuard m_module{QuillgridResources()};  // the messages are the add-in's strings
  // Opens the book and applies the conditions of the cell to a record that already holds the
  // cell's own formats (a plain white fill, a recognisable font colour).
  CellRecord Apply(std::u16string_view address, LONG version = 16) {
    if (!book) Open(version);
    CComPtr<excel::Range> cell = book->Cell(address);
    CellRecord r = FreshRecord();
    const std::u16string a = cell->GetAddress(_variant_t(true), _variant_t(true), excel::xlA1).str();
    std::copy(a.begin(), a.end(), r.szAddress);
    r.nFillColorIndex = excel::xlNone;
    r.crFillColor = 0xFFFFFF;
    r.crFontColor = 0x0A0B0C;
    ApplyConditionalFormats(version, book->app(), r, cell, book->book(), book->sheet());
    return r;
  }
  void Open(LONG version = 16) {
    book = std::make_unique<OpenBook>(b, version);
    book->host().SetEvaluator(evaluator);
  }
  model::SheetBuilder Sheet() { return b.Sheet(u"Sheet1"); }

  WorkbookBuilder b;
  std::unique_ptr<OpenBook> book;
  std::shared_ptr<RecordingEvaluator> evaluator = std::make_shared<RecordingEvaluator>();
  CScriptedUiDriver ui;
  CUiDriverGuard installed{ui};
};

TEST_F(Conditions, ABetweenConditionIsInclusiveAndTakesItsBoundsInEitherOrder) {
  Sheet().Value("C5", 7.0).Value("C6", 5.0).Value("C7", 11.0).Value("D5", 7.0)
      .Condition("C5:C7", CellValue(excel::xlBetween, u"=5", u"=10"), FillLook(kRed))
      .Condition("D5", CellValue(excel::xlBetween, u"=10", u"=5"), FillLook(kRed));
  const CellRecord met = Apply(u"C5");
  EXPECT_EQ(evaluator->expressions,
            std::vector<std::u16string>{u"OR(AND(5<=$C$5, $C$5<=10), AND(10<=$C$5, $C$5<=5))"});
  EXPECT_EQ(met.crFillColor, kRed);
  EXPECT_EQ(met.nFillColorIndex, 3);
  EXPECT_EQ(met.nPattern, excel::xlPatternSolid);
  EXPECT_EQ(Apply(u"C6").crFillColor, kRed);     // the bound itself
  EXPECT_EQ(Apply(u"C7").crFillColor, 0xFFFFFFu);
  // Excel meets "between 10 and 5" for 7 as it meets "between 5 and 10".
  const CellRecord swapped = Apply(u"D5");
  EXPECT_EQ(swapped.crFillColor, kRed);
  EXPECT_EQ(swapped.nFillColorIndex, 3);
}

TEST_F(Conditions, EveryOperatorIsEvaluatedOnTheCell) {
  struct Case {
    LONG op;
    double value;
    bool met;
  };
  const Case cases[] = {
      {excel::xlNotBetween, 4, true},   {excel::xlNotBetween, 5, false}, {excel::xlEqual, 5, true},
      {excel::xlEqual, 6, false},       {excel::xlNotEqual, 6, true},    {excel::xlGreater, 6, true},
      {excel::xlGreater, 5, false},     {excel::xlLess, 4, true},        {excel::xlGreaterEqual, 5, true},
      {excel::xlLessEqual, 6, false},
  };
  int row = 1;
  for (const Case& c : cases) {
    const std::string cell = "A" + std::to_string(row++);
    Sheet().Value(cell, c.value).Condition(cell, CellValue(c.op, u"= 5", u"==10"), FillLook(kGreen));
  }
  row = 1;
  for (const Case& c : cases) {
    const std::u16string cell = u"A" + Utf8ToUtf16(std::to_string(row++));
    EXPECT_EQ(Apply(cell).crFillColor == kGreen, c.met) << "operator " << c.op << " value " << c.value;
  }
}

TEST_F(Conditions, RelativeFormulasAreRewrittenForTheCell) {
  // Greater than =B5 on C5:C9: C7 compares with B7, which is below it, while B5 is above.
  Sheet().Value("B5", 100.0).Value("B7", 1.0).Value("C7", 5.0)
      .Condition("C5:C9", CellValue(excel::xlGreater, u"=B5"), FillLook(kRed));
  EXPECT_EQ(Apply(u"C7").crFillColor, kRed);
  EXPECT_EQ(evaluator->expressions, std::vector<std::u16string>{u"$C$7>$B$7"});
}

TEST_F(Conditions, Excel2003EvaluatesTheFormulasAsTheyStand) {
  Sheet().Value("B5", 100.0).Value("B7", 1.0).Value("C7", 5.0)
      .Condition("C5:C9", CellValue(excel::xlGreater, u"=B5"), FillLook(kRed));
  const CellRecord r = Apply(u"C7", 11);
  EXPECT_EQ(evaluator->expressions, std::vector<std::u16string>{u"$C$7>B5"});
  EXPECT_EQ(r.crFillColor, 0xFFFFFFu);
  EXPECT_EQ(book->host().CallCount(u"FormatCondition.AppliesTo"), 0u);
  EXPECT_EQ(book->host().CallCount(u"FormatCondition.StopIfTrue"), 0u);
}

TEST_F(Conditions, TheLowestIndexWinsFieldByField) {
  DifferentialFormat blueBold = FillLook(kBlue);
  blueBold.font.bold = true;
  Sheet().Value("A1", 1.0)
      .Condition("A1", Expression(u"=TRUE"), FillLook(kRed))
      .Condition("A1", Expression(u"=TRUE"), blueBold);
  const CellRecord r = Apply(u"A1");
  EXPECT_EQ(r.crFillColor, kRed);
  EXPECT_EQ(r.bBold, 1);
  EXPECT_EQ(r.crFontColor, 0x0A0B0Cu);  // no condition sets it
  EXPECT_EQ(evaluator->expressions.size(), 2u);
}

TEST_F(Conditions, StopIfTrueHidesTheConditionsAfterTheFirstMetOneOnExcel2007AndLater) {
  // Excel: a met rule with "Stop If True" keeps every rule of lower priority from applying; the
  // rules before it still apply, and the first met rule wins where two set the same field.
  DifferentialFormat blueItalic = FillLook(kBlue);
  blueItalic.font.italic = true;
  ConditionalRule first = Expression(u"=1<2");
  first.stopIfTrue = true;
  Sheet().Value("A1", 1.0).Condition("A1", first, FillLook(kRed)).Condition("A1", Expression(u"=2>1"), blueItalic);
  const CellRecord r = Apply(u"A1");
  EXPECT_EQ(r.crFillColor, kRed);
  EXPECT_EQ(r.bItalic, 0);  // the second rule is not applied
  EXPECT_EQ(evaluator->expressions, std::vector<std::u16string>{u"=1<2"});
}

TEST_F(Conditions, StopIfTrueChains) {
  // Rules 1..4 on one cell; rule 2 stops when met. Each row: which rules are met, the fill and
  // whether bold (set only by rule 3) is applied.
  struct Case {
    bool met[4];
    model::Rgb fill;
    bool bold;
  };
  const Case cases[] = {
      {{true, true, true, true}, kRed, false},      // 1 and 2 apply; 2 stops: 3 and 4 do not
      {{false, true, true, true}, kBlue, false},    // 2 applies and stops
      {{false, false, true, true}, kGreen, true},   // 2 not met: its stop does nothing
      {{true, false, true, false}, kRed, true},     // 1 and 3 apply, 1 wins the fill
      {{false, false, false, true}, 0x00FFFF, false},
      {{false, false, false, false}, 0xFFFFFF, false},
  };
  int row = 1;
  for (const Case& c : cases) {
    const std::string cell = "A" + std::to_string(row++);
    DifferentialFormat greenBold = FillLook(kGreen);
    greenBold.font.bold = true;
    ConditionalRule stopper = Expression(c.met[1] ? u"=TRUE" : u"=FALSE");
    stopper.stopIfTrue = true;
    Sheet().Value(cell, 1.0)
        .Condition(cell, Expression(c.met[0] ? u"=TRUE" : u"=FALSE"), FillLook(kRed))
        .Condition(cell, stopper, FillLook(kBlue))
        .Condition(cell, Expression(c.met[2] ? u"=TRUE" : u"=FALSE"), greenBold)
        .Condition(cell, Expression(c.met[3] ? u"=TRUE" : u"=FALSE"), FillLook(0x00FFFF));
  }
  row = 1;
  for (const Case& c : cases) {
    const std::u16string cell = u"A" + Utf8ToUtf16(std::to_string(row++));
    const CellRecord r = Apply(cell);
    EXPECT_EQ(r.crFillColor, c.fill) << Utf16ToUtf8(cell);
    EXPECT_EQ(r.bBold != 0, c.bold) << Utf16ToUtf8(cell);
  }
}

TEST_F(Conditions, StopIfTrueIsNotReadBeforeExcel2007) {
  ConditionalRule second = Expression(u"=2>1");
  second.stopIfTrue = true;
  Sheet().Value("A1", 1.0).Condition("A1", Expression(u"=1<2"), FillLook(kRed)).Condition("A1", second, FillLook(kBlue));
  EXPECT_EQ(Apply(u"A1", 11).crFillColor, kRed);
  EXPECT_EQ(evaluator->expressions.size(), 2u);
}

TEST_F(Conditions, StopIfTrueOfAConditionThatIsNotMetChangesNothing) {
  ConditionalRule second = Expression(u"=FALSE");
  second.stopIfTrue = true;
  Sheet().Value("A1", 1.0).Condition("A1", Expression(u"=TRUE"), FillLook(kRed)).Condition("A1", second, FillLook(kBlue));
  EXPECT_EQ(Apply(u"A1").crFillColor, kRed);
}

TEST_F(Conditions, ExpressionResultsDecide) {
  evaluator->fixed[u"=SMALL()"] = EvalValue::Number(0.0000001);
  evaluator->fixed[u"=TWO()"] = EvalValue::Number(2);
  evaluator->fixed[u"=ERR()"] = EvalValue::Error(model::CellError::Div0);
  evaluator->fixed[u"=TEXT()"] = EvalValue::Text(u"TRUE");
  EvalValue row;
  row.kind = EvalValue::Kind::Array;
  row.rows = 1;
  row.cols = 2;
  row.items = {EvalValue::Bool(true), EvalValue::Bool(false)};
  evaluator->fixed[u"=ROWTRUE()"] = row;
  EvalValue rowFalse = row;
  rowFalse.items = {EvalValue::Bool(false), EvalValue::Bool(true)};
  evaluator->fixed[u"=ROWFALSE()"] = rowFalse;
  struct Case {
    const char* cell;
    const char16_t* formula;
    bool met;
  };
  const Case cases[] = {
      {"A1", u"=SMALL()", false}, {"A2", u"=TWO()", true},      {"A3", u"=ERR()", false},
      {"A4", u"=TEXT()", false},  {"A5", u"=ROWTRUE()", true}, {"A6", u"=ROWFALSE()", false},
  };
  for (const Case& c : cases) Sheet().Value(c.cell, 1.0).Condition(c.cell, Expression(c.formula), FillLook(kRed));
  for (const Case& c : cases)
    EXPECT_EQ(Apply(Utf8ToUtf16(c.cell)).crFillColor == kRed, c.met) << Utf16ToUtf8(c.formula);
}

TEST_F(Conditions, TextAndBlankConditionsAreEvaluatedAsExpressions) {
  Sheet().Value("A1", u"apple").Value("A2", u"pear")
      .Condition("A1:A3", Expression(u"=NOT(ISERROR(SEARCH(\"app\",A1)))", excel::xlTextString), FillLook(kRed))
      .Condition("A1:A3", Expression(u"=ISBLANK(A1)", excel::xlBlanksCondition), FillLook(kBlue));
  EXPECT_EQ(Apply(u"A3").crFillColor, kBlue);
  EXPECT_EQ(evaluator->expressions.back(), u"=ISBLANK($A$3)");
  EXPECT_EQ(Apply(u"A2").crFillColor, 0xFFFFFFu);
}

TEST_F(Conditions, DataBarsIconSetsAndIncompleteScalesChangeNothing) {
  ConditionalRule scale;  // a colour scale without its points
  scale.type = excel::xlColorScale;
  ConditionalRule bar;
  bar.type = excel::xlDatabar;
  ConditionalRule icons;
  icons.type = excel::xlIconSets;
  Sheet().Value("A1", 1.0).Condition("A1", scale, FillLook(kRed)).Condition("A1", bar, FillLook(kRed))
      .Condition("A1", icons, FillLook(kRed));
  const CellRecord r = Apply(u"A1");
  EXPECT_EQ(r.crFillColor, 0xFFFFFFu);
  EXPECT_EQ(r.nFillColorIndex, excel::xlNone);
  EXPECT_TRUE(evaluator->expressions.empty());
}

TEST_F(Conditions, AConditionChangesOnlyWhatItReports) {
  DifferentialFormat look;
  look.font.color = Color::FromRgb(0x445566);
  look.border.top = BorderLine{BorderStyle::Thin, Color::FromRgb(0x010203)};
  Sheet().Value("A1", 1.0).Condition("A1", Expression(u"=TRUE"), look);
  CellRecord r = Apply(u"A1");
  EXPECT_EQ(r.crFontColor, 0x445566u);
  EXPECT_EQ(r.nFillColorIndex, excel::xlNone);
  EXPECT_EQ(r.crFillColor, 0xFFFFFFu);
  EXPECT_EQ(r.edgeTop.nLineStyle, excel::xlContinuous);
  EXPECT_EQ(r.edgeTop.crColor, 0x010203u);
  EXPECT_EQ(r.edgeTop.bFromCondition, 1);
  EXPECT_EQ(r.edgeBottom.nLineStyle, 0);
  EXPECT_EQ(r.edgeBottom.bFromCondition, 0);
  EXPECT_EQ(r.bBold, 0);
}

TEST_F(Conditions, ACellWithoutConditionsCostsTwoCalls) {
  Sheet().Value("A1", 1.0).Value("B1", 2.0).Condition("B1", Expression(u"=TRUE"), FillLook(kRed));
  Open();
  CComPtr<excel::Range> cell = book->Cell(u"A1");
  CellRecord r = FreshRecord();
  book->host().ResetCounts();
  ApplyConditionalFormats(16, book->app(), r, cell, book->book(), book->sheet());
  EXPECT_EQ(book->host().TotalCalls(), 2u);
  EXPECT_EQ(book->host().CallCount(u"Range.FormatConditions"), 1u);
  EXPECT_EQ(book->host().CallCount(u"FormatConditions.Count"), 1u);
  EXPECT_TRUE(evaluator->expressions.empty());
  EXPECT_EQ(r.nFillColorIndex, 0);
}

TEST_F(Conditions, TheCellIsActivatedOnceForItsExpressionConditions) {
  Sheet().Value("B2", 1.0).Value("C3", 1.0)
      .Condition("B2", Expression(u"=TRUE"), FillLook(kRed))
      .Condition("B2", Expression(u"=FALSE"), FillLook(kBlue))
      .Condition("B2", CellValue(excel::xlEqual, u"=1"), FillLook(kGreen));
  Apply(u"B2");
  ASSERT_EQ(book->host().Activations().size(), 1u);
  EXPECT_EQ(book->host().Activations()[0], (model::CellRef{2, 2}));
  // A cell with only cell-value conditions is not activated.
  Apply(u"C3");
  EXPECT_EQ(book->host().Activations().size(), 1u);
}

TEST_F(Conditions, ExcelRefusingCallsEndsTheImport) {
  Sheet().Value("A1", 1.0).Condition("A1", Expression(u"=TRUE"), FillLook(kRed));
  Open();
  book->host().FailOn(u"Worksheet.Evaluate", 1, VBA_E_IGNORE);
  try {
    Apply(u"A1");
    ADD_FAILURE() << "VBA_E_IGNORE was dropped";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), VBA_E_IGNORE);
  }
  // The same while the conditions are listed.
  book->host().FailOn(u"FormatConditions.Count", 1, VBA_E_IGNORE);
  EXPECT_THROW(Apply(u"A1"), _com_error);
  book->host().FailOn(u"FormatCondition.Type", 1, VBA_E_IGNORE);
  EXPECT_THROW(Apply(u"A1"), _com_error);
}

TEST_F(Conditions, OtherErrorsAreDropped) {
  Sheet().Value("A1", 1.0)
      .Condition("A1", Expression(u"=TRUE"), FillLook(kRed))
      .Condition("A1", Expression(u"=TRUE"), FillLook(kBlue));
  Open();
  // Condition 1 is evaluated first and fails: condition 2 still applies.
  book->host().FailOn(u"Worksheet.Evaluate", 1, E_FAIL);
  EXPECT_EQ(Apply(u"A1").crFillColor, kBlue);
  // Condition 2 fails: condition 1's fill stays.
  book->host().FailOn(u"Worksheet.Evaluate", 2, E_FAIL);
  EXPECT_EQ(Apply(u"A1").crFillColor, kRed);
  // Listing the conditions fails: the record keeps the cell's own formats.
  book->host().FailOn(u"Range.FormatConditions", 1, E_FAIL);
  EXPECT_EQ(Apply(u"A1").crFillColor, 0xFFFFFFu);
  // The interior of a met condition cannot be had: nothing more for this cell.
  book->host().FailOn(u"FormatCondition.Interior", 1, E_FAIL);
  EXPECT_EQ(Apply(u"A1").crFillColor, 0xFFFFFFu);
  // A fill error inside the fill reader is the fill reader's.
  book->host().FailOn(u"Interior.Color", 1, VBA_E_IGNORE);
  EXPECT_EQ(Apply(u"A1").crFillColor, kRed);
  EXPECT_EQ(book->host().InjectedFaults(), 5u);
}

TEST_F(Conditions, ReferencesThatLandOffTheSheetBecomeTheCellAfterAMessage) {
  // The rule covers C5:C9 and D2; D2 is right of the range, so the base cell stays C5 and A3
  // would lie above row 1 for D2.
  Sheet().Value("D2", 3.0).Condition("C5:C9 D2", CellValue(excel::xlGreater, u"=A3"), FillLook(kRed));
  ui.Answer(IDOK);
  const CellRecord r = Apply(u"D2");
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text.str(), u"Failed to get the absolute address: 2, 4.");
  EXPECT_EQ(evaluator->expressions, std::vector<std::u16string>{u"$D$2>$D$2"});
  EXPECT_EQ(r.crFillColor, 0xFFFFFFu);
  EXPECT_TRUE(ui.Problems().empty());
}

// A driver whose message boxes fail with an exception that is no COM error.
class FailingMessageBoxes : public CScriptedUiDriver {
 public:
  int ShowMessageBox(HWND, const CString&, const CString&, UINT) override { throw std::runtime_error("no display"); }
};

// Not only COM errors are dropped: the condition whose message failed is not met, and the next
// condition is still evaluated and applied.
TEST_F(Conditions, AnErrorThatIsNoComErrorIsDroppedWithItsCondition) {
  Sheet().Value("D2", 3.0)
      .Condition("C5:C9 D2", CellValue(excel::xlGreater, u"=A3"), FillLook(kRed))  // lands off the sheet: a message
      .Condition("D2", CellValue(excel::xlGreater, u"=1"), FillLook(kBlue));
  FailingMessageBoxes failing;
  CUiDriverGuard installedFailing(failing);
  CellRecord r;
  ASSERT_NO_THROW(r = Apply(u"D2"));
  EXPECT_EQ(r.crFillColor, kBlue);
  EXPECT_EQ(evaluator->expressions, std::vector<std::u16string>{u"$D$2>1"});
}

TEST_F(Conditions, ALongAppliesToIsCheckedAgainstItsAreas) {
  // Sixty single cells: an address list far over 240 characters.
  std::string sqref;
  for (int i = 0; i < 60; ++i) sqref += (i ? " " : "") + std::string("E") + std::to_string(2 * i + 3);
  Sheet().Value("E9", 2.0).Value("D9", 1.0).Condition(sqref, CellValue(excel::xlGreater, u"=D3"), FillLook(kRed));
  EXPECT_EQ(Apply(u"E9").crFillColor, kRed);
  EXPECT_EQ(evaluator->expressions.back(), u"$E$9>$D$9");
  EXPECT_EQ(book->host().CallCount(u"Range.Areas"), 1u);
  // An error while checking is dropped; the text Excel gave stays in use.
  book->host().FailOn(u"Range.Areas", 1, E_FAIL);
  EXPECT_EQ(Apply(u"E9").crFillColor, kRed);
  EXPECT_EQ(evaluator->expressions.back(), u"$E$9>$D$9");
}

}  // namespace
}  // namespace qg::reader_test

namespace qg::reader_test {
namespace {

// A cell under each kind that judges it by its range, its date or its value's kind, every one met:
// a failing member of any of them is dropped (the condition is not met, the rest still apply),
// and Excel refusing calls in any of them ends the import.
class RangeKinds : public Conditions {
 protected:
  void Build() {
    ConditionalRule top;
    top.type = excel::xlTop10;
    top.rank = 1;
    ConditionalRule average;
    average.type = excel::xlAboveAverageCondition;
    ConditionalRule unique;
    unique.type = excel::xlUniqueValues;
    unique.dupeUnique = excel::xlUnique;
    ConditionalRule period;
    period.type = excel::xlTimePeriod;
    period.timePeriod = excel::xlLast7Days;
    ConditionalRule errors;
    errors.type = excel::xlNoErrorsCondition;
    ConditionalRule scale;
    scale.type = excel::xlColorScale;
    scale.thresholds = {model::CfValue{"min", u"", true}, model::CfValue{"max", u"", true}};
    scale.colors = {0x000000, 0xFFFFFF};
    DifferentialFormat bold;
    bold.font.bold = true;
    DifferentialFormat italic;
    italic.font.italic = true;
    DifferentialFormat strike;
    strike.font.strikethrough = true;
    DifferentialFormat under;
    under.font.underline = excel::xlUnderlineStyleSingle;
    // A1 is today's date as a number, the largest and only value above the average of A1:A2.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    const sys_days day = year{local.tm_year + 1900} / month{unsigned(local.tm_mon + 1)} / unsigned(local.tm_mday);
    const double today = double((day - sys_days{year{1899} / December / 30}).count());
    Sheet().Value("A1", today).Value("A2", 1.0)
        .Condition("A1:A2", top, bold)
        .Condition("A1:A2", average, italic)
        .Condition("A1:A2", unique, strike)
        .Condition("A1:A2", period, under)
        .Condition("A1:A2", errors, FillLook(kGreen))
        .Condition("A1:A2", scale);
  }
};

TEST_F(RangeKinds, Excel2003HasNoneOfThem) {
  Build();
  const CellRecord r = Apply(u"A1", 11);
  EXPECT_EQ(r.bBold, 0);
  EXPECT_EQ(r.bItalic, 0);
  EXPECT_EQ(r.bStrikethrough, 0);
  EXPECT_EQ(r.nFillColorIndex, excel::xlNone);
  EXPECT_TRUE(evaluator->expressions.empty());
}

TEST_F(RangeKinds, AllAreMetAndAFailingMemberIsDroppedOrEndsTheImport) {
  Build();
  const CellRecord clean = Apply(u"A1");
  EXPECT_EQ(clean.bBold, 1);
  EXPECT_EQ(clean.bItalic, 1);
  EXPECT_EQ(clean.bStrikethrough, 1);
  EXPECT_EQ(clean.nUnderline, excel::xlUnderlineStyleSingle);
  EXPECT_EQ(clean.crFillColor, kGreen);  // the no-errors rule comes before the scale
  const char16_t* members[] = {u"Top10.Rank", u"Top10.Percent", u"Top10.TopBottom", u"AboveAverage.AboveBelow",
                               u"AboveAverage.NumStdDev", u"UniqueValues.DupeUnique",
                               u"FormatCondition.DateOperator", u"Range.Value", u"Range.Areas", u"Areas.Item",
                               u"Application.Evaluate", u"Top10.Font"};
  for (const char16_t* member : members) {
    book->host().FailOn(member, 1, E_FAIL);
    const CellRecord r = Apply(u"A1");
    // Something is lost, nothing breaks: at least one of the looks is still there.
    EXPECT_TRUE(r.bItalic || r.bBold || r.bStrikethrough) << Utf16ToUtf8(member);
    book->host().FailOn(member, 1, VBA_E_IGNORE);
    EXPECT_THROW(Apply(u"A1"), _com_error) << Utf16ToUtf8(member);
  }
}

}  // namespace
}  // namespace qg::reader_test

namespace qg::reader_test {
namespace {

TEST_F(Conditions, RulesOverWholeColumnsAndTheWholeSheetCountTheCellsInUse) {
  // Only the used range holds values: the rest of B:Z, and of the whole sheet, is empty.
  ConditionalRule dupes;
  dupes.type = excel::xlUniqueValues;
  dupes.dupeUnique = excel::xlDuplicate;
  ConditionalRule top;
  top.type = excel::xlTop10;
  top.rank = 1;
  DifferentialFormat bold;
  bold.font.bold = true;
  Sheet().Value("B1", 1.0).Value("C2", 1.0).Value("D3", 2.0).Value("E4", 7.0)
      .Condition("B:Z", dupes, bold)
      .Condition("A1:XFD1048576", top, FillLook(kRed));
  EXPECT_EQ(Apply(u"B1").bBold, 1);
  EXPECT_EQ(Apply(u"C2").bBold, 1);
  EXPECT_EQ(Apply(u"D3").bBold, 0);
  EXPECT_EQ(Apply(u"E4").crFillColor, kRed);
  EXPECT_EQ(Apply(u"D3").crFillColor, 0xFFFFFFu);
}

}  // namespace
}  // namespace qg::reader_test
