// The committed workbooks of testdata/xlsx (made by gen_xlsx.py), loaded from files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "host/model/excel_constants.h"
#include "host/xlsx/xlsx_reader.h"

namespace qg::xlsx {
namespace {

using namespace model;
using namespace model::xlc;

// Paths start from the QG_SOURCE_DIR macro, which must be defined when this compiles, and not from
// the working directory.
std::string Fixture(const char* name) {
  return std::string(QG_SOURCE_DIR) + "/testdata/xlsx/" + name;
}

TEST(FixturesTest, BasicWorkbook) {
  LoadResult r = LoadWorkbook(Fixture("basic.xlsx"));
  // A failed load ends the test here with the reader's own message, before the workbook is
  // dereferenced.
  ASSERT_TRUE(r.ok()) << r.error;
  const Workbook& wb = *r.workbook;
  EXPECT_EQ(wb.name, u"basic.xlsx");
  EXPECT_TRUE(wb.path.ends_with(u"testdata/xlsx"));
  EXPECT_EQ(wb.FullName(), wb.path + u"/basic.xlsx");
  ASSERT_EQ(wb.SheetCount(), 2u);
  EXPECT_EQ(wb.Sheet(1).visibility, SheetVisibility::Hidden);
  EXPECT_EQ(wb.PrintAreaAddress(0), u"$A$1:$D$6");
  EXPECT_EQ(wb.FindName(u"Items")->refersTo, u"=Data!$A$2:$A$5");

  const Worksheet& ws = wb.Sheet(0);
  EXPECT_DOUBLE_EQ(ws.ColumnWidth(1), 108.75);
  EXPECT_DOUBLE_EQ(ws.ColumnWidth(2), 48);
  EXPECT_TRUE(ws.IsColumnHidden(3));
  EXPECT_DOUBLE_EQ(ws.RowHeight(2), 30);
  EXPECT_TRUE(ws.IsRowHidden(3));
  // Rows 1 to 4 lie above row 5. Row 1 and row 4 count 15 points each, row 2 its own 30 and the
  // hidden row 3 nothing, which gives 60.
  EXPECT_DOUBLE_EQ(ws.RangeTop({5, 1, 5, 1}), 15 + 30 + 0 + 15) << "row 3 is hidden";
  // References are row first, then column. The query names D6, the bottom right corner, and must
  // still give the whole merge C5:D6.
  EXPECT_EQ(ws.MergeAreaAt(6, 4), (RangeRef{5, 3, 6, 4}));
  EXPECT_EQ(ws.view.activeCell, (CellRef{3, 2}));
  EXPECT_EQ(ws.view.selection.front(), (RangeRef{3, 2, 4, 3}));
  EXPECT_EQ(ws.view.zoomScale, 120);
  EXPECT_TRUE(ws.pageSetup.printGridlines);

  EXPECT_EQ(ws.StringOf(ws.GetCell(1, 1)), u"Item");
  EXPECT_EQ(ws.Formula(4, 2), u"=A4*2");
  EXPECT_EQ(ws.Formula(5, 2), u"=A5*2");
  EXPECT_DOUBLE_EQ(ws.GetCell(6, 2).number, 24);
  const CellFormat& f = wb.styles.Format(ws.GetCell(2, 2).style);
  EXPECT_EQ(wb.styles.NumberFormatCode(f.numberFormat), u"0.0%");
  EXPECT_TRUE(wb.styles.FontOf(f).bold);
  EXPECT_EQ(wb.styles.FontOf(f).color.rgb, RgbFromHex(0xC55A11)) << "accent2 darker 25%";
  EXPECT_EQ(wb.styles.FillOf(f).color.rgb, RgbFromHex(0xFFFF00));
  EXPECT_EQ(ExcelBorderWeight(wb.styles.BorderOf(f).bottom.style), xlMedium);
  EXPECT_EQ(wb.styles.Format(ws.GetCell(1, 2).style).alignment.horizontal, xlCenter);
  // Rich text runs belong to the string and not to the cell, so they are looked up through the
  // cell's string index. Each run's font is in turn an index into the workbook's font table.
  auto runs = wb.strings.Runs(ws.GetCell(1, 4).string);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(wb.styles.fonts[size_t(runs[1].font)].color.rgb, 0x0000FFu);
  auto rules = ws.RulesAt(4, 2);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0]->type, xlCellValue);
  EXPECT_EQ(rules[0]->op, xlGreater);
  // Rule operands keep a leading equals sign, even for a plain number such as 7.
  EXPECT_EQ(rules[0]->formulas[0], u"=7");
}

TEST(FixturesTest, DrawingWorkbook) {
  LoadResult r = LoadWorkbook(Fixture("drawing.xlsx"));
  ASSERT_TRUE(r.ok()) << r.error;
  const Worksheet& ws = r.workbook->Sheet(0);
  ASSERT_EQ(ws.shapes.size(), 3u);
  const Shape& oval = ws.shapes[0];
  EXPECT_EQ(oval.autoShapeType, mso::msoShapeOval);
  // Turned by 90 degrees, the anchor box B2:D6 (96 x 60 points) is the turned frame.
  EXPECT_DOUBLE_EQ(oval.rotation, 90);
  EXPECT_DOUBLE_EQ(oval.width, 60);
  EXPECT_DOUBLE_EQ(oval.height, 96);
  // Turning keeps the centre of the box. Across, B starts at 48 and half of 96 is 48, so the
  // centre is at 96; half the unturned width of 60 goes off, leaving 66.
  EXPECT_DOUBLE_EQ(oval.left, 48 + 48 - 30);
  // Down, row 1 takes 15 and half of 60 is 30, so the centre is at 45. Half the unturned height of
  // 96 goes off, so the top is -3: a turned shape may have a negative position.
  EXPECT_DOUBLE_EQ(oval.top, 15 + 30 - 48);
  EXPECT_EQ(oval.fill.color.rgb, RgbFromHex(0x4472C4));
  EXPECT_EQ(oval.text.text, u"Hello");
  EXPECT_EQ(oval.text.horizontalAlignment, xlCenter);
  EXPECT_EQ(oval.text.FontAt(0).color.rgb, kWhite);
  const Shape& pic = ws.shapes[1];
  ASSERT_EQ(pic.kind, ShapeKind::Picture);
  ASSERT_TRUE(pic.picture && pic.picture->bytes);
  EXPECT_EQ(pic.picture->format, "png");
  // The second byte of every PNG file is the letter P, so this shows that the image bytes
  // themselves were loaded.
  EXPECT_EQ(pic.picture->bytes->at(1), 'P');
  EXPECT_DOUBLE_EQ(pic.left, 4 * 48 + 1);
  const Shape& chart = ws.shapes[2];
  ASSERT_TRUE(chart.chart);
  EXPECT_EQ(chart.chart->chartType, xlPie);
  // The only series has a name, but that name must not make the chart count as titled.
  EXPECT_FALSE(chart.chart->hasTitle);
  ASSERT_EQ(chart.chart->series.size(), 1u);
  EXPECT_EQ(chart.chart->series[0].name, u"Share");
  EXPECT_EQ(chart.chart->series[0].values, (std::vector<double>{70, 30}));
}

}  // namespace
}  // namespace qg::xlsx
