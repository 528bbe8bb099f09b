#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "host/model/excel_constants.h"
#include "host/xlsx/tests/test_util.h"

namespace qg::xlsx::testing {
namespace {

using namespace model;
using namespace model::xlc;

const char* kCalibri11 = "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/></font></fonts>";

TEST(WorkbookLoadTest, ColumnWidthsInPoints) {
  struct Case {
    const char* font;       // default font element content
    const char* formatPr;   // sheetFormatPr attributes
    const char* cols;
    int col;
    double points;
  } cases[] = {
      // 9.140625 characters of Calibri 11 are 64 pixels: 48 points.
      {"<sz val=\"11\"/><name val=\"Calibri\"/>", "defaultRowHeight=\"15\"", "<col min=\"2\" max=\"2\" width=\"9.140625\" customWidth=\"1\"/>", 2, 48},
      // Default width from baseColWidth 8: 8.43 characters, 64 pixels, 48 points.
      {"<sz val=\"11\"/><name val=\"Calibri\"/>", "defaultRowHeight=\"15\"", "", 5, 48},
      {"<sz val=\"11\"/><name val=\"Calibri\"/>", "baseColWidth=\"10\" defaultRowHeight=\"15\"", "", 5, 60},
      {"<sz val=\"11\"/><name val=\"Calibri\"/>", "defaultColWidth=\"10.28515625\" defaultRowHeight=\"15\"", "", 3, 54},
      {"<sz val=\"11\"/><name val=\"Calibri\"/>", "defaultRowHeight=\"15\"", "<col min=\"1\" max=\"3\" width=\"20.7109375\" customWidth=\"1\"/>", 3, 108.75},
      // Arial 10 has the same maximum digit width (7 pixels).
      {"<sz val=\"10\"/><name val=\"Arial\"/>", "defaultRowHeight=\"12.75\"", "<col min=\"1\" max=\"1\" width=\"9.140625\"/>", 1, 48},
      // Calibri 12: 8-pixel digits; 9.140625 characters -> 73 pixels.
      {"<sz val=\"12\"/><name val=\"Calibri\"/>", "defaultRowHeight=\"16\"", "<col min=\"1\" max=\"1\" width=\"9.140625\"/>", 1, 54.75},
  };
  for (const Case& c : cases) {
    PackageBuilder b;
    b.Styles(StylesXml(std::string("<fonts count=\"1\"><font>") + c.font + "</font></fonts><cellXfs count=\"1\"><xf/></cellXfs>"));
    b.Sheet("S", std::string("<sheetFormatPr ") + c.formatPr + "/>" + (c.cols[0] ? std::string("<cols>") + c.cols + "</cols>" : "") + SheetData(""));
    auto wb = LoadOk(b);
    ASSERT_TRUE(wb);
    EXPECT_DOUBLE_EQ(wb->Sheet(0).ColumnWidth(c.col), c.points) << c.font << " " << c.formatPr << " " << c.cols;
  }
}

// A row with no stored height shows at the sheet's default height on whole pixels (the pixel
// below), as the sheet prints from the file: a 28-point font or a wrapped three-line text does not
// make it taller; only a stored height does. (LibreOffice prints sheetjs' defaultRowHeight 16 as
// 15.75, 14.4 and 14.5 as 14.25, 13 as 12.75, and these rows at that height.)
TEST(WorkbookLoadTest, RowsWithoutAStoredHeightKeepTheDefaultOnWholePixels) {
  for (const auto& [stored, shown] : std::vector<std::pair<std::string, double>>{
           {"16", 15.75}, {"14.4", 14.25}, {"14.5", 14.25}, {"13", 12.75}, {"15", 15}, {"12.75", 12.75}}) {
    PackageBuilder b;
    b.Styles(StylesXml(std::string("<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
                                   "<font><sz val=\"28\"/><name val=\"Calibri\"/></font></fonts>"
                                   "<cellXfs count=\"3\"><xf/><xf fontId=\"1\" applyFont=\"1\"/>"
                                   "<xf applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf></cellXfs>")));
    b.Sheet("S", "<sheetFormatPr defaultRowHeight=\"" + stored + "\"/>"
                 "<cols><col min=\"1\" max=\"1\" width=\"4\" customWidth=\"1\"/></cols>" +
                     SheetData("<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Big</t></is></c></row>"
                               "<row r=\"2\"><c r=\"A2\" s=\"2\" t=\"inlineStr\"><is><t>one two three</t></is></c></row>"
                               "<row r=\"3\" ht=\"36\" customHeight=\"1\"><c r=\"A3\" s=\"1\"><v>1</v></c></row>"));
    auto wb = LoadOk(b);
    ASSERT_TRUE(wb);
    const Worksheet& ws = wb->Sheet(0);
    EXPECT_DOUBLE_EQ(ws.RowHeight(1), shown) << stored;
    EXPECT_DOUBLE_EQ(ws.RowHeight(2), shown) << stored;
    EXPECT_DOUBLE_EQ(ws.RowHeight(3), 36) << stored;
    EXPECT_DOUBLE_EQ(ws.RowHeight(4), shown) << stored;
  }
}

TEST(WorkbookLoadTest, RowHeightsHiddenRowsAndColumns) {
  PackageBuilder b;
  b.Styles(StylesXml(std::string(kCalibri11) + "<cellXfs count=\"1\"><xf/></cellXfs>"));
  b.Sheet("S",
          "<sheetFormatPr defaultRowHeight=\"15\"/>"
          "<cols><col min=\"2\" max=\"3\" width=\"0\" hidden=\"1\" customWidth=\"1\"/><col min=\"4\" max=\"4\" width=\"18.7109375\" customWidth=\"1\"/></cols>" +
              SheetData("<row r=\"2\" ht=\"30\" customHeight=\"1\"><c r=\"A2\"><v>1</v></c></row>"
                        "<row r=\"3\" hidden=\"1\"><c r=\"A3\"><v>2</v></c></row>"
                        "<row r=\"4\" outlineLevel=\"1\" hidden=\"1\"/><row r=\"5\" collapsed=\"1\"/>"
                        "<row r=\"6\" ht=\"21.75\"/>"));
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Worksheet& ws = wb->Sheet(0);
  EXPECT_DOUBLE_EQ(ws.RowHeight(1), 15);
  EXPECT_DOUBLE_EQ(ws.RowHeight(2), 30);
  EXPECT_TRUE(ws.GetRowInfo(2).customHeight);
  EXPECT_TRUE(ws.IsRowHidden(3));
  EXPECT_TRUE(ws.IsRowHidden(4));
  EXPECT_EQ(ws.GetRowInfo(4).outlineLevel, 1);
  EXPECT_TRUE(ws.GetRowInfo(5).collapsed);
  EXPECT_FALSE(ws.IsRowHidden(5));
  EXPECT_DOUBLE_EQ(ws.RowHeight(6), 21.75);
  EXPECT_DOUBLE_EQ(ws.RowTop(7), 15 + 30 + 0 + 0 + 15 + 21.75);
  EXPECT_TRUE(ws.IsColumnHidden(2));
  EXPECT_TRUE(ws.IsColumnHidden(3));
  EXPECT_FALSE(ws.IsColumnHidden(4));
  EXPECT_DOUBLE_EQ(ws.ColumnWidth(4), 98.25);  // 131 px
  EXPECT_DOUBLE_EQ(ws.ColumnLeft(5), 48 + 98.25) << "hidden columns count 0";
}

TEST(WorkbookLoadTest, MergedAreasAndViewAndPageSetup) {
  PackageBuilder b;
  b.Sheet("S",
          "<sheetViews><sheetView tabSelected=\"1\" zoomScale=\"85\" workbookViewId=\"0\">"
          "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
          "<selection activeCell=\"A1\" sqref=\"A1\"/>"
          "<selection pane=\"bottomLeft\" activeCell=\"C5\" sqref=\"B2:D6 F8\"/></sheetView></sheetViews>" +
              SheetData("") +
              "<mergeCells count=\"2\"><mergeCell ref=\"B2:C3\"/><mergeCell ref=\"E1:H1\"/></mergeCells>"
              "<printOptions gridLines=\"1\"/><pageSetup orientation=\"landscape\"/>");
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Worksheet& ws = wb->Sheet(0);
  EXPECT_EQ(ws.MergeAreaAt(3, 3), (RangeRef{2, 2, 3, 3}));
  EXPECT_EQ(ws.MergeAreaAt(1, 6), (RangeRef{1, 5, 1, 8}));
  EXPECT_FALSE(ws.MergeAreaAt(4, 4));
  EXPECT_EQ(ws.view.zoomScale, 85);
  EXPECT_EQ(ws.view.activeCell, (CellRef{5, 3}));
  ASSERT_EQ(ws.view.selection.size(), 2u);
  EXPECT_EQ(ws.view.selection[0], (RangeRef{2, 2, 6, 4}));
  EXPECT_EQ(ws.view.selection[1], RangeRef::Cell(8, 6));
  EXPECT_EQ(ws.view.frozenRows, 1);
  EXPECT_TRUE(ws.pageSetup.printGridlines);
  EXPECT_TRUE(ws.pageSetup.landscape);
}

TEST(WorkbookLoadTest, SheetsNamesActiveSheetAndDateSystem) {
  PackageBuilder b;
  b.Sheet("First", SheetData(""));
  b.Sheet("Hidden One", SheetData(""), {}, "hidden");
  b.Sheet("Third", SheetData(""));
  b.WorkbookPr("<workbookPr date1904=\"1\"/>");
  b.BookViews("<workbookView activeTab=\"2\"/>");
  b.WorkbookExtra("<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">Third!$A$1:$D$20</definedName>"
                  "<definedName name=\"Rate\">First!$B$1</definedName>"
                  "<definedName name=\"Rate\" localSheetId=\"0\" hidden=\"1\">First!$C$1</definedName></definedNames>");
  auto wb = LoadOk(b, "Book Name.xlsx");
  ASSERT_TRUE(wb);
  ASSERT_EQ(wb->SheetCount(), 3u);
  EXPECT_EQ(wb->name, u"Book Name.xlsx");
  EXPECT_EQ(wb->Sheet(1).name, u"Hidden One");
  EXPECT_EQ(wb->Sheet(1).visibility, SheetVisibility::Hidden);
  EXPECT_EQ(wb->activeSheet, 2);
  EXPECT_EQ(wb->ActiveSheet()->name, u"Third");
  EXPECT_TRUE(wb->date1904);
  EXPECT_EQ(wb->PrintArea(2), u"=Third!$A$1:$D$20");
  EXPECT_EQ(wb->PrintAreaAddress(2), u"$A$1:$D$20");
  EXPECT_EQ(wb->FindName(u"rate", 0)->refersTo, u"=First!$C$1");
  EXPECT_TRUE(wb->FindName(u"rate", 0)->hidden);
  EXPECT_EQ(wb->FindName(u"rate", 2)->refersTo, u"=First!$B$1");
}

TEST(WorkbookLoadTest, ValuesOfEveryType) {
  PackageBuilder b;
  b.SharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"2\" uniqueCount=\"2\">"
                  "<si><t>plain</t></si><si><t xml:space=\"preserve\">line_x000D_&#10;two &amp; more</t></si></sst>");
  b.Sheet("S", SheetData("<row r=\"1\"><c r=\"A1\"><v>12.5</v></c><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
                         "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c>"
                         "<c r=\"F1\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"G1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
                         "<c r=\"H1\" t=\"d\"><v>2024-03-01T12:00:00</v></c><c r=\"I1\" s=\"0\"/><c><v>-1E-3</v></c></row>"));
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Worksheet& ws = wb->Sheet(0);
  EXPECT_DOUBLE_EQ(ws.GetCell(1, 1).number, 12.5);
  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 2)), u"plain");
  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 3)), u"line\r\ntwo & more");
  EXPECT_TRUE(ws.GetCell(1, 4).boolean);
  EXPECT_EQ(ws.GetCell(1, 5).error, CellError::Div0);
  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 6)), u"inline");
  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 7)), u"ab");
  EXPECT_EQ(ws.Formula(1, 7), u"=\"a\"&\"b\"");
  EXPECT_DOUBLE_EQ(ws.GetCell(1, 8).number, 45352.5) << "2024-03-01 12:00 in the 1900 system";
  EXPECT_TRUE(ws.GetCell(1, 9).stored);
  EXPECT_EQ(ws.GetCell(1, 9).type, CellType::Empty);
  EXPECT_DOUBLE_EQ(ws.GetCell(1, 10).number, -0.001) << "a cell without r follows the previous one";
}

// A cell holds 32,767 units of text, as in Excel: a longer text is cut there, never inside a
// surrogate pair, whether shared, inline or a formula's result.
TEST(WorkbookLoadTest, TextsLongerThanACellHoldsAreCut) {
  const std::string cut(32766, 'a');
  const std::string pair = "\xF0\x9F\x98\x80";  // one character, two units: 32,766 and 32,767
  PackageBuilder b;
  b.SharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" + cut + "bb" +
                  std::string(40000, 'c') + "</t></si><si><r><t>" + cut + "</t></r><r><t>" + pair + "d</t></r></si></sst>");
  b.Sheet("S", SheetData("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                         "<c r=\"C1\" t=\"inlineStr\"><is><t>" + cut + pair + "</t></is></c>"
                         "<c r=\"D1\" t=\"str\"><f>REPT(\"a\",40000)</f><v>" + std::string(40000, 'e') + "</v></c></row>"));
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const model::Worksheet& ws = wb->Sheet(0);
  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 1)), std::u16string(32766, u'a') + u"b");
  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 2)), std::u16string(32766, u'a')) << "the pair does not fit";
  EXPECT_EQ(wb->strings.Runs(ws.GetCell(1, 2).string).size(), 1u) << "the run past the end goes";
  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 3)), std::u16string(32766, u'a'));
  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 4)).size(), 32767u);
}

TEST(WorkbookLoadTest, RichTextRuns) {
  PackageBuilder b;
  b.Styles(StylesXml(std::string(kCalibri11) + "<cellXfs count=\"1\"><xf/></cellXfs>"));
  b.SharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<si><r><t xml:space=\"preserve\">Plain </t></r><r><rPr><b/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><rFont val=\"Arial\"/></rPr><t>bold</t></r>"
                  "<r><rPr><i/><vertAlign val=\"superscript\"/></rPr><t>2</t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si></sst>");
  b.Sheet("S", SheetData("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"));
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  Cell c = wb->Sheet(0).GetCell(1, 1);
  EXPECT_EQ(wb->Sheet(0).StringOf(c), u"Plain bold2");
  auto runs = wb->strings.Runs(c.string);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].font, -1) << "a run without properties shows the cell's font";
  EXPECT_EQ(runs[1].start, 6u);
  EXPECT_EQ(runs[1].length, 4u);
  const Font& bold = wb->styles.fonts[size_t(runs[1].font)];
  EXPECT_TRUE(bold.bold);
  EXPECT_EQ(bold.name, u"Arial");
  EXPECT_DOUBLE_EQ(bold.size, 14);
  EXPECT_EQ(bold.color.rgb, 0x0000FFu);
  const Font& sup = wb->styles.fonts[size_t(runs[2].font)];
  EXPECT_TRUE(sup.italic);
  EXPECT_EQ(sup.script, Script::Superscript);
  EXPECT_EQ(sup.name, u"Calibri") << "missing properties come from the default font";
}

TEST(WorkbookLoadTest, SharedFormulasAreExpandedPerCell) {
  PackageBuilder b;
  b.Sheet("S", SheetData(
                   "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" ref=\"B2:C4\" si=\"0\">A2*$A$1+Other!B$1+SUM(A:A)</f><v>1</v></c>"
                   "<c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"
                   "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>3</v></c></row>"
                   "<row r=\"4\"><c r=\"C4\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
                   "<c r=\"E4\"><f t=\"array\" ref=\"E4:E5\">A1:A2*2</f><v>5</v></c></row>"));
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Worksheet& ws = wb->Sheet(0);
  EXPECT_EQ(ws.Formula(2, 2), u"=A2*$A$1+Other!B$1+SUM(A:A)");
  EXPECT_EQ(ws.Formula(2, 3), u"=B2*$A$1+Other!C$1+SUM(B:B)");
  EXPECT_EQ(ws.Formula(3, 2), u"=A3*$A$1+Other!B$1+SUM(A:A)");
  EXPECT_EQ(ws.Formula(4, 3), u"=B4*$A$1+Other!C$1+SUM(B:B)");
  EXPECT_DOUBLE_EQ(ws.GetCell(4, 3).number, 4);
  RangeRef area;
  EXPECT_TRUE(ws.IsArrayFormula(4, 5, &area));
  EXPECT_EQ(area, (RangeRef{4, 5, 5, 5}));
  EXPECT_EQ(ws.Formula(4, 5), u"=A1:A2*2");
}

// A cell as the tests below name it: "none" (no slot), "empty", "n:<number>", "s:<text>",
// "b:<0|1>" or "e", then "/s<style>" for a style other than 0 and "|<formula>" for a formula.
std::u16string Shown(const Worksheet& ws, int32_t r, int32_t c) {
  const Cell cell = ws.GetCell(r, c);
  if (!cell.stored) return u"none";
  auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  std::u16string out;
  switch (cell.type) {
    case CellType::Empty: out = u"empty"; break;
    case CellType::Number: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", cell.number);
      out = u"n:" + wide(buf);
      break;
    }
    case CellType::String: out = u"s:" + std::u16string(ws.StringOf(cell)); break;
    case CellType::Boolean: out = cell.boolean ? u"b:1" : u"b:0"; break;
    case CellType::Error: out = u"e"; break;
  }
  if (cell.style) out += u"/s" + wide(std::to_string(cell.style));
  if (cell.hasFormula) out += u"|" + std::u16string(ws.Formula(r, c));
  return out;
}

TEST(WorkbookLoadTest, RowsAndCellsAsTheSheetDataGivesThem) {
  PackageBuilder b;
  b.Styles(StylesXml(std::string(kCalibri11) + "<cellXfs count=\"2\"><xf/><xf/></cellXfs>"));
  b.Sheet("S",
          "<sheetData xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          // Texts that look like markup; a rich inline string.
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lt;row r=\"2\"&gt; x &amp; y_x0041_</t></is></c>"
          "<c r=\"B1\" t=\"inlineStr\"><is><t><![CDATA[<row r=\"1\"><c>]]></t></is></c>"
          "<c r=\"C1\" t=\"inlineStr\"><is><r><rPr><b/><sz val=\"9\"/></rPr><t>bold</t></r><r><t xml:space=\"preserve\"> plain</t></r></is></c></row>"
          "<!-- <row r=\"2\"><c r=\"A2\"><v>9</v></c></row> -->"
          // Rows without a number follow the row before; a '<' inside a quoted attribute value.
          "<row><c><v>2</v></c><c t=\"inlineStr\"><is><t>two</t></is></c></row>"
          "<row spans=\"1:2\"><c note=\"<row r='9'>\"><v>3</v></c></row>"
          // A prefixed row; rows out of order; row 1 again: its cells take the later style and
          // keep their values.
          "<x:row r=\"5\"><x:c r=\"C5\"><x:v>5</x:v></x:c></x:row>"
          "<row r=\"7\"><c r=\"A7\"><v>7</v></c></row><row r=\"6\"><c r=\"A6\"><v>6</v></c></row>"
          "<row r=\"1\" ht=\"30\" customHeight=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"D1\"><v>4</v></c></row>"
          // A shared formula whose master is given again half-way; a dependent without a master.
          "<row r=\"8\"><c r=\"E8\"><f t=\"shared\" ref=\"E8:E11\" si=\"3\">A8*2</f><v>0</v></c></row>"
          "<row r=\"9\"><c r=\"E9\"><f t=\"shared\" si=\"3\"/><v>0</v></c><c r=\"F9\"><f t=\"shared\" si=\"4\"/><v>1</v></c></row>"
          "<row r=\"10\"><c r=\"E10\"><f t=\"shared\" ref=\"E10:E11\" si=\"3\">B10+1</f><v>0</v></c></row>"
          "<row r=\"11\"><c r=\"E11\"><f t=\"shared\" si=\"3\"/><v>0</v></c></row>"
          "</sheetData>");
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Worksheet& ws = wb->Sheet(0);
  const struct {
    int32_t row, col;
    std::u16string shown;
  } cells[] = {
      {1, 1, u"s:<row r=\"2\"> x & yA/s1"}, {1, 2, u"s:<row r=\"1\"><c>"}, {1, 3, u"s:bold plain"},
      {1, 4, u"n:4"}, {2, 1, u"n:2"}, {2, 2, u"s:two"}, {3, 1, u"n:3"}, {4, 1, u"none"},
      {5, 3, u"n:5"}, {6, 1, u"n:6"}, {7, 1, u"n:7"},
      {8, 5, u"n:0|=A8*2"}, {9, 5, u"n:0|=A9*2"}, {9, 6, u"n:1"},
      {10, 5, u"n:0|=B10+1"}, {11, 5, u"n:0|=B11+1"},
  };
  for (const auto& c : cells) EXPECT_EQ(Shown(ws, c.row, c.col), c.shown) << FormatCellRef({c.row, c.col});
  EXPECT_EQ(ws.CellCount(), 15u);
  EXPECT_DOUBLE_EQ(ws.RowHeight(1), 30);
  auto runs = wb->strings.Runs(ws.GetCell(1, 3).string);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].length, 4u);
  ASSERT_GE(runs[0].font, 0);
  EXPECT_TRUE(wb->styles.fonts[size_t(runs[0].font)].bold);
  EXPECT_DOUBLE_EQ(wb->styles.fonts[size_t(runs[0].font)].size, 9);
  EXPECT_EQ(runs[1].font, -1);
}

TEST(WorkbookLoadTest, SharedStringItemsInOrderWhereverTheyStand) {
  const std::string items =
      "<si><t>plain</t></si>"
      "<si><t>&lt;si&gt; _x000D_ &amp; 1</t></si><!-- <si><t>not an item</t></si> -->"
      "<si><t><![CDATA[<si><t>cdata]]></t></si>"
      "<x:wrap xmlns:x=\"urn:other\"><si><t>wrapped</t></si></x:wrap>"
      "<si/>"
      "<si><r><t>run without font</t></r></si>"
      "<si><r><rPr><b/></rPr><t>bold</t></r><rPh sb=\"0\" eb=\"1\"><t>phon</t></rPh></si>";
  const char16_t* texts[] = {u"plain", u"<si> \r & 1", u"<si><t>cdata", u"wrapped", u"", u"run without font", u"bold"};
  const int n = int(std::size(texts));
  auto book = [&](int cells) {
    std::string row = "<row r=\"1\">";
    for (int i = 0; i < cells; ++i) row += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
    PackageBuilder b;
    b.Styles(StylesXml(std::string(kCalibri11) + "<cellXfs count=\"1\"><xf/></cellXfs>"));
    b.SharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>");
    b.Sheet("S", SheetData(row + "</row>"));
    return b;
  };
  auto wb = LoadOk(book(n));
  ASSERT_TRUE(wb);
  const Worksheet& ws = wb->Sheet(0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(ws.StringOf(ws.GetCell(1, i + 1)), texts[i]) << "item " << i;
  auto plainRun = wb->strings.Runs(ws.GetCell(1, 6).string);
  ASSERT_EQ(plainRun.size(), 1u);
  EXPECT_EQ(plainRun[0].font, -1);
  auto bold = wb->strings.Runs(ws.GetCell(1, 7).string);
  ASSERT_EQ(bold.size(), 1u) << "phonetic runs are not text";
  EXPECT_TRUE(wb->styles.fonts[size_t(bold[0].font)].bold);
  // Exactly those items: the commented-out one does not count.
  EXPECT_THAT(LoadError(book(n + 1).Build()), ::testing::HasSubstr("refers to shared string 7, but the table has 7"));
}

const char* kTheme =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
    "<a:clrScheme name=\"C\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"44546A\"/></a:dk2>"
    "<a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
    "<a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2><a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3>"
    "<a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4><a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5>"
    "<a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6><a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink>"
    "<a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink></a:clrScheme>"
    "<a:fontScheme name=\"F\"><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont><a:minorFont><a:latin typeface=\"Candara\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"M\"><a:lnStyleLst><a:ln w=\"6350\"/><a:ln w=\"12700\"/><a:ln w=\"19050\"/></a:lnStyleLst></a:fmtScheme>"
    "</a:themeElements></a:theme>";

TEST(WorkbookLoadTest, StylesResolveThemeTintAndPalette) {
  PackageBuilder b;
  b.Theme(kTheme);
  b.Styles(StylesXml(
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000&quot;kg&quot;\"/></numFmts>"
      "<colors><indexedColors>"
      "<rgbColor rgb=\"00000000\"/><rgbColor rgb=\"00FFFFFF\"/><rgbColor rgb=\"00FF0000\"/><rgbColor rgb=\"0000FF00\"/>"
      "<rgbColor rgb=\"000000FF\"/><rgbColor rgb=\"00FFFF00\"/><rgbColor rgb=\"00FF00FF\"/><rgbColor rgb=\"0000FFFF\"/>"
      "<rgbColor rgb=\"00000000\"/><rgbColor rgb=\"00FFFFFF\"/><rgbColor rgb=\"00123456\"/></indexedColors></colors>"
      "<fonts count=\"3\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/></font>"
      "<font><b/><u val=\"double\"/><strike/><sz val=\"9\"/><color theme=\"4\" tint=\"0.39997558519241921\"/><name val=\"Arial\"/></font>"
      "<font><i/><vertAlign val=\"subscript\"/><u/><sz val=\"11\"/><color indexed=\"10\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor theme=\"0\" tint=\"-0.249977111117893\"/><bgColor indexed=\"64\"/></patternFill></fill>"
      "<fill><patternFill patternType=\"darkUp\"><fgColor rgb=\"FF00FF00\"/><bgColor indexed=\"10\"/></patternFill></fill></fills>"
      "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
      "<border diagonalUp=\"1\"><left style=\"thin\"><color auto=\"1\"/></left><right style=\"mediumDashDot\"><color rgb=\"FF0000FF\"/></right>"
      "<top style=\"double\"/><bottom style=\"hair\"><color theme=\"5\"/></bottom><diagonal style=\"dashed\"/></border></borders>"
      "<cellXfs count=\"4\"><xf/><xf fontId=\"1\" fillId=\"2\" borderId=\"1\" numFmtId=\"164\" applyAlignment=\"1\">"
      "<alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\" indent=\"2\" textRotation=\"90\"/></xf>"
      "<xf fontId=\"2\" fillId=\"3\" numFmtId=\"14\"><alignment textRotation=\"255\" horizontal=\"centerContinuous\" vertical=\"center\"/></xf>"
      "<xf fontId=\"9\" fillId=\"9\"/></cellXfs>"));
  b.Sheet("S", SheetData("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c><c r=\"C1\" s=\"3\"/><c r=\"D1\" s=\"99\"/></row>"));
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Styles& st = wb->styles;
  EXPECT_TRUE(wb->customPalette);
  EXPECT_EQ(wb->PaletteColor(3), RgbFromHex(0x123456)) << "indexed 10 is palette entry 3";
  const CellFormat& f1 = st.Format(wb->Sheet(0).GetCell(1, 1).style);
  const Font& font1 = st.FontOf(f1);
  EXPECT_TRUE(font1.bold);
  EXPECT_TRUE(font1.strikethrough);
  EXPECT_EQ(font1.underline, xlUnderlineStyleDouble);
  EXPECT_EQ(font1.name, u"Arial");
  EXPECT_EQ(font1.color.rgb, RgbFromHex(0x8FAADC)) << "accent1 lighter 40%";
  const Fill& fill1 = st.FillOf(f1);
  EXPECT_EQ(fill1.pattern, xlPatternSolid);
  EXPECT_EQ(fill1.color.rgb, RgbFromHex(0xBFBFBF)) << "theme 0 is lt1 (white), darker 25%";
  const Border& b1 = st.BorderOf(f1);
  EXPECT_EQ(b1.left.style, BorderStyle::Thin);
  EXPECT_TRUE(b1.left.color.isAutomatic());
  EXPECT_EQ(ExcelLineStyle(b1.right.style), xlDashDot);
  EXPECT_EQ(ExcelBorderWeight(b1.right.style), xlMedium);
  EXPECT_EQ(b1.right.color.rgb, 0xFF0000u);
  EXPECT_EQ(ExcelLineStyle(b1.top.style), xlDouble);
  EXPECT_EQ(b1.bottom.color.rgb, RgbFromHex(0xED7D31));
  EXPECT_TRUE(b1.diagonalUp);
  EXPECT_FALSE(b1.diagonalDown);
  EXPECT_EQ(b1.diagonal.style, BorderStyle::Dashed);
  EXPECT_EQ(f1.alignment.horizontal, xlCenter);
  EXPECT_EQ(f1.alignment.vertical, xlTop);
  EXPECT_TRUE(f1.alignment.wrapText);
  EXPECT_EQ(f1.alignment.indent, 2);
  EXPECT_EQ(f1.alignment.ExcelOrientation(), xlUpward);
  EXPECT_EQ(st.NumberFormatCode(f1.numberFormat), u"0.000\"kg\"");

  const CellFormat& f2 = st.Format(wb->Sheet(0).GetCell(1, 2).style);
  const Font& font2 = st.FontOf(f2);
  EXPECT_EQ(font2.color.rgb, RgbFromHex(0x123456));
  EXPECT_EQ(font2.color.paletteIndex, 3);
  EXPECT_EQ(font2.script, Script::Subscript);
  EXPECT_EQ(font2.underline, xlUnderlineStyleSingle);
  const Fill& fill2 = st.FillOf(f2);
  EXPECT_EQ(fill2.pattern, xlPatternUp);
  EXPECT_EQ(fill2.color.rgb, RgbFromHex(0x123456)) << "a pattern's background is the interior colour";
  EXPECT_EQ(fill2.patternColor.rgb, RgbFromHex(0x00FF00));
  EXPECT_EQ(f2.alignment.ExcelOrientation(), xlVertical);
  EXPECT_EQ(f2.alignment.horizontal, xlCenterAcrossSelection);
  EXPECT_EQ(st.NumberFormatCode(f2.numberFormat), u"m/d/yyyy");
  // Out-of-range font and fill ids fall back to 0; an unknown style index to style 0.
  const CellFormat& f3 = st.Format(wb->Sheet(0).GetCell(1, 3).style);
  EXPECT_EQ(f3.font, 0u);
  EXPECT_EQ(wb->Sheet(0).GetCell(1, 4).style, 0u);
  EXPECT_EQ(wb->theme.minorFont, u"Candara");
  EXPECT_DOUBLE_EQ(wb->theme.lineWidths[0], 0.5);
}

TEST(WorkbookLoadTest, ConditionalFormatsMapToExcelTypes) {
  PackageBuilder b;
  b.Styles(StylesXml(std::string(kCalibri11) +
                     "<cellXfs count=\"1\"><xf/></cellXfs><dxfs count=\"2\">"
                     "<dxf><font><b/><color rgb=\"FF9C0006\"/></font><fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf>"
                     "<dxf><border><bottom style=\"thin\"><color auto=\"1\"/></bottom></border></dxf></dxfs>"));
  b.Sheet("S", SheetData("") +
                   "<conditionalFormatting sqref=\"A1:A10 C1\">"
                   "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"2\" operator=\"between\"><formula>5</formula><formula>$B$1</formula></cfRule>"
                   "<cfRule type=\"expression\" dxfId=\"1\" priority=\"1\" stopIfTrue=\"1\"><formula>MOD(ROW(),2)=0</formula></cfRule></conditionalFormatting>"
                   "<conditionalFormatting sqref=\"B1:B5\">"
                   "<cfRule type=\"containsText\" dxfId=\"0\" priority=\"3\" operator=\"containsText\" text=\"ab\"><formula>NOT(ISERROR(SEARCH(\"ab\",B1)))</formula></cfRule>"
                   "<cfRule type=\"notContainsBlanks\" priority=\"4\"><formula>LEN(TRIM(B1))&gt;0</formula></cfRule>"
                   "<cfRule type=\"timePeriod\" priority=\"5\" timePeriod=\"lastWeek\"><formula>AND(TODAY()-ROUNDDOWN(B1,0)&gt;=(WEEKDAY(TODAY())),TODAY()-ROUNDDOWN(B1,0)&lt;(WEEKDAY(TODAY())+7))</formula></cfRule>"
                   "<cfRule type=\"top10\" priority=\"6\" rank=\"3\" bottom=\"1\" percent=\"1\"/>"
                   "<cfRule type=\"aboveAverage\" priority=\"7\" aboveAverage=\"0\"/>"
                   "<cfRule type=\"duplicateValues\" priority=\"8\"/>"
                   "<cfRule type=\"containsErrors\" priority=\"9\"><formula>ISERROR(B1)</formula></cfRule>"
                   "<cfRule type=\"colorScale\" priority=\"10\"><colorScale><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FFF8696B\"/><color rgb=\"FF63BE7B\"/></colorScale></cfRule>"
                   "<cfRule type=\"dataBar\" priority=\"11\"><dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar>"
                   "<extLst><ext uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\"><x14:id>{00000000-0001}</x14:id></ext></extLst></cfRule>"
                   "<cfRule type=\"iconSet\" priority=\"12\"><iconSet iconSet=\"3Arrows\"><cfvo type=\"percent\" val=\"0\"/><cfvo type=\"percent\" val=\"33\"/><cfvo type=\"percent\" val=\"67\"/></iconSet></cfRule>"
                   "</conditionalFormatting>"
                   "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\"><x14:conditionalFormattings>"
                   "<x14:conditionalFormatting><x14:cfRule type=\"dataBar\" id=\"{00000000-0001}\"><x14:dataBar/></x14:cfRule><xm:sqref>B1:B5</xm:sqref></x14:conditionalFormatting>"
                   "<x14:conditionalFormatting><x14:cfRule type=\"cellIs\" priority=\"13\" operator=\"greaterThan\" id=\"{2}\"><xm:f>Other!$A$1</xm:f>"
                   "<x14:dxf><font><i/></font></x14:dxf></x14:cfRule><xm:sqref>D1:D3</xm:sqref></x14:conditionalFormatting>"
                   "</x14:conditionalFormattings></ext></extLst>");
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Worksheet& ws = wb->Sheet(0);
  ASSERT_EQ(ws.conditionalRules.size(), 13u);
  struct Expect { int32_t type; int32_t priority; } expected[] = {
      {xlCellValue, 2}, {xlExpression, 1}, {xlTextString, 3}, {xlNoBlanksCondition, 4}, {xlTimePeriod, 5},
      {xlTop10, 6}, {xlAboveAverageCondition, 7}, {xlUniqueValues, 8}, {xlErrorsCondition, 9},
      {xlColorScale, 10}, {xlDatabar, 11}, {xlIconSets, 12}, {xlCellValue, 13}};
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(ws.conditionalRules[i].type, expected[i].type) << i;
    EXPECT_EQ(ws.conditionalRules[i].priority, expected[i].priority) << i;
  }
  const ConditionalRule& between = ws.conditionalRules[0];
  EXPECT_EQ(between.op, xlBetween);
  ASSERT_EQ(between.formulas.size(), 2u);
  EXPECT_EQ(between.formulas[0], u"=5");
  EXPECT_EQ(between.formulas[1], u"=$B$1");
  EXPECT_EQ(between.AppliesToAddress(), "$A$1:$A$10,$C$1");
  EXPECT_EQ(between.dxf, 0);
  EXPECT_TRUE(ws.conditionalRules[1].stopIfTrue);
  const ConditionalRule& text = ws.conditionalRules[2];
  EXPECT_EQ(text.textOperator, xlContains);
  EXPECT_EQ(text.text, u"ab");
  EXPECT_EQ(text.formulas[0], u"=NOT(ISERROR(SEARCH(\"ab\",B1)))");
  EXPECT_EQ(ws.conditionalRules[4].timePeriod, xlLastWeek);
  EXPECT_EQ(ws.conditionalRules[5].rank, 3);
  EXPECT_TRUE(ws.conditionalRules[5].bottom);
  EXPECT_TRUE(ws.conditionalRules[5].percent);
  EXPECT_FALSE(ws.conditionalRules[6].aboveAverage);
  EXPECT_EQ(ws.conditionalRules[7].dupeUnique, xlDuplicate);
  EXPECT_EQ(ws.conditionalRules[9].colors.size(), 2u);
  EXPECT_EQ(ws.conditionalRules[11].iconSet, "3Arrows");
  EXPECT_EQ(ws.conditionalRules[11].thresholds.size(), 3u);
  const ConditionalRule& ext = ws.conditionalRules[12];
  EXPECT_EQ(ext.op, xlGreater);
  EXPECT_EQ(ext.formulas[0], u"=Other!$A$1");
  ASSERT_GE(ext.dxf, 0);
  EXPECT_EQ(wb->styles.dxfs[size_t(ext.dxf)].font.italic, true);
  // The looks.
  const DifferentialFormat& d0 = wb->styles.dxfs[0];
  EXPECT_EQ(d0.font.bold, true);
  EXPECT_FALSE(d0.font.italic.has_value());
  EXPECT_EQ(d0.font.color->rgb, RgbFromHex(0x9C0006));
  EXPECT_EQ(d0.fill.pattern, xlPatternSolid);
  EXPECT_EQ(d0.fill.color->rgb, RgbFromHex(0xFFC7CE)) << "a conditional solid fill keeps its colour in bgColor";
  const DifferentialFormat& d1 = wb->styles.dxfs[1];
  EXPECT_TRUE(d1.border.bottom.has_value());
  EXPECT_FALSE(d1.border.top.has_value());
  // Per cell, in priority order.
  auto at = ws.RulesAt(1, 1);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0]->type, xlExpression);
}

}  // namespace
}  // namespace qg::xlsx::testing
