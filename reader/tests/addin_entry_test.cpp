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
