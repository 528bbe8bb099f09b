// ReadCellText and ReadCellAlignment against the Excel stand-in.
#include <gtest/gtest.h>

#include "reader/cell_readers.h"
#include "reader/tests/reader_host.h"

namespace qg::reader_test {
namespace {

using model::Alignment;
using model::StyleSpec;

struct TextResult {
  CellRecord record;
  VARTYPE type = 0xFFFF;
  int length = -1;
};

TextResult ReadText(OpenBook& book, std::u16string_view address, LONG formulaFlag = 0) {
  TextResult r;
  r.record = FreshRecord();
  ReadCellText(nullptr, r.record, book.Cell(address), formulaFlag, &r.type, &r.length);
  ReadCellAlignment(r.record, book.Cell(address), r.length, r.type);
  return r;
}

TEST(ReadCellText, EscapesTheDisplayedText) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", u"Total {net} C:\\x").Value("A2", u"a{b}c").Value("A3", u"two\nlines");
  OpenBook book(b);
  TextResult r = ReadText(book, u"A1");
  EXPECT_EQ(std::u16string(r.record.szText), u"Total \\{net\\} C:\\\\x");
  EXPECT_EQ(r.length, 16);
  EXPECT_EQ(r.type, VT_BSTR);
  EXPECT_EQ(std::u16string(ReadText(book, u"A2").record.szText), u"a\\{b\\}c");
  EXPECT_EQ(std::u16string(ReadText(book, u"A3").record.szText), u"two\nlines");
}

TEST(ReadCellText, TextsOf4096UnitsOrMoreAreNotCarried) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1")
      .Value("A1", std::u16string(4095, u'x'))
      .Value("A2", std::u16string(4096, u'x'))
      .Value("A3", std::u16string(5000, u'y'));
  OpenBook book(b);
  TextResult r1 = ReadText(book, u"A1");
  EXPECT_EQ(std::u16string(r1.record.szText).size(), 4095u);
  TextResult r2 = ReadText(book, u"A2");
  EXPECT_EQ(r2.record.szText[0], 0);
  EXPECT_EQ(r2.length, 4096);
  TextResult r3 = ReadText(book, u"A3");
  EXPECT_EQ(r3.record.szText[0], 0);
  EXPECT_EQ(r3.length, 5000);
}

TEST(ReadCellText, CarriesFormulasOnlyWithTheFlagAndBelow512Units) {
  WorkbookBuilder b;
  std::u16string longFormula = u"=" + std::u16string(u"1+") + std::u16string(597, u'1');  // 600 units
  b.Sheet(u"Sheet1")
      .Value("A1", 1.0)
      .Value("A2", 2.0)
      .Value("A3", 3.0)
      .Formula("B1", u"=SUM(A1:A3)", 6.0)
      .Formula("B2", longFormula, 2.0)
      .Formula("B3", u"=\"{x}\"", u"{x}");
  OpenBook book(b);
  EXPECT_EQ(std::u16string(ReadText(book, u"B1", 1).record.szFormula), u"=SUM(A1:A3)");
  EXPECT_EQ(ReadText(book, u"B1", 0).record.szFormula[0], 0);
  EXPECT_EQ(ReadText(book, u"B2", 1).record.szFormula[0], 0);
  EXPECT_EQ(ReadText(book, u"A1", 1).record.szFormula[0], 0);
  // Formulas are not escaped; the displayed text is.
  TextResult r = ReadText(book, u"B3", 1);
  EXPECT_EQ(std::u16string(r.record.szFormula), u"=\"{x}\"");
  EXPECT_EQ(std::u16string(r.record.szText), u"\\{x\\}");
}

TEST(ReadCellText, AFormulaThatCannotBeReadIsDroppedButTheTextIsNot) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Formula("B1", u"=1+1", 2.0);
  OpenBook book(b);
  book.host().FailOn(u"Range.Formula", 1, E_FAIL);
  TextResult r = ReadText(book, u"B1", 1);
  EXPECT_EQ(r.record.szFormula[0], 0);
  EXPECT_EQ(std::u16string(r.record.szText), u"2");
  EXPECT_EQ(book.host().InjectedFaults(), 1u);

  book.host().FailOn(u"Range.HasFormula", 1, VBA_E_IGNORE);
  EXPECT_EQ(ReadText(book, u"B1", 1).record.szFormula[0], 0);
  EXPECT_EQ(book.host().InjectedFaults(), 2u);
}

TEST(ReadCellText, AnErrorReadingTheTextReachesTheCaller) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", u"x");
  OpenBook book(b);
  book.host().FailOn(u"Range.Text", 1, VBA_E_IGNORE);
  CellRecord record = FreshRecord();
  VARTYPE type = 0;
  int length = 0;
  try {
    ReadCellText(nullptr, record, book.Cell(u"A1"), 0, &type, &length);
    ADD_FAILURE() << "no error";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), VBA_E_IGNORE);
  }
}

uint32_t NumberStyle(WorkbookBuilder& b, std::u16string code) {
  StyleSpec spec;
  spec.numberFormat = std::move(code);
  return b.Style(spec);
}

uint32_t AlignStyle(WorkbookBuilder& b, LONG horizontal, int32_t rotation = 0) {
  StyleSpec spec;
  spec.alignment.horizontal = horizontal;
  spec.alignment.rotation = rotation;
  return b.Style(spec);
}

TEST(ReadCellAlignment, GeneralAlignmentFollowsTheValueType) {
  WorkbookBuilder b;
  const uint32_t currency = NumberStyle(b, u"$#,##0.00");
  const uint32_t date = NumberStyle(b, u"m/d/yyyy");
  const uint32_t centred = AlignStyle(b, excel::xlCenter);
  const uint32_t left = AlignStyle(b, excel::xlLeft);
  b.Sheet(u"Sheet1")
      .Value("A1", 12.5)
      .Value("A2", 12.5)
      .Style("A2", currency)
      .Value("A3", 45000.0)
      .Style("A3", date)
      .Value("A4", u"text")
      .Bool("A5", true)
      .Error("A6", model::CellError::NA)
      .Style("A7", currency)  // empty
      .Value("A8", 3.0)
      .Style("A8", centred)
      .Value("A9", 3.0)
      .Style("A9", left);
  OpenBook book(b);
  struct Case {
    const char16_t* cell;
    VARTYPE type;
    LONG hAlign;
  };
  const Case cases[] = {
      {u"A1", VT_R8, excel::xlRight},     {u"A2", VT_CY, excel::xlRight},   {u"A3", VT_DATE, excel::xlRight},
      {u"A4", VT_BSTR, excel::xlGeneral}, {u"A5", VT_BOOL, excel::xlGeneral}, {u"A6", VT_ERROR, excel::xlGeneral},
      {u"A7", VT_EMPTY, excel::xlGeneral}, {u"A8", VT_R8, excel::xlCenter},   {u"A9", VT_R8, excel::xlLeft},
  };
  for (const Case& c : cases) {
    const TextResult r = ReadText(book, c.cell);
    EXPECT_EQ(r.type, c.type) << Utf16ToUtf8(c.cell);
    EXPECT_EQ(r.record.nHAlign, c.hAlign) << Utf16ToUtf8(c.cell);
  }
}

// nTextFlags: a cell holding any value, an empty string included, says so (it stops a
// neighbour's overflow on the sheet); an empty cell does not; shrink to fit is carried.
TEST(ReadCellAlignment, TextFlagsTellValuesAndShrinkToFit) {
  WorkbookBuilder b;
  StyleSpec shrink;
  shrink.alignment.shrinkToFit = true;
  const uint32_t shrunk = b.Style(shrink);
  b.Sheet(u"Sheet1")
      .Value("A1", u"")
      .Value("A2", 0.0)
      .Style("A3", shrunk)  // empty
      .Value("A4", u"long text")
      .Style("A4", shrunk);
  OpenBook book(b);
  EXPECT_EQ(ReadText(book, u"A1").record.nTextFlags, kTextHasValue);
  EXPECT_EQ(ReadText(book, u"A2").record.nTextFlags, kTextHasValue);
  EXPECT_EQ(ReadText(book, u"A3").record.nTextFlags, kTextShrinkToFit);
  EXPECT_EQ(ReadText(book, u"A4").record.nTextFlags, kTextHasValue | kTextShrinkToFit);
  EXPECT_EQ(ReadText(book, u"A5").record.nTextFlags, 0u);
  EXPECT_EQ(book.host().CallCount(u"Range.ShrinkToFit"), 5u);
}

TEST(ReadCellAlignment, RotatedTextUnderGeneralAlignmentFollowsItsDirection) {
  WorkbookBuilder b;
  const uint32_t up = AlignStyle(b, excel::xlGeneral, 90);
  const uint32_t down = AlignStyle(b, excel::xlGeneral, 180);
  const uint32_t upCentred = AlignStyle(b, excel::xlCenter, 90);
  b.Sheet(u"Sheet1")
      .Value("A1", u"up")
      .Style("A1", up)
      .Value("A2", 5.0)
      .Style("A2", down)
      .Value("A3", u"up")
      .Style("A3", upCentred)
      .Value("A4", std::u16string(5000, u'z'))
      .Style("A4", up)
      .Style("A5", up);  // empty
  OpenBook book(b);
  EXPECT_EQ(ReadText(book, u"A1").record.nOrientation, excel::xlUpward);
  EXPECT_EQ(ReadText(book, u"A1").record.nHAlign, excel::xlRight);
  EXPECT_EQ(ReadText(book, u"A2").record.nOrientation, excel::xlDownward);
  EXPECT_EQ(ReadText(book, u"A2").record.nHAlign, excel::xlLeft);  // the orientation wins over the number
  EXPECT_EQ(ReadText(book, u"A3").record.nHAlign, excel::xlCenter);
  // A text too long to carry is still aligned by its length.
  EXPECT_EQ(ReadText(book, u"A4").record.nHAlign, excel::xlRight);
  EXPECT_EQ(ReadText(book, u"A5").record.nHAlign, excel::xlGeneral);
}

TEST(ReadCellAlignment, CarriesOrientationIndentWrapAndVerticalAlignment) {
  WorkbookBuilder b;
  StyleSpec spec;
  spec.alignment.horizontal = excel::xlRight;
  spec.alignment.vertical = excel::xlTop;
  spec.alignment.wrapText = true;
  spec.alignment.indent = 3;
  spec.alignment.rotation = 45;
  const uint32_t s = b.Style(spec);
  b.Sheet(u"Sheet1").Value("A1", u"x").Style("A1", s).Value("A2", u"y");
  OpenBook book(b);
  const TextResult r = ReadText(book, u"A1");
  EXPECT_EQ(r.record.nOrientation, 45);
  EXPECT_EQ(r.record.nIndentLevel, 3);
  EXPECT_EQ(r.record.bWrapText, 1);
  EXPECT_EQ(r.record.nHAlign, excel::xlRight);
  EXPECT_EQ(r.record.nVAlign, excel::xlTop);
  const TextResult d = ReadText(book, u"A2");
  EXPECT_EQ(d.record.nOrientation, excel::xlHorizontal);
  EXPECT_EQ(d.record.bWrapText, 0);
  EXPECT_EQ(d.record.nVAlign, excel::xlBottom);
}

}  // namespace
}  // namespace qg::reader_test
