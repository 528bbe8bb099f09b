// The readers as the table reader calls them: with the add-in object, whose Excel version and
// application steer the fill colours, the applies-to text and the evaluation.
#include <gtest/gtest.h>

#include "addin/xqg_addin.h"
#include "reader/cell_readers.h"
#include "reader/formula_rewrite.h"
#include "reader/tests/reader_host.h"

namespace qg::reader_test {
namespace {

using model::Color;

class AddinEntry : public ::testing::Test {
 protected:
  AddinEntry() : addin(new CXQGAddin) { addin->AddRef(); }
  ~AddinEntry() override { addin->Release(); }

  // A nearly-red fill (palette red is nearest) with a greater-than condition relative to its range.
  static void Populate(WorkbookBuilder& b) {
    model::StyleSpec spec;
    spec.fill.pattern = excel::xlPatternSolid;
    spec.fill.color = Color::FromRgb(0x0000FE);
    const uint32_t style = b.Style(spec);
    model::ConditionalRule rule;
    rule.type = excel::xlCellValue;
    rule.op = excel::xlGreater;
    rule.formulas = {u"=B5"};
    model::DifferentialFormat look;
    look.font.italic = true;
    b.Sheet(u"Sheet1").Style("C7", style).Value("C7", 5.0).Value("B7", 1.0).Value("B5", 100.0).Condition("C5:C9", rule, look);
  }

  CellRecord ReadC7(OpenBook& book) {
    addin->m_nExcelVersion = book.version();
    addin->m_spApp = book.app();
    CComPtr<excel::Range> cell = book.Cell(u"C7");
    CellRecord r = FreshRecord();
    const std::u16string address = u"$C$7";
    std::copy(address.begin(), address.end(), r.szAddress);
    ReadCellFill(addin, r, cell->GetInterior(), book.book());
    ApplyConditionalFormats(addin, r, cell, book.book(), book.sheet());
    addin->m_spApp = nullptr;
    return r;
  }

  CXQGAddin* addin;
};

// The text colour of a number format's section reaches the record with Excel 2010 and later,
// through DisplayFormat; a colour that a condition of the cell sets is left to the conditions.
WorkbookBuilder ShownColourBook() {
  WorkbookBuilder b;
  model::StyleSpec spec;
  spec.numberFormat = u"0;[Red]-0";
  spec.font.color = Color::FromRgb(0xFF0000);  // blue (0x00BBGGRR)
  model::ConditionalRule below, above;
  below.type = above.type = excel::xlCellValue;
  below.op = excel::xlLess;
  below.formulas = {u"=-100"};
  above.op = excel::xlGreater;
  above.formulas = {u"=100"};
  model::DifferentialFormat green;
  green.font.color = Color::FromRgb(0x00B050);
  b.Sheet(u"Sheet1")
      .Style("A1:A4", b.Style(spec))
      .Value("A1", -5.0)
      .Value("A2", 5.0)
      .Value("A3", -500.0)
      .Value("A4", -50.0)
      .Condition("A3", below, green)
      .Condition("A4", above, green);
  return b;
}

TEST_F(AddinEntry, TheFontReaderTakesTheColourTheCellShows) {
  const struct {
    const char16_t* cell;
    LONG version;
    DWORD color;
  } rows[] = {
      {u"A1", 16, 0x0000FF},  // [Red]
      {u"A1", 14, 0x0000FF},
      {u"A1", 12, 0xFF0000},  // no DisplayFormat before Excel 2010: the cell's own colour
      {u"A2", 16, 0xFF0000},  // the positive section has no colour
      {u"A3", 16, 0xFF0000},  // the met condition's green shows; the conditions lay it on later
      {u"A4", 16, 0x0000FF},  // the condition is not met: [Red]
  };
  for (const auto& row : rows) {
    WorkbookBuilder b = ShownColourBook();
    OpenBook book(b, row.version);
    addin->m_nExcelVersion = row.version;
    CComPtr<excel::Range> cell = book.Cell(row.cell);
    CellRecord r = FreshRecord();
    ReadCellFont(addin, r, cell->GetFont(), cell, TRUE);
    EXPECT_EQ(r.crFontColor, row.color) << Utf16ToUtf8(row.cell) << " in Excel " << row.version;
    EXPECT_EQ(book.host().CallCount(u"Range.DisplayFormat"), row.version >= 14 ? 1u : 0u);
  }
  // A condition's font (the cell-font flag off) changes only what the condition sets.
  WorkbookBuilder b = ShownColourBook();
  OpenBook book(b, 16);
  addin->m_nExcelVersion = 16;
  CComPtr<excel::Range> cell = book.Cell(u"A1");
  CellRecord r = FreshRecord();
  r.crFontColor = 0x123456;
  ReadCellFont(addin, r, CComPtr<excel::FormatCondition>(book.Cell(u"A3")->GetFormatConditions()->GetItem(_variant_t(1L)))->GetFont(), cell, FALSE);
  EXPECT_EQ(r.crFontColor, 0x00B050u);
  EXPECT_EQ(book.host().CallCount(u"Range.DisplayFormat"), 0u);
}

TEST_F(AddinEntry, Excel2016TakesTheCellsColourAndRewritesTheCondition) {
  WorkbookBuilder b;
  Populate(b);
  OpenBook book(b, 16);
  const CellRecord r = ReadC7(book);
  EXPECT_EQ(r.crFillColor, 0x0000FEu);
  EXPECT_EQ(r.bItalic, 1);  // $C$7>$B$7 holds
  EXPECT_EQ(MakeAbsoluteFormula(addin, u"B5", u"$C$7", u"$C$5:$C$9").str(), u"$B$7");
}

TEST_F(AddinEntry, Excel2003TakesThePaletteAndLeavesTheConditionAsItStands) {
  WorkbookBuilder b;
  Populate(b);
  OpenBook book(b, 11);
  const CellRecord r = ReadC7(book);
  EXPECT_EQ(r.crFillColor, 0x0000FFu);
  EXPECT_EQ(r.bItalic, 0);  // $C$7>B5 does not hold
  EXPECT_EQ(MakeAbsoluteFormula(addin, u"B5", u"$C$7", u"$C$5:$C$9").str(), u"B5");
}

TEST_F(AddinEntry, WithoutAnApplicationCellValueConditionsAreNotMet) {
  WorkbookBuilder b;
  Populate(b);
  OpenBook book(b, 16);
  addin->m_nExcelVersion = 16;
  CComPtr<excel::Range> cell = book.Cell(u"C7");
  CellRecord r = FreshRecord();
  const std::u16string address = u"$C$7";
  std::copy(address.begin(), address.end(), r.szAddress);
  ApplyConditionalFormats(addin, r, cell, book.book(), book.sheet());
  EXPECT_EQ(r.bItalic, 0);
}

}  // namespace
}  // namespace qg::reader_test
