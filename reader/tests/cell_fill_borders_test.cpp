// ReadCellFill and ReadCellBorders against the Excel stand-in.
#include <gtest/gtest.h>

#include "reader/cell_readers.h"
#include "reader/tests/reader_host.h"

namespace qg::reader_test {
namespace {

using model::BorderLine;
using model::BorderStyle;
using model::Color;
using model::Fill;
using model::StyleSpec;

uint32_t FillStyle(WorkbookBuilder& b, int32_t pattern, Color color, Color patternColor = Color::Automatic()) {
  StyleSpec spec;
  spec.fill.pattern = pattern;
  spec.fill.color = color;
  spec.fill.patternColor = patternColor;
  return b.Style(spec);
}

CellRecord ReadFill(OpenBook& book, std::u16string_view address, LONG version) {
  CellRecord record = FreshRecord();
  ReadCellFill(version, record, book.Cell(address)->GetInterior(), book.book());
  return record;
}

class CellFill : public ::testing::Test {
 protected:
  CellFill() { Populate(b); }
  // Builders hand their model over once: every book of a test gets its own.
  static void Populate(WorkbookBuilder& b) {
    b.Sheet(u"Sheet1")
        .Style("A1", FillStyle(b, excel::xlPatternSolid, Color::FromRgb(0x0000FF)))   // pure red
        .Style("A2", FillStyle(b, excel::xlPatternSolid, Color::FromRgb(0x0000FE)))   // nearly red
        .Value("A3", u"no fill")
        .Style("A4", FillStyle(b, excel::xlPatternGray50, Color::FromRgb(0xFFFFFF), Color::FromRgb(0xFF0000)))
        .Style("A5", FillStyle(b, excel::xlPatternGray25, Color::FromRgb(0xFFFFFF), Color::Automatic()));
  }
  WorkbookBuilder b;
};

TEST_F(CellFill, Excel2007AndLaterReportTheColourItself) {
  OpenBook book(b, 16);
  const CellRecord red = ReadFill(book, u"A1", 16);
  EXPECT_EQ(red.crFillColor, 0x000000FFu);
  EXPECT_EQ(red.nFillColorIndex, 3);
  EXPECT_EQ(red.nPattern, excel::xlPatternSolid);
  EXPECT_EQ(red.crPatternColor, 0u);  // automatic
  const CellRecord nearly = ReadFill(book, u"A2", 16);
  EXPECT_EQ(nearly.crFillColor, 0x000000FEu);
  EXPECT_EQ(nearly.nFillColorIndex, 3);
  // No fill: the index says so; the colour is what Excel reports (white).
  const CellRecord none = ReadFill(book, u"A3", 16);
  EXPECT_EQ(none.nFillColorIndex, excel::xlNone);
  EXPECT_EQ(none.crFillColor, 0x00FFFFFFu);
  EXPECT_EQ(none.nPattern, excel::xlPatternNone);
}

TEST_F(CellFill, OlderVersionsTakeTheColourFromThePalette) {
  OpenBook book(b, 11);
  const CellRecord red = ReadFill(book, u"A1", 11);
  EXPECT_EQ(red.crFillColor, 0x000000FFu);
  // The palette's red, not the cell's own nearly-red.
  const CellRecord nearly = ReadFill(book, u"A2", 11);
  EXPECT_EQ(nearly.nFillColorIndex, 3);
  EXPECT_EQ(nearly.crFillColor, static_cast<DWORD>(static_cast<long>(book.book()->GetColors(_variant_t(3L)))));
  EXPECT_EQ(nearly.crFillColor, 0x000000FFu);
  const CellRecord none = ReadFill(book, u"A3", 11);
  EXPECT_EQ(none.nFillColorIndex, excel::xlNone);
  EXPECT_EQ(none.crFillColor, 0u);
}

TEST_F(CellFill, ThePatternColourOfAnyVersionIsWhatThatVersionReports) {
  for (LONG version : {11, 16}) {
    WorkbookBuilder each;
    Populate(each);
    OpenBook book(each, version);
    const CellRecord blue = ReadFill(book, u"A4", version);
    EXPECT_EQ(blue.nPattern, excel::xlPatternGray50);
    EXPECT_EQ(blue.crPatternColor, 0x00FF0000u) << version;
    const CellRecord automatic = ReadFill(book, u"A5", version);
    EXPECT_EQ(automatic.nPattern, excel::xlPatternGray25);
    EXPECT_EQ(automatic.crPatternColor, 0u) << version;
  }
}

TEST_F(CellFill, ThePatternColourIsExactFromExcel2007On) {
  // #123456 is no palette colour: Excel 2003 shows its nearest palette entry, later versions
  // the colour itself (Interior.PatternColor).
  b.Sheet(u"Sheet1").Style("B1", FillStyle(b, excel::xlPatternGray50, Color::FromRgb(0xFFFFFF),
                                           Color::FromRgb(model::MakeRgb(0x12, 0x34, 0x56))));
  WorkbookBuilder older;
  Populate(older);
  older.Sheet(u"Sheet1").Style("B1", FillStyle(older, excel::xlPatternGray50, Color::FromRgb(0xFFFFFF),
                                               Color::FromRgb(model::MakeRgb(0x12, 0x34, 0x56))));
  OpenBook book(b, 16);
  EXPECT_EQ(ReadFill(book, u"B1", 16).crPatternColor, 0x00563412u);
  OpenBook book2003(older, 11);
  const CellRecord r = ReadFill(book2003, u"B1", 11);
  const LONG index = static_cast<long>(book2003.Cell(u"B1")->GetInterior()->GetPatternColorIndex());
  EXPECT_NE(r.crPatternColor, 0x00563412u);
  EXPECT_EQ(r.crPatternColor, static_cast<DWORD>(static_cast<long>(book2003.book()->GetColors(_variant_t(index)))));
}

TEST_F(CellFill, ThePaletteIsTheWorkbooks) {
  b.PaletteColor(5, 0x00112233);
  OpenBook book(b, 11);
  // Before Excel 2007, whatever index Excel reports, the pattern colour is that index's entry of
  // the workbook's own palette.
  const CellRecord r = ReadFill(book, u"A4", 11);
  const LONG index = static_cast<long>(book.Cell(u"A4")->GetInterior()->GetPatternColorIndex());
  EXPECT_EQ(r.crPatternColor, static_cast<DWORD>(static_cast<long>(book.book()->GetColors(_variant_t(index)))));
}

TEST_F(CellFill, AnErrorEndsTheFillKeepingWhatWasWritten) {
  OpenBook book(b, 16);
  book.host().FailOn(u"Interior.Pattern", 1, E_FAIL);
  CellRecord r = ReadFill(book, u"A4", 16);
  EXPECT_EQ(r.nFillColorIndex, 2);  // white
  EXPECT_EQ(r.crFillColor, 0x00FFFFFFu);
  EXPECT_EQ(r.nPattern, 0);
  EXPECT_EQ(r.crPatternColor, 0u);
  EXPECT_EQ(book.host().InjectedFaults(), 1u);
  // A null interior or workbook is no crash.
  CellRecord z = FreshRecord();
  ReadCellFill(16, z, nullptr, book.book());
  EXPECT_EQ(z.nFillColorIndex, 0);
  ReadCellFill(11, z, book.Cell(u"A4")->GetInterior(), nullptr);
  EXPECT_EQ(z.nFillColorIndex, 2);
  EXPECT_EQ(z.crFillColor, 0u);  // the palette could not be read
}

uint32_t BorderStyleIndex(WorkbookBuilder& b, const model::Border& border) {
  StyleSpec spec;
  spec.border = border;
  return b.Style(spec);
}

BorderLine Line(BorderStyle style, Color color = Color::Automatic()) {
  BorderLine l;
  l.style = style;
  l.color = color;
  return l;
}

struct EdgeValues {
  LONG lineStyle;
  LONG weight;
  DWORD color;
  BYTE fromCondition;
};

void ExpectEdge(const BorderEdge& e, EdgeValues v, const char* what) {
  EXPECT_EQ(e.nLineStyle, v.lineStyle) << what;
  EXPECT_EQ(e.nWeight, v.weight) << what;
  EXPECT_EQ(e.crColor, v.color) << what;
  EXPECT_EQ(e.bFromCondition, v.fromCondition) << what;
  EXPECT_EQ(e.bReserved[0] | e.bReserved[1] | e.bReserved[2], 0) << what;
}

class CellBorders : public ::testing::Test {
 protected:
  CellBorders() {
    model::Border bottom;
    bottom.bottom = Line(BorderStyle::Medium, Color::FromRgb(0x0000FF));
    model::Border diagonal;
    diagonal.diagonal = Line(BorderStyle::Dashed, Color::FromRgb(0x00FF00));
    diagonal.diagonalDown = true;
    b.Sheet(u"Sheet1").Style("B2", BorderStyleIndex(b, bottom)).Style("D4", BorderStyleIndex(b, diagonal));
  }
  CellRecord Read(OpenBook& book, std::u16string_view address, BOOL gridlines) {
    CellRecord r = FreshRecord();
    ReadCellBorders(nullptr, r, book.Cell(address)->GetBorders(), FALSE, gridlines);
    return r;
  }
  WorkbookBuilder b;
};

TEST_F(CellBorders, PrintedGridlinesFillTheEdgesWithoutALine) {
  OpenBook book(b);
  const CellRecord grid = Read(book, u"B2", TRUE);
  ExpectEdge(grid.edgeTop, {excel::xlContinuous, excel::xlThin, 0, 0}, "top");
  ExpectEdge(grid.edgeLeft, {excel::xlContinuous, excel::xlThin, 0, 0}, "left");
  ExpectEdge(grid.edgeRight, {excel::xlContinuous, excel::xlThin, 0, 0}, "right");
  ExpectEdge(grid.edgeBottom, {excel::xlContinuous, excel::xlMedium, 0x0000FF, 0}, "bottom");

  const CellRecord plain = Read(book, u"B2", FALSE);
  ExpectEdge(plain.edgeTop, {excel::xlNone, 0, 0, 0}, "top");
  ExpectEdge(plain.edgeLeft, {excel::xlNone, 0, 0, 0}, "left");
  ExpectEdge(plain.edgeRight, {excel::xlNone, 0, 0, 0}, "right");
  ExpectEdge(plain.edgeBottom, {excel::xlContinuous, excel::xlMedium, 0x0000FF, 0}, "bottom");
}

TEST_F(CellBorders, TheLineUnderACellIsTheTopOfTheCellBelow) {
  OpenBook book(b);
  const CellRecord below = Read(book, u"B3", FALSE);
  ExpectEdge(below.edgeTop, {excel::xlContinuous, excel::xlMedium, 0x0000FF, 0}, "top");
}

TEST_F(CellBorders, DiagonalsAreCarriedAsExcelReportsThem) {
  OpenBook book(b);
  const CellRecord r = Read(book, u"D4", TRUE);
  EXPECT_EQ(r.diagonalDown.nLineStyle, excel::xlDash);
  EXPECT_EQ(r.diagonalDown.nWeight, excel::xlThin);
  EXPECT_EQ(r.diagonalDown.crColor, 0x00FF00u);
  // No gridline rule for diagonals: the up diagonal is sent as "no line".
  EXPECT_EQ(r.diagonalUp.nLineStyle, excel::xlNone);
  EXPECT_EQ(r.edgeTop.nLineStyle, excel::xlContinuous);
}

TEST_F(CellBorders, AnErrorEndsTheBordersKeepingTheEdgesRead) {
  OpenBook book(b);
  book.host().FailOn(u"Border.LineStyle", 3, E_FAIL);  // the left edge
  const CellRecord r = Read(book, u"B2", TRUE);
  EXPECT_EQ(r.edgeTop.nLineStyle, excel::xlContinuous);
  EXPECT_EQ(r.edgeBottom.nWeight, excel::xlMedium);
  ExpectEdge(r.edgeLeft, {0, 0, 0, 0}, "left");
  ExpectEdge(r.edgeRight, {0, 0, 0, 0}, "right");
  EXPECT_EQ(r.diagonalDown.nLineStyle, 0);
}

TEST(ConditionBorders, OnlyTheEdgesWithALineStyleChangeAndDiagonalsNever) {
  WorkbookBuilder b;
  model::ConditionalRule rule;
  rule.type = excel::xlExpression;
  rule.formulas = {u"=TRUE"};
  model::DifferentialFormat look;
  look.border.bottom = Line(BorderStyle::Thick, Color::FromRgb(0x00AA00));
  look.border.left = Line(BorderStyle::None);
  b.Sheet(u"Sheet1").Condition("A1", rule, look);
  OpenBook book(b);
  CComPtr<excel::Borders> borders = CComPtr<excel::FormatCondition>(book.Cell(u"A1")->GetFormatConditions()->GetItem(_variant_t(1L)))->GetBorders();

  CellRecord r = FreshRecord();
  r.edgeTop = {excel::xlDot, excel::xlHairline, 0x111111, 0, {0, 0, 0}};
  r.edgeLeft = {excel::xlContinuous, excel::xlThick, 0x222222, 0, {0, 0, 0}};
  r.diagonalUp = {excel::xlContinuous, excel::xlThin, 0x333333};
  ReadCellBorders(nullptr, r, borders, TRUE, FALSE);
  ExpectEdge(r.edgeBottom, {excel::xlContinuous, excel::xlThick, 0x00AA00, 1}, "bottom");
  // "No line" from a condition: the style and the mark change, weight and colour stay.
  ExpectEdge(r.edgeLeft, {excel::xlNone, excel::xlThick, 0x222222, 1}, "left");
  ExpectEdge(r.edgeTop, {excel::xlDot, excel::xlHairline, 0x111111, 0}, "top");
  ExpectEdge(r.edgeRight, {0, 0, 0, 0}, "right");
  EXPECT_EQ(r.diagonalUp.crColor, 0x333333u);
}

}  // namespace
}  // namespace qg::reader_test
