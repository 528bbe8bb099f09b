// Cell members: Value, Text, Formula, HasFormula, alignment, Font, Characters, Interior, Borders.
#include <cmath>

#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using namespace testing;
using model::BorderStyle;
using model::Color;
using model::MakeRgb;
using model::StyleSpec;

// Checks what a Range reports about its cells: values, displayed text, formulas, alignment, fonts,
// fills and borders. A test registers styles with the WorkbookBuilder, which returns ids, attaches
// those ids to cells, builds the host and reads the properties back. The variant type counts as
// much as the value: for many properties, cells that disagree make the range answer VT_NULL.
// NumberStyle covers the commonest case, a style that sets nothing but its number format.
uint32_t NumberStyle(WorkbookBuilder& b, std::u16string code) {
  StyleSpec s;
  s.numberFormat = std::move(code);
  return b.Style(s);
}

TEST(CellValue, VariantTypes) {
  WorkbookBuilder b;
  uint32_t date = NumberStyle(b, u"m/d/yyyy");
  uint32_t time = NumberStyle(b, u"h:mm AM/PM");
  uint32_t money = NumberStyle(b, u"\"$\"#,##0.00");
  // The bracket holds a currency symbol and a locale, so the format counts as money. In the next
  // one the bracket holds only a locale, and the rest of the code makes it a date.
  uint32_t euro = NumberStyle(b, u"[$\u20AC-407] #,##0.00");
  uint32_t tagged = NumberStyle(b, u"[$-409]mmmm d, yyyy");
  // Colour names contain letters that are also date codes, the d in Red and the M in Magenta.
  // Bracketed colours must be skipped, or B6 and B7 would turn into dates.
  uint32_t red = NumberStyle(b, u"[Red]0.00");
  uint32_t magenta = NumberStyle(b, u"[Magenta]0");
  auto s = b.Sheet(u"S");
  s.Value("A1", 12.5).Value("A2", u"text").Bool("A3", true).Error("A4", model::CellError::Div0)
      .Error("A5", model::CellError::NA).Value("B1", 45000.0).Style("B1", date).Value("B2", 0.5).Style("B2", time)
      .Value("B3", 1234.5).Style("B3", money).Value("B4", 2.25).Style("B4", euro).Value("B5", 45000.0)
      .Style("B5", tagged).Value("B6", 3.0).Style("B6", red).Value("B7", 3.0).Style("B7", magenta)
      .Value("B8", 10.0).Style("B8", date);
  ExcelHost host(b.Build());
  auto value = [&](const char16_t* a) { return RangeOf(host, a)->GetValue(); };
  EXPECT_EQ(value(u"A1").vt, VT_R8);
  EXPECT_EQ(value(u"A1").dblVal, 12.5);
  EXPECT_EQ(value(u"A2").vt, VT_BSTR);
  EXPECT_EQ(value(u"A3").vt, VT_BOOL);
  EXPECT_EQ(value(u"A3").boolVal, VARIANT_TRUE);
  EXPECT_EQ(value(u"A4").vt, VT_ERROR);
  // The low word is Excel's error number: 0x7D7 is 2007 and 0x7FA is 2042.
  EXPECT_EQ(uint32_t(value(u"A4").scode), 0x800A07D7u);  // CVErr(xlErrDiv0)
  EXPECT_EQ(uint32_t(value(u"A5").scode), 0x800A07FAu);  // CVErr(xlErrNA)
  // A9 was never written; an untouched cell is empty, not zero or a text.
  EXPECT_EQ(value(u"A9").vt, VT_EMPTY);
  EXPECT_EQ(value(u"B1").vt, VT_DATE);
  // From March 1900 on, Excel's serial and the OLE date are equal, so 45000 passes unchanged.
  // Serial 10 in B8 is 10 January 1900, which is day 11 counted from 30 December 1899.
  EXPECT_EQ(value(u"B1").date, 45000.0);
  EXPECT_EQ(value(u"B8").date, 11.0);  // before March 1900 Excel's serials run a day behind
  EXPECT_EQ(value(u"B2").vt, VT_DATE);
  EXPECT_EQ(value(u"B3").vt, VT_CY);
  // VT_CY stores the amount times 10,000: 1234.5 becomes 12345000.
  EXPECT_EQ(value(u"B3").cyVal.int64, 12345000);
  EXPECT_EQ(value(u"B4").vt, VT_CY);
  EXPECT_EQ(value(u"B5").vt, VT_DATE);
  EXPECT_EQ(value(u"B6").vt, VT_R8);
  EXPECT_EQ(value(u"B7").vt, VT_R8);
}

TEST(CellValue, DatesOf1904Workbooks) {
  WorkbookBuilder b;
  b.Date1904();
  uint32_t date = NumberStyle(b, u"yyyy-mm-dd");
  b.Sheet(u"S").Value("A1", 0.0).Style("A1", date);
  ExcelHost host(b.Build());
  // The 1904 system starts 1462 days after the OLE epoch of 30 December 1899, so that offset is
  // added to the stored serial 0.
  EXPECT_EQ(RangeOf(host, u"A1")->GetValue().date, 1462.0);  // 1 January 1904
}

TEST(CellValue, MultiCellRangeIsATwoDimensionalArray) {
  WorkbookBuilder b;
  b.Sheet(u"S").Value("B2", 1.0).Value("C3", u"x");
  ExcelHost host(b.Build());
  _variant_t v = RangeOf(host, u"B2:C3")->GetValue();
  ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(SafeArrayGetDim(v.parray), 2u);
  // Indices are one-based, row first, so {2, 2} is C3. In a zero-based array of two by two this
  // index would be out of bounds and the read would fail.
  LONG idx[2] = {2, 2};
  _variant_t item;
  ASSERT_EQ(SafeArrayGetElement(v.parray, idx, &item), S_OK);
  EXPECT_EQ(item.vt, VT_BSTR);
  // Row 1, column 2 is C2. A blank cell fills its element with VT_EMPTY, so the array has no gaps.
  LONG first[2] = {1, 2};
  _variant_t empty;
  SafeArrayGetElement(v.parray, first, &empty);
  EXPECT_EQ(empty.vt, VT_EMPTY);
}

TEST(CellText, GeneralFormattingAndOtherValues) {
  WorkbookBuilder b;
  b.Sheet(u"S").Value("A1", 12.5).Value("A2", 1.0 / 3).Value("A3", 1e20).Value("A4", -3.0).Bool("A5", false)
      .Error("A6", model::CellError::Ref).Value("A7", u"a{b}c").Value("A8", 0.1 + 0.2).Value("A9", 1e-7);
  ExcelHost host(b.Build());
  auto text = [&](const char16_t* a) {
    _variant_t v = RangeOf(host, a)->GetText();
    // Text is a string even for numbers, booleans and errors; the helper checks that on every
    // call.
    EXPECT_EQ(v.vt, VT_BSTR);
    return Utf8(v.ToString());
  };
  EXPECT_EQ(text(u"A1"), "12.5");
  EXPECT_EQ(text(u"A2"), "0.333333");  // General fits the digits to the column
  EXPECT_EQ(text(u"A3"), "1E+20");
  EXPECT_EQ(text(u"A4"), "-3");
  EXPECT_EQ(text(u"A5"), "FALSE");
  EXPECT_EQ(text(u"A6"), "#REF!");
  // Braces in a cell's text are plain characters and must come through untouched.
  EXPECT_EQ(text(u"A7"), "a{b}c");
  // The stored sum is slightly above 0.3 in binary; General rounds it away.
  EXPECT_EQ(text(u"A8"), "0.3");
  EXPECT_EQ(text(u"A9"), "1E-07");
  EXPECT_EQ(text(u"B1"), "");
  EXPECT_EQ(RangeOf(host, u"A1:A2")->GetText().vt, VT_NULL);  // differing texts
  // Blank cells agree with each other, so the range answers a string here and not Null.
  EXPECT_EQ(Utf8(RangeOf(host, u"B1:B3")->GetText().ToString()), "");
}

TEST(CellText, NumberFormatsAndColumnWidths) {
  WorkbookBuilder b;
  uint32_t money = NumberStyle(b, u"#,##0.00");
  uint32_t date = NumberStyle(b, u"yyyy-mm-dd");
  uint32_t pct = NumberStyle(b, u"0%");
  // Widths are in points: 80 is about 107 pixels, room enough for column A's texts, while 20 is
  // about 27 pixels, too narrow for the nine digits in B1. Column C keeps the default width.
  b.Sheet(u"S").Value("A1", 1234.5).Style("A1", money).Value("A2", 45000.0).Style("A2", date).Value("A3", 0.25)
      .Style("A3", pct).Value("B1", 123456789.0).Style("B1", money).ColumnWidth(1, 1, 80).ColumnWidth(2, 2, 20)
      .Value("C1", 45000.0).Style("C1", date);
  ExcelHost host(b.Build());
  auto text = [&](const char16_t* a) { return Utf8(RangeOf(host, a)->GetText().ToString()); };
  EXPECT_EQ(text(u"A1"), "1,234.50");
  // The same serial 45000 fits as a date in the wide column A and turns into hash signs in column
  // C, so the outcome depends on the width alone.
  EXPECT_EQ(text(u"A2"), "2023-03-15");
  EXPECT_EQ(text(u"A3"), "25%");
  EXPECT_EQ(text(u"B1"), "###");  // a number that does not fit its column shows what "#" fit
  EXPECT_EQ(text(u"C1"), "########");  // nor does a date
}

// Values Excel shows in its standard-width columns stay shown: in a book whose default font is
// SimSun 11 the standard column is 72 pixels (8.38 characters of 8-pixel digits) and the Latin
// characters of SimSun are half-width (8 pixels), so an 8-character date fits. An indent takes
// three spaces of the default font a level, not three digits (a 125-pixel column of a Russian
// price list, indented three levels, shows its prices).
TEST(CellText, ValuesExcelShowsInCjkAndLargeFontsFit) {
  WorkbookBuilder b;
  model::Font simsun;
  simsun.name = u"\u5B8B\u4F53";  // SimSun as Chinese books name it
  // The default font decides how wide a digit is taken to be, so it has to be in place before the
  // texts are measured.
  b.DefaultFont(simsun);
  uint32_t date = NumberStyle(b, u"yyyy/m/d");
  uint32_t time = NumberStyle(b, u"h:mm:ss");
  b.Sheet(u"S").Value("A1", 45017.0).Style("A1", date).Value("A2", 0.521).Style("A2", time)
      .Value("A3", 12345678.0).ColumnWidth(1, 1, 54);  // the standard width: 72 pixels
  ExcelHost host(b.Build());
  // The host is a parameter because this test reads from two of them, with different default
  // fonts.
  auto text = [&](ExcelHost& h, const char16_t* a) { return Utf8(RangeOf(h, a)->GetText().ToString()); };
  // Eight characters of 8 pixels take 64 of the column's 72 pixels. Measuring the Latin characters
  // as full-width would give 128 and fill the cell with hash signs.
  EXPECT_EQ(text(host, u"A1"), "2023/4/1");
  // 0.521 of a day is 45014.4 seconds, that is 12:30:14 with the fraction dropped.
  EXPECT_EQ(text(host, u"A2"), "12:30:14");
  EXPECT_EQ(text(host, u"A3"), "12345678");

  WorkbookBuilder c;
  StyleSpec indented;
  // The escaped space gives one blank, and the underscore followed by a space reserves the width
  // of another. The expected text therefore has two blanks before the currency word.
  indented.numberFormat = u"#,##0\\ _ \"\u0440\u0443\u0431.\"";
  indented.alignment.horizontal = excel::xlRight;
  // Three levels take nine spaces of the default font from the column; nine digit widths would
  // leave too little room for the price.
  indented.alignment.indent = 3;
  const uint32_t ind = c.Style(indented);
  // 93.75 points are 125 pixels at 96 dots per inch.
  c.Sheet(u"S").Value("A1", 13990.0).Style("A1", ind).ColumnWidth(1, 1, 93.75);
  ExcelHost calibri(c.Build());
  EXPECT_EQ(text(calibri, u"A1"), "13,990  \u0440\u0443\u0431.");
}

TEST(CellText, GoesThroughTheCellTextProvider) {
  struct Shout : CellTextProvider {
    std::u16string DisplayText(const model::Workbook&, const model::Cell& c, std::u16string_view t,
                               double width) override {
      return c.type == model::CellType::Number ? u"#" + GeneralNumberText(width) : std::u16string(t) + u"!";
    }
    // Everything is classed as currency, whatever its format code, which makes the provider's
    // influence on Value visible.
    NumberKind Classify(std::u16string_view) override { return NumberKind::Currency; }
  };
  WorkbookBuilder b;
  // Column A is set to 30, while B and C keep the default of 48, which gives the merged area 48 +
  // 48 = 96.
  b.Sheet(u"S").Value("A1", 2.0).Value("A2", u"x").ColumnWidth(1, 1, 30).Merge("B1:C1").Value("B1", 1.0);
  ExcelHost host(b.Build());
  host.SetCellText(std::make_shared<Shout>());
  EXPECT_EQ(Utf8(RangeOf(host, u"A1")->GetText().ToString()), "#30");
  EXPECT_EQ(Utf8(RangeOf(host, u"B1")->GetText().ToString()), "#96");  // a merged cell is as wide as its area
  EXPECT_EQ(Utf8(RangeOf(host, u"A2")->GetText().ToString()), "x!");
  // Value asks the same provider: A1 has no currency format, yet it comes back as VT_CY because
  // Classify said so.
  EXPECT_EQ(RangeOf(host, u"A1")->GetValue().vt, VT_CY);
}

TEST(CellFormula, FormulaOrConstantText) {
  WorkbookBuilder b;
  // The first formula is given with its equals sign and the second without; Formula answers both
  // with exactly one. The last argument is the stored result.
  b.Sheet(u"S").Formula("A1", u"=SUM(B1:B3)", 6.0).Formula("A2", u"B1&\"x\"", u"1x").Value("A3", 12.5)
      .Value("A4", u"text").Bool("A5", true).Error("A6", model::CellError::NA);
  ExcelHost host(b.Build());
  auto f = [&](const char16_t* a) { return Utf8(RangeOf(host, a)->GetFormula().ToString()); };
  EXPECT_EQ(f(u"A1"), "=SUM(B1:B3)");
  EXPECT_EQ(f(u"A2"), "=B1&\"x\"");
  EXPECT_EQ(f(u"A3"), "12.5");
  EXPECT_EQ(f(u"A4"), "text");
  EXPECT_EQ(f(u"A5"), "TRUE");
  EXPECT_EQ(f(u"A6"), "#N/A");
  EXPECT_EQ(f(u"A7"), "");
  _variant_t has = RangeOf(host, u"A1")->GetHasFormula();
  EXPECT_EQ(has.vt, VT_BOOL);
  EXPECT_EQ(has.boolVal, VARIANT_TRUE);
  EXPECT_EQ(RangeOf(host, u"A3")->GetHasFormula().boolVal, VARIANT_FALSE);
  // A1 and A2 hold formulas and A3 a constant, so the cells disagree.
  EXPECT_EQ(RangeOf(host, u"A1:A3")->GetHasFormula().vt, VT_NULL);
  // This is the stored result. B1:B3 are blank and would sum to 0, so the 6 shows that Value does
  // not recalculate.
  EXPECT_EQ(RangeOf(host, u"A1")->GetValue().dblVal, 6.0);
}

TEST(CellAlignment, DefaultsAndOrientations) {
  WorkbookBuilder b;
  // Rotation uses the file format's encoding: 0 to 90 turns upward, 91 to 180 stands for 90 minus
  // the value, and 255 means stacked letters.
  auto aligned = [&](int rotation, int h, int v, int indent, bool wrap) {
    StyleSpec s;
    s.alignment.rotation = rotation;
    s.alignment.horizontal = h;
    s.alignment.vertical = v;
    s.alignment.indent = indent;
    s.alignment.wrapText = wrap;
    return b.Style(s);
  };
  uint32_t up = aligned(90, excel::xlCenter, excel::xlTop, 0, false);
  uint32_t down = aligned(180, excel::xlGeneral, excel::xlBottom, 0, false);
  uint32_t stacked = aligned(255, excel::xlGeneral, excel::xlBottom, 0, false);
  uint32_t tilted = aligned(45, excel::xlLeft, excel::xlCenter, 2, true);
  uint32_t tiltedDown = aligned(135, excel::xlGeneral, excel::xlBottom, 0, false);
  StyleSpec shrink;
  shrink.alignment.shrinkToFit = true;
  const uint32_t shrunk = b.Style(shrink);
  b.Sheet(u"S").Style("B1", up).Style("B2", down).Style("B3", stacked).Style("B4", tilted).Style("B5", tiltedDown)
      .Style("C1", shrunk).Style("C2", shrunk);
  ExcelHost host(b.Build());
  // The helper takes a pointer to a Range getter, so one lambda serves all the alignment
  // properties.
  auto get = [&](const char16_t* a, auto member) { return (RangeOf(host, a).p()->*member)(); };
  using R = excel::Range;
  // A1 has no style of its own; these lines fix the defaults.
  EXPECT_EQ(long(get(u"A1", &R::GetHorizontalAlignment)), excel::xlGeneral);
  EXPECT_EQ(long(get(u"A1", &R::GetVerticalAlignment)), excel::xlBottom);
  EXPECT_EQ(long(get(u"A1", &R::GetOrientation)), excel::xlHorizontal);
  EXPECT_EQ(long(get(u"A1", &R::GetIndentLevel)), 0);
  EXPECT_EQ(get(u"A1", &R::GetWrapText).boolVal, VARIANT_FALSE);
  // A quarter turn answers with Excel's named constant. Other angles come back as degrees, like
  // the 45 of B4.
  EXPECT_EQ(long(get(u"B1", &R::GetOrientation)), excel::xlUpward);
  EXPECT_EQ(long(get(u"B1", &R::GetHorizontalAlignment)), excel::xlCenter);
  EXPECT_EQ(long(get(u"B1", &R::GetVerticalAlignment)), excel::xlTop);
  EXPECT_EQ(long(get(u"B2", &R::GetOrientation)), excel::xlDownward);
  EXPECT_EQ(long(get(u"B3", &R::GetOrientation)), excel::xlVertical);
  EXPECT_EQ(long(get(u"B4", &R::GetOrientation)), 45);
  EXPECT_EQ(long(get(u"B4", &R::GetIndentLevel)), 2);
  EXPECT_EQ(get(u"B4", &R::GetWrapText).boolVal, VARIANT_TRUE);
  // 135 is stored for a downward tilt: 90 - 135 = -45.
  EXPECT_EQ(long(get(u"B5", &R::GetOrientation)), -45);
  EXPECT_EQ(get(u"B1", &R::GetOrientation).vt, VT_I4);
  EXPECT_EQ(get(u"B1:B2", &R::GetOrientation).vt, VT_NULL);
  EXPECT_EQ(get(u"A1", &R::GetShrinkToFit).boolVal, VARIANT_FALSE);
  EXPECT_EQ(get(u"C1", &R::GetShrinkToFit).boolVal, VARIANT_TRUE);
  // Cells that agree give their common value even when the range has more than one.
  EXPECT_EQ(get(u"C1:C2", &R::GetShrinkToFit).boolVal, VARIANT_TRUE);
  // The corners may come in any order: this is B1:C5, where only C1 and C2 shrink.
  EXPECT_EQ(get(u"B5:C1", &R::GetShrinkToFit).vt, VT_NULL);  // differing cells
}

// Size, underline and colour are left at the model's defaults; tests that need others set them
// afterwards.
model::Font MakeFont(std::u16string name, bool bold = false, bool italic = false,
                     model::Script script = model::Script::Normal) {
  model::Font f;
  f.name = std::move(name);
  f.bold = bold;
  f.italic = italic;
  f.script = script;
  return f;
}

TEST(CellFont, PlainCellReportsItsFont) {
  WorkbookBuilder b;
  StyleSpec s;
  s.font = MakeFont(u"Arial", true, false);
  s.font.size = 14;
  s.font.underline = excel::xlUnderlineStyleDouble;
  s.font.strikethrough = true;
  s.font.color = Color::FromRgb(MakeRgb(0xFF, 0, 0));
  s.font.script = model::Script::Superscript;
  b.Sheet(u"S").Value("A1", u"x").Style("A1", b.Style(s));
  ExcelHost host(b.Build());
  auto f = RangeOf(host, u"A1")->GetFont();
  EXPECT_EQ(f->GetBold().vt, VT_BOOL);
  EXPECT_EQ(f->GetBold().boolVal, VARIANT_TRUE);
  EXPECT_EQ(f->GetItalic().boolVal, VARIANT_FALSE);
  EXPECT_EQ(long(f->GetUnderline()), excel::xlUnderlineStyleDouble);
  EXPECT_EQ(f->GetStrikethrough().boolVal, VARIANT_TRUE);
  EXPECT_EQ(f->GetColor().vt, VT_R8);
  // Colour is a double with red in the low byte, so pure red is 255.
  EXPECT_EQ(double(f->GetColor()), 255.0);
  // Pure red is entry 3 of the default palette.
  EXPECT_EQ(long(f->GetColorIndex()), 3);
  EXPECT_EQ(double(f->GetSize()), 14.0);
  // The model keeps a single script setting, so superscript being true implies that subscript is
  // false.
  EXPECT_EQ(f->GetSuperscript().boolVal, VARIANT_TRUE);
  EXPECT_EQ(f->GetSubscript().boolVal, VARIANT_FALSE);
  EXPECT_EQ(Utf8(f->GetName().ToString()), "Arial");
  // The default font: automatic colour is black, ColorIndex xlAutomatic.
  auto d = RangeOf(host, u"B1")->GetFont();
  EXPECT_EQ(double(d->GetColor()), 0.0);
  EXPECT_EQ(long(d->GetColorIndex()), excel::xlAutomatic);
  EXPECT_EQ(Utf8(d->GetName().ToString()), "Calibri");
  EXPECT_EQ(long(d->GetUnderline()), excel::xlUnderlineStyleNone);
}

// "Hello World" with "World" in bold Arial: the cell's font mixes, each character reports its own.
TEST(CellFont, RichTextMixesAndCharactersReportEachRun) {
  WorkbookBuilder b;
  // A run is given by its length: 6 characters for "Hello " with its blank and 5 for "World",
  // together the 11 of the text.
  model::RunSpec first{6, MakeFont(u"Calibri")};
  model::RunSpec second{5, MakeFont(u"Arial", true)};
  // The size is pinned to that of the first run so that Size stays uniform while name and weight
  // differ.
  second.font.size = 11;
  b.Sheet(u"S").Rich("A1", u"Hello World", {first, second});
  ExcelHost host(b.Build());
  auto cell = RangeOf(host, u"A1");
  auto f = cell->GetFont();
  EXPECT_EQ(f->GetBold().vt, VT_NULL);
  EXPECT_EQ(f->GetName().vt, VT_NULL);
  EXPECT_EQ(f->GetItalic().vt, VT_BOOL);  // the same in both runs
  EXPECT_EQ(double(f->GetSize()), 11.0);

  auto all = cell->GetCharacters();
  EXPECT_EQ(all->GetCount(), 11);
  EXPECT_EQ(Utf8(all->GetText()), "Hello World");
  std::string names, bolds;
  // Character positions start at 1, so the loop includes the count itself.
  for (long i = 1; i <= all->GetCount(); ++i) {
    auto ch = cell->GetCharacters(_variant_t(i), _variant_t(1L));
    EXPECT_EQ(ch->GetCount(), 1);
    // One letter per character, C for Calibri or A for Arial, turns the run boundary into a string
    // that is easy to compare.
    names += Utf8(ch->GetFont()->GetName().ToString()).substr(0, 1);
    bolds += ch->GetFont()->GetBold().boolVal ? 'B' : '-';
  }
  EXPECT_EQ(names, "CCCCCCAAAAA");
  EXPECT_EQ(bolds, "------BBBBB");
  EXPECT_EQ(Utf8(cell->GetCharacters(_variant_t(7L), _variant_t(3L))->GetText()), "Wor");
  // Characters 5 to 7 are "o W", which crosses from the first run into the second, so bold has no
  // single answer.
  EXPECT_EQ(cell->GetCharacters(_variant_t(5L), _variant_t(3L))->GetFont()->GetBold().vt, VT_NULL);
  // Without a length the span runs to the end: characters 7 to 11.
  EXPECT_EQ(cell->GetCharacters(_variant_t(7L))->GetCount(), 5);
  // A start beyond the text gives an empty span and no error.
  EXPECT_EQ(cell->GetCharacters(_variant_t(20L), _variant_t(2L))->GetCount(), 0);
}

TEST(CellFont, RunWithoutFontShowsTheCellFontAndMixedRangesAreNull) {
  WorkbookBuilder b;
  StyleSpec italic;
  italic.font.italic = true;
  uint32_t it = b.Style(italic);
  auto s = b.Sheet(u"S");
  s.Rich("A1", u"ab", {});
  auto& wb = b.workbook();
  // The text is replaced directly in the model by one with explicit runs. Each gives a start from
  // 0, a length and a font id, where -1 means that the run names no font. Row 1, column 1 is A1.
  wb.Sheet(0).SetStringId(1, 1, wb.strings.AddRich(u"ab", {{0, 1, -1}, {1, 1, int32_t(wb.styles.AddFont(MakeFont(u"Arial")))}}));
  // The italic style makes the two cases distinguishable: a run without a font must pick it up,
  // while a run with one must not.
  s.Style("A1", it);
  s.Value("B1", u"plain").Style("C1", it);
  ExcelHost host(b.Build());
  auto first = RangeOf(host, u"A1")->GetCharacters(_variant_t(1L), _variant_t(1L))->GetFont();
  EXPECT_EQ(first->GetItalic().boolVal, VARIANT_TRUE);  // the cell's own font
  EXPECT_EQ(Utf8(first->GetName().ToString()), "Calibri");
  auto second = RangeOf(host, u"A1")->GetCharacters(_variant_t(2L), _variant_t(1L))->GetFont();
  // A run's font replaces the cell's font as a whole. Arial was made upright, so the cell's italic
  // does not carry over.
  EXPECT_EQ(second->GetItalic().boolVal, VARIANT_FALSE);
  EXPECT_EQ(RangeOf(host, u"B1:C1")->GetFont()->GetItalic().vt, VT_NULL);
  // B2 is blank but still has a font, the default one, and it agrees with B1.
  EXPECT_EQ(RangeOf(host, u"B1:B2")->GetFont()->GetItalic().vt, VT_BOOL);
}

TEST(CellInterior, NoFillSolidAndPatterns) {
  WorkbookBuilder b;
  // For a solid fill the first colour is the one seen. With a pattern it is the background, and
  // the pattern's own lines use the second.
  auto fill = [&](int pattern, Color color, Color patternColor = Color::Automatic()) {
    StyleSpec s;
    s.fill.pattern = pattern;
    s.fill.color = color;
    s.fill.patternColor = patternColor;
    return b.Style(s);
  };
  uint32_t red = fill(excel::xlPatternSolid, Color::FromRgb(MakeRgb(255, 0, 0)));
  uint32_t nearRed = fill(excel::xlPatternSolid, Color::FromRgb(MakeRgb(250, 10, 5)));
  Color indexed = Color::FromRgb(MakeRgb(0, 0, 128));
  indexed.paletteIndex = 25;  // the file named the second navy entry
  uint32_t byIndex = fill(excel::xlPatternSolid, indexed);
  uint32_t grid = fill(excel::xlPatternGray50, Color::FromRgb(MakeRgb(255, 255, 0)), Color::FromRgb(MakeRgb(0, 0, 255)));
  b.Sheet(u"S").Style("A1", red).Style("A2", nearRed).Style("A3", byIndex).Style("A4", grid);
  ExcelHost host(b.Build());
  auto in = [&](const char16_t* a) { return RangeOf(host, a)->GetInterior(); };
  auto none = in(u"B1");
  // An unfilled cell still reports white as its colour; only the index and the pattern reveal that
  // there is no fill.
  EXPECT_EQ(long(none->GetColorIndex()), excel::xlNone);
  EXPECT_EQ(none->GetColor().vt, VT_R8);
  EXPECT_EQ(double(none->GetColor()), 16777215.0);
  EXPECT_EQ(long(none->GetPattern()), excel::xlPatternNone);
  EXPECT_EQ(long(none->GetPatternColorIndex()), excel::xlAutomatic);
  EXPECT_EQ(long(in(u"A1")->GetColorIndex()), 3);
  EXPECT_EQ(double(in(u"A1")->GetColor()), 255.0);
  EXPECT_EQ(long(in(u"A1")->GetPattern()), excel::xlPatternSolid);
  EXPECT_EQ(long(in(u"A2")->GetColorIndex()), 3);  // the nearest palette colour
  // Color keeps the exact stored value even though the index is only an approximation.
  EXPECT_EQ(double(in(u"A2")->GetColor()), double(MakeRgb(250, 10, 5)));
  // Navy also stands at entry 11 of the default palette, so a search by colour could stop there.
  // The index stored with the colour has to win.
  EXPECT_EQ(long(in(u"A3")->GetColorIndex()), 25);
  EXPECT_EQ(long(in(u"A4")->GetPattern()), excel::xlPatternGray50);
  // Yellow is palette entry 6 and blue entry 5; background and pattern colour are looked up
  // separately.
  EXPECT_EQ(long(in(u"A4")->GetColorIndex()), 6);
  EXPECT_EQ(long(in(u"A4")->GetPatternColorIndex()), 5);
  EXPECT_EQ(double(in(u"A4")->GetPatternColor()), double(MakeRgb(0, 0, 255)));
  // Agreement is judged on the reported property: the two reds differ as colours, so Color is
  // Null, but both map to index 3, which the next line gets as a plain value.
  EXPECT_EQ(in(u"A1:A2")->GetColor().vt, VT_NULL);
  EXPECT_EQ(long(in(u"A1:A2")->GetColorIndex()), 3);
}

TEST(CellInterior, NearestIndexFollowsTheWorkbookPalette) {
  WorkbookBuilder b;
  b.PaletteColor(40, MakeRgb(12, 34, 56));
  StyleSpec s;
  s.fill.pattern = excel::xlPatternSolid;
  // This is one step away from entry 40 in red and in blue. The search must use the workbook's
  // changed entry; the default palette would lead to another index.
  s.fill.color = Color::FromRgb(MakeRgb(13, 34, 55));
  b.Sheet(u"S").Style("A1", b.Style(s));
  ExcelHost host(b.Build());
  EXPECT_EQ(long(RangeOf(host, u"A1")->GetInterior()->GetColorIndex()), 40);
}

model::BorderLine Line(BorderStyle st, Color c = Color::Automatic()) { return {st, c}; }

TEST(CellBorders, SharedEdgesShowOnBothCells) {
  WorkbookBuilder b;
  StyleSpec bottom;
  bottom.border.bottom = Line(BorderStyle::Medium, Color::FromRgb(MakeRgb(0, 0, 255)));
  StyleSpec right;
  right.border.right = Line(BorderStyle::Dashed);
  StyleSpec diag;
  diag.border.diagonal = Line(BorderStyle::Thin);
  // A cell has one diagonal line and a flag for each direction; only the downward one is set, so
  // the upward one must read as absent.
  diag.border.diagonalDown = true;
  // The styled cells have a free column between them, so their edges do not meet and each
  // neighbour's answer has a single source.
  b.Sheet(u"S").Style("B2", b.Style(bottom)).Style("D2", b.Style(right)).Style("F2", b.Style(diag));
  ExcelHost host(b.Build());
  auto edge = [&](const char16_t* a, long index) { return RangeOf(host, a)->GetBorders()->GetItem(index); };
  // B2's bottom is B3's top.
  EXPECT_EQ(long(edge(u"B2", excel::xlEdgeBottom)->GetLineStyle()), excel::xlContinuous);
  // The model's single style splits into two Excel properties: Medium is a continuous line with
  // medium weight.
  EXPECT_EQ(long(edge(u"B2", excel::xlEdgeBottom)->GetWeight()), excel::xlMedium);
  EXPECT_EQ(double(edge(u"B2", excel::xlEdgeBottom)->GetColor()), double(MakeRgb(0, 0, 255)));
  EXPECT_EQ(long(edge(u"B3", excel::xlEdgeTop)->GetLineStyle()), excel::xlContinuous);
  EXPECT_EQ(long(edge(u"B3", excel::xlEdgeTop)->GetWeight()), excel::xlMedium);
  EXPECT_EQ(double(edge(u"B3", excel::xlEdgeTop)->GetColor()), double(MakeRgb(0, 0, 255)));
  // D2's right is E2's left.
  EXPECT_EQ(long(edge(u"E2", excel::xlEdgeLeft)->GetLineStyle()), excel::xlDash);
  // Elsewhere no line: xlNone, thin, black.
  auto plain = edge(u"B2", excel::xlEdgeTop);
  EXPECT_EQ(long(plain->GetLineStyle()), excel::xlLineStyleNone);
  EXPECT_EQ(long(plain->GetWeight()), excel::xlThin);
  EXPECT_EQ(double(plain->GetColor()), 0.0);
  // C3's top edge is shared with C2, not with B2, so the blue line next to it must not show here.
  EXPECT_EQ(long(edge(u"C3", excel::xlEdgeTop)->GetLineStyle()), excel::xlLineStyleNone);
  // Diagonals belong to their own cell only.
  EXPECT_EQ(long(edge(u"F2", excel::xlDiagonalDown)->GetLineStyle()), excel::xlContinuous);
  EXPECT_EQ(long(edge(u"F2", excel::xlDiagonalUp)->GetLineStyle()), excel::xlLineStyleNone);
  EXPECT_EQ(long(edge(u"G2", excel::xlDiagonalDown)->GetLineStyle()), excel::xlLineStyleNone);
  // A range's bottom edge mixes when only some cells carry it.
  EXPECT_EQ(RangeOf(host, u"A2:B2")->GetBorders()->GetItem(excel::xlEdgeBottom)->GetLineStyle().vt, VT_NULL);
  // B2's bottom lies inside A1:C3, while the other inside edges have no line, so the answer is
  // mixed.
  EXPECT_EQ(RangeOf(host, u"A1:C3")->GetBorders()->GetItem(excel::xlInsideHorizontal)->GetLineStyle().vt, VT_NULL);
  auto borders = RangeOf(host, u"A1")->GetBorders();
  EXPECT_EQ(borders->GetCount(), 6);
  // XlBordersIndex runs from 5 to 12; 13 and 4 are its nearest neighbours outside and both fail.
  EXPECT_EQ(ErrorOf([&] { borders->GetItem(13); }), kXlError);
  EXPECT_EQ(ErrorOf([&] { borders->GetItem(4); }), kXlError);
}

TEST(CellBorders, ABorderKeepsItsBordersAlive) {
  WorkbookBuilder b;
  StyleSpec top;
  top.border.top = Line(BorderStyle::Thick);
  b.Sheet(u"S").Style("B2", b.Style(top));
  ExcelHost host(b.Build());
  // Declared outside the block so that both outlive the Borders object they come from.
  CComPtr<excel::Border> held;
  CComPtr<excel::Border> inside;
  {
    CComPtr<excel::Borders> borders = RangeOf(host, u"B2")->GetBorders();
    held = borders->GetItem(excel::xlEdgeTop);
    // A single cell has no inner edges, yet the index is valid and gives an object that reports no
    // line.
    inside = borders->GetItem(excel::xlInsideHorizontal);
    // Asked again, the same index gives the same object.
    EXPECT_EQ(borders->GetItem(excel::xlTop).p(), held.p());
  }
  // The range and the Borders are gone from the caller's hands; the Border still answers, with
  // an identity of its own.
  EXPECT_EQ(long(held->GetLineStyle()), excel::xlContinuous);
  EXPECT_EQ(long(held->GetWeight()), excel::xlThick);
  EXPECT_EQ(long(inside->GetLineStyle()), excel::xlLineStyleNone);
  // COM identity is settled by comparing IUnknown pointers. Two borders of one collection must
  // differ here, or a client would take them for the same object.
  CComPtr<IUnknown> a, c;
  ASSERT_EQ(held->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(inside->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&c)), S_OK);
  EXPECT_NE(a.p(), c.p());
  // Releasing one border must not pull the shared Borders away from the other, which is still in
  // use.
  held = nullptr;
  EXPECT_EQ(long(inside->GetLineStyle()), excel::xlLineStyleNone);
}

}  // namespace
}  // namespace qg::host
