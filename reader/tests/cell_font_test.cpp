// ReadCellFont against the Excel stand-in: the cell's font, the first-character fallbacks, the
// font run list and what a condition's font changes.
#include <gtest/gtest.h>

#include "reader/cell_readers.h"
#include "reader/tests/reader_host.h"

namespace qg::reader_test {
namespace {

using model::Color;
using model::Font;
using model::RunSpec;
using model::Script;
using model::StyleSpec;

Font MakeFont(std::u16string name, bool bold = false, bool italic = false, Script script = Script::Normal) {
  Font f;
  f.name = std::move(name);
  f.bold = bold;
  f.italic = italic;
  f.script = script;
  return f;
}

uint32_t FontStyle(WorkbookBuilder& b, const Font& f) {
  StyleSpec spec;
  spec.font = f;
  return b.Style(spec);
}

void CopyTestName(CellRecord& r) {
  const std::u16string keep = u"Keep";
  std::copy(keep.begin(), keep.end(), r.szFontName);
}

CellRecord ReadFont(OpenBook& book, std::u16string_view address) {
  CellRecord record = FreshRecord();
  CComPtr<excel::Range> cell = book.Cell(address);
  ReadCellFont(nullptr, record, cell->GetFont(), cell, TRUE);
  return record;
}

TEST(ReadCellFont, ACellWithOneFontTakesItWithoutARunList) {
  WorkbookBuilder b;
  Font f = MakeFont(u"Arial", true, true);
  f.size = 14.5;
  f.underline = excel::xlUnderlineStyleDouble;
  f.strikethrough = true;
  f.color = Color::FromRgb(0x0000FF);
  b.Sheet(u"Sheet1").Value("A1", u"Hello").Style("A1", FontStyle(b, f)).Value("A2", u"plain");
  OpenBook book(b);

  CComPtr<excel::Range> cell = book.Cell(u"A1");
  CComPtr<excel::Font> font = cell->GetFont();
  book.host().ResetCounts();
  CellRecord r = FreshRecord();
  ReadCellFont(nullptr, r, font, cell, TRUE);
  EXPECT_EQ(r.bBold, 1);
  EXPECT_EQ(r.bItalic, 1);
  EXPECT_EQ(r.nUnderline, excel::xlUnderlineStyleDouble);
  EXPECT_EQ(r.bStrikethrough, 1);
  EXPECT_EQ(r.crFontColor, 0x0000FFu);
  EXPECT_EQ(r.dFontSize, 14.5);
  EXPECT_EQ(std::u16string(r.szFontName), u"Arial");
  EXPECT_EQ(r.szFontRuns[0], 0);
  // Nine font properties, and not one call for the characters.
  EXPECT_EQ(book.host().CallCount(u"Range.Characters"), 0u);
  EXPECT_EQ(book.host().TotalCalls(), 9u);

  const CellRecord plain = ReadFont(book, u"A2");
  EXPECT_EQ(plain.bBold, 0);
  EXPECT_EQ(plain.nUnderline, excel::xlUnderlineStyleNone);
  EXPECT_EQ(plain.crFontColor, 0u);
  EXPECT_EQ(plain.dFontSize, 11.0);
  EXPECT_EQ(std::u16string(plain.szFontName), u"Calibri");
}

TEST(ReadCellFont, OneBoldLetterMakesThreeRunsAtEightCallsACharacter) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Rich("A1", u"Hello",
                          {RunSpec{1, MakeFont(u"F")}, RunSpec{1, MakeFont(u"F", true)}, RunSpec{3, MakeFont(u"F")}});
  OpenBook book(b);
  CComPtr<excel::Range> cell = book.Cell(u"A1");
  CComPtr<excel::Font> font = cell->GetFont();
  book.host().ResetCounts();
  CellRecord r = FreshRecord();
  ReadCellFont(nullptr, r, font, cell, TRUE);
  EXPECT_EQ(std::u16string(r.szFontRuns), u"F|b0|i0|s0|0:F|b1|i0|s0|1:F|b0|i0|s0|4");
  EXPECT_EQ(std::u16string(r.szFontName), u"F");
  EXPECT_EQ(r.bBold, 0);  // the first character's
  // Nine cell font properties, the whole text's Characters and Count, eight per character.
  EXPECT_EQ(book.host().TotalCalls(), 9u + 2u + 8u * 5u);
  EXPECT_EQ(book.host().CallCount(u"Characters.Text"), 5u);
}

TEST(ReadCellFont, RunEndsCountEscapedCharactersTwice) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Rich("A1", u"a{b}c",
                          {RunSpec{1, MakeFont(u"F")}, RunSpec{3, MakeFont(u"F", true)}, RunSpec{1, MakeFont(u"F")}});
  OpenBook book(b);
  const CellRecord r = ReadFont(book, u"A1");
  // In a\{b\}c: "a" is unit 0, "\{b\}" units 1..5, "c" unit 6.
  EXPECT_EQ(std::u16string(r.szFontRuns), u"F|b0|i0|s0|0:F|b1|i0|s0|5:F|b0|i0|s0|6");
}

TEST(ReadCellFont, RunsSplitOnNameItalicAndScriptButNotOnNameCase) {
  WorkbookBuilder b;
  Font sub = MakeFont(u"Arial", false, false, Script::Subscript);
  Font sup = MakeFont(u"Arial", false, false, Script::Superscript);
  Font bigRed = MakeFont(u"ARIAL");
  bigRed.size = 20;
  bigRed.color = Color::FromRgb(0x0000FF);
  bigRed.underline = excel::xlUnderlineStyleSingle;
  b.Sheet(u"Sheet1")
      .Rich("A1", u"one two", {RunSpec{4, MakeFont(u"Arial")}, RunSpec{3, MakeFont(u"Times New Roman")}})
      .Rich("A2", u"H2O", {RunSpec{1, MakeFont(u"Arial")}, RunSpec{1, sub}, RunSpec{1, MakeFont(u"Arial")}})
      .Rich("A3", u"x2", {RunSpec{1, MakeFont(u"Arial")}, RunSpec{1, sup}})
      .Rich("A4", u"ab", {RunSpec{1, MakeFont(u"Arial", false, true)}, RunSpec{1, MakeFont(u"Arial")}})
      // Only the case of the name, the size, colour and underline differ: the size splits the
      // runs (each then says its size), the others do not.
      .Rich("A5", u"abc", {RunSpec{1, MakeFont(u"Arial")}, RunSpec{2, bigRed}})
      // Only the size differs: the cell's size has no single value, so the runs are walked.
      .Rich("A6", u"Hello", {RunSpec{2, MakeFont(u"Arial")}, RunSpec{3, bigRed}});
  OpenBook book(b);
  EXPECT_EQ(std::u16string(ReadFont(book, u"A1").szFontRuns), u"Arial|b0|i0|s0|3:Times New Roman|b0|i0|s0|6");
  EXPECT_EQ(std::u16string(ReadFont(book, u"A2").szFontRuns), u"Arial|b0|i0|s0|0:Arial|b0|i0|s1|1:Arial|b0|i0|s0|2");
  EXPECT_EQ(std::u16string(ReadFont(book, u"A3").szFontRuns), u"Arial|b0|i0|s0|0:Arial|b0|i0|s2|1");
  const CellRecord italic = ReadFont(book, u"A4");
  EXPECT_EQ(std::u16string(italic.szFontRuns), u"Arial|b0|i1|s0|0:Arial|b0|i0|s0|1");
  EXPECT_EQ(italic.bItalic, 1);
  const CellRecord oneRun = ReadFont(book, u"A5");
  EXPECT_EQ(std::u16string(oneRun.szFontRuns), u"Arial|b0|i0|s0|h11|0:ARIAL|b0|i0|s0|h20|2");
  EXPECT_EQ(std::u16string(ReadFont(book, u"A6").szFontRuns), u"Arial|b0|i0|s0|h11|1:ARIAL|b0|i0|s0|h20|4");
  // Properties without a single value take the first character's.
  EXPECT_EQ(oneRun.dFontSize, 11.0);
  EXPECT_EQ(oneRun.crFontColor, 0u);
  EXPECT_EQ(oneRun.nUnderline, excel::xlUnderlineStyleNone);
}

TEST(ReadCellFont, AMixedUnderlineTakesTheFirstCharactersWithoutRuns) {
  WorkbookBuilder b;
  Font under = MakeFont(u"Arial");
  under.underline = excel::xlUnderlineStyleSingle;
  under.strikethrough = true;
  under.color = Color::FromRgb(0x00FF00);
  under.size = 9;
  b.Sheet(u"Sheet1").Rich("A1", u"abcd", {RunSpec{2, under}, RunSpec{2, MakeFont(u"Arial")}});
  OpenBook book(b);
  book.host().ResetCounts();
  const CellRecord r = ReadFont(book, u"A1");
  EXPECT_EQ(r.nUnderline, excel::xlUnderlineStyleSingle);
  EXPECT_EQ(r.bStrikethrough, 1);
  EXPECT_EQ(r.crFontColor, 0x00FF00u);
  EXPECT_EQ(r.dFontSize, 9.0);
  // The size differs too: that, not the underline, makes runs, which say their sizes.
  EXPECT_EQ(std::u16string(r.szFontRuns), u"Arial|b0|i0|s0|h9|1:Arial|b0|i0|s0|h11|3");
  EXPECT_EQ(std::u16string(r.szFontName), u"Arial");
  // The first character's font is fetched once for all four fallbacks, then each character's
  // for the runs.
  EXPECT_EQ(book.host().CallCount(u"Range.Characters"), 1u + 1u + 4u);
  EXPECT_EQ(book.host().CallCount(u"Characters.Font"), 1u + 4u);

  // With the size alike, the other differences make no runs.
  WorkbookBuilder c;
  under.size = 11;
  c.Sheet(u"Sheet1").Rich("A1", u"abcd", {RunSpec{2, under}, RunSpec{2, MakeFont(u"Arial")}});
  OpenBook same(c);
  same.host().ResetCounts();
  const CellRecord r2 = ReadFont(same, u"A1");
  EXPECT_EQ(r2.nUnderline, excel::xlUnderlineStyleSingle);
  EXPECT_EQ(r2.szFontRuns[0], 0);
  EXPECT_EQ(same.host().CallCount(u"Range.Characters"), 1u);
  EXPECT_EQ(same.host().CallCount(u"Characters.Font"), 1u);
}

TEST(ReadCellFont, AnAllSuperscriptCellCarriesNoSignOfIt) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", u"x").Style("A1", FontStyle(b, MakeFont(u"Arial", false, false, Script::Superscript)));
  OpenBook book(b);
  const CellRecord r = ReadFont(book, u"A1");
  EXPECT_EQ(r.szFontRuns[0], 0);
  EXPECT_EQ(std::u16string(r.szFontName), u"Arial");
}

TEST(ReadCellFont, AnErrorKeepsWhatWasWrittenIncludingRunsCutShort) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Rich("A1", u"Hello",
                          {RunSpec{1, MakeFont(u"F")}, RunSpec{1, MakeFont(u"F", true)}, RunSpec{3, MakeFont(u"F")}});
  OpenBook book(b);
  // The third character's text fails: the runs of "H" and "e" have been written by then.
  book.host().FailOn(u"Characters.Text", 3, E_FAIL);
  const CellRecord r = ReadFont(book, u"A1");
  EXPECT_EQ(std::u16string(r.szFontRuns), u"F|b0|i0|s0|0:F|b1|i0|s0|1");
  EXPECT_EQ(std::u16string(r.szFontName), u"F");
  EXPECT_EQ(book.host().InjectedFaults(), 1u);

  // A failing Color leaves colour and everything after it alone.
  book.host().FailOn(u"Font.Color", 1, E_FAIL);
  const CellRecord early = ReadFont(book, u"A1");
  EXPECT_EQ(early.crFontColor, 0u);
  EXPECT_EQ(early.dFontSize, 0.0);
  EXPECT_EQ(early.szFontName[0], 0);
  EXPECT_EQ(early.szFontRuns[0], 0);
}

TEST(ReadCellFont, AVeryMixedCellHasItsRunListCutAtARunBoundary) {
  WorkbookBuilder b;
  std::vector<RunSpec> runs;
  for (int i = 0; i < 400; ++i) runs.push_back(RunSpec{1, MakeFont(u"Arial", i % 2 == 1)});
  b.Sheet(u"Sheet1").Rich("A1", std::u16string(400, u'x'), runs);
  OpenBook book(b);
  const CellRecord r = ReadFont(book, u"A1");
  const std::u16string list(r.szFontRuns);
  EXPECT_LT(list.size(), kFontRunsUnits);
  EXPECT_GT(list.size(), kFontRunsUnits - 24);
  ASSERT_FALSE(list.empty());
  EXPECT_NE(list.back(), u':');
  // Every run is whole: a run list of 1-character runs, the k-th ending at k.
  std::u16string expected;
  for (int k = 0; expected.size() < list.size(); ++k) {
    if (k) expected += u':';
    expected += u"Arial|b" + std::u16string(1, k % 2 ? u'1' : u'0') + u"|i0|s0|" + Utf8ToUtf16(std::to_string(k));
  }
  EXPECT_EQ(list, expected);
  EXPECT_EQ(r.szFontName[0], u'A');  // the field after the list is intact
}

TEST(ReadCellFont, AConditionsFontSetsOnlyWhatItReports) {
  WorkbookBuilder b;
  model::ConditionalRule rule;
  rule.type = excel::xlExpression;
  rule.formulas = {u"=TRUE"};
  model::DifferentialFormat look;
  look.font.color = Color::FromRgb(0x123456);
  b.Sheet(u"Sheet1").Value("A1", u"x").Condition("A1", rule, look);
  OpenBook book(b);
  CComPtr<excel::Range> cell = book.Cell(u"A1");
  CComPtr<excel::Font> conditionFont = CComPtr<excel::FormatCondition>(cell->GetFormatConditions()->GetItem(_variant_t(1L)))->GetFont();

  CellRecord r = FreshRecord();
  r.bBold = 1;
  r.nUnderline = excel::xlUnderlineStyleSingle;
  r.dFontSize = 12;
  CopyTestName(r);
  book.host().ResetCounts();
  ReadCellFont(nullptr, r, conditionFont, cell, FALSE);
  EXPECT_EQ(r.crFontColor, 0x123456u);
  EXPECT_EQ(r.bBold, 1);
  EXPECT_EQ(r.nUnderline, excel::xlUnderlineStyleSingle);
  EXPECT_EQ(r.dFontSize, 12.0);
  EXPECT_EQ(std::u16string(r.szFontName), u"Keep");
  // Five properties, no fallbacks to the characters.
  EXPECT_EQ(book.host().TotalCalls(), 5u);
}

}  // namespace
}  // namespace qg::reader_test
