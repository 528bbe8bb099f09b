#include "host/model/workbook.h"

#include <gtest/gtest.h>

#include "host/model/builder.h"

namespace qg::model {
namespace {

TEST(WorkbookTest, NamesResolveLocalBeforeGlobal) {
  Workbook wb;
  wb.AddSheet(u"One");
  wb.AddSheet(u"Two");
  wb.names.push_back({u"Total", -1, u"=One!$A$1", false, u""});
  wb.names.push_back({u"total", 1, u"=Two!$B$2", false, u""});
  ASSERT_TRUE(wb.FindName(u"TOTAL", 1));
  EXPECT_EQ(wb.FindName(u"TOTAL", 1)->refersTo, u"=Two!$B$2");
  EXPECT_EQ(wb.FindName(u"Total", 0)->refersTo, u"=One!$A$1");
  EXPECT_EQ(wb.FindName(u"Total")->refersTo, u"=One!$A$1");
  EXPECT_EQ(wb.FindName(u"Other", 0), nullptr);
  EXPECT_EQ(wb.FindSheet(u"two"), 1u);
  EXPECT_FALSE(wb.FindSheet(u"Three"));
}

TEST(WorkbookTest, PrintAreaAddressDropsSheetNames) {
  WorkbookBuilder b;
  b.Sheet(u"My Sheet");
  b.Sheet(u"Other");
  b.PrintArea(0, u"$A$1:$C$9,$E$1:$E$4");
  auto wb = b.Build();
  EXPECT_EQ(wb->PrintArea(0), u"='My Sheet'!$A$1:$C$9,'My Sheet'!$E$1:$E$4");
  EXPECT_EQ(wb->PrintAreaAddress(0), u"$A$1:$C$9,$E$1:$E$4");
  EXPECT_EQ(wb->PrintAreaAddress(1), u"");
  wb->names.push_back({u"_xlnm.Print_Area", 1, u"='It''s, odd'!$B$2:$D$3", false, u""});
  EXPECT_EQ(wb->PrintAreaAddress(1), u"$B$2:$D$3");
}

TEST(WorkbookTest, ThemeAndIndexedColours) {
  Workbook wb;
  EXPECT_EQ(wb.ThemeColor(0), kWhite) << "theme index 0 is lt1";
  EXPECT_EQ(wb.ThemeColor(1), kBlack) << "theme index 1 is dk1";
  EXPECT_EQ(wb.ThemeColor(4), RgbFromHex(0x4472C4));
  EXPECT_EQ(wb.IndexedColor(2), RgbFromHex(0xFF0000));
  EXPECT_EQ(wb.IndexedColor(10), RgbFromHex(0xFF0000)) << "indexed 10 is palette entry 3";
  EXPECT_EQ(wb.IndexedColor(64), kBlack);
  EXPECT_EQ(wb.IndexedColor(65), kWhite);
  wb.palette[2] = RgbFromHex(0x123456);
  EXPECT_EQ(wb.IndexedColor(10), RgbFromHex(0x123456));
  EXPECT_EQ(wb.PaletteColor(3), RgbFromHex(0x123456));
  EXPECT_EQ(wb.PaletteColor(57), 0u);
}

TEST(WorkbookTest, FullName) {
  Workbook wb;
  wb.name = u"Book.xlsx";
  EXPECT_EQ(wb.FullName(), u"Book.xlsx");
  wb.path = u"/home/u/docs";
  EXPECT_EQ(wb.FullName(), u"/home/u/docs/Book.xlsx");
}

TEST(BuilderTest, FillsCellsStylesRichTextAndConditions) {
  WorkbookBuilder b(u"B.xlsx", u"/tmp");
  StyleSpec spec;
  spec.font.bold = true;
  spec.fill.pattern = xlc::xlPatternSolid;
  spec.fill.color = Color::FromRgb(0x00FFFF);
  spec.numberFormat = u"0.0%";
  uint32_t st = b.Style(spec);
  EXPECT_EQ(b.Style(spec), st);
  Font red;
  red.color = Color::FromRgb(0x0000FF);
  ConditionalRule rule;
  rule.type = xlc::xlCellValue;
  rule.op = xlc::xlGreater;
  rule.formulas = {u"5"};
  DifferentialFormat look;
  look.font.bold = true;
  b.Sheet(u"S")
      .Value("A1", u"x")
      .Value("B2", 3.0)
      .Style("A1:B2", st)
      .Rich("C3", u"abcdef", {{2, Font{}}, {4, red}})
      .Formula("D4", u"=B2*2", 6.0)
      .Merge("E5:F6")
      .Select("B2:C3,E5", "C3")
      .Condition("A1:A9", rule, look);
  auto wb = b.Build();
  const Worksheet& ws = wb->Sheet(0);
  EXPECT_EQ(ws.GetCell(2, 1).style, st);
  const CellFormat& f = wb->styles.Format(st);
  EXPECT_TRUE(wb->styles.FontOf(f).bold);
  EXPECT_EQ(wb->styles.FillOf(f).color.rgb, 0x00FFFFu);
  EXPECT_EQ(wb->styles.NumberFormatCode(f.numberFormat), u"0.0%");
  Cell rich = ws.GetCell(3, 3);
  auto runs = wb->strings.Runs(rich.string);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].start, 2u);
  EXPECT_EQ(runs[1].length, 4u);
  EXPECT_EQ(wb->styles.fonts[size_t(runs[1].font)].color.rgb, 0x0000FFu);
  EXPECT_EQ(ws.Formula(4, 4), u"=B2*2");
  EXPECT_EQ(ws.MergeAreaAt(6, 6), (RangeRef{5, 5, 6, 6}));
  EXPECT_EQ(ws.view.activeCell, (CellRef{3, 3}));
  ASSERT_EQ(ws.view.selection.size(), 2u);
  ASSERT_EQ(ws.conditionalRules.size(), 1u);
  EXPECT_EQ(ws.conditionalRules[0].formulas[0], u"=5");
  EXPECT_EQ(ws.conditionalRules[0].priority, 1);
  ASSERT_EQ(ws.conditionalRules[0].dxf, 0);
  EXPECT_EQ(wb->styles.dxfs[0].font.bold, true);
  EXPECT_THROW(b.Sheet(u"T").Value("A0", 1.0), std::invalid_argument);
}

}  // namespace
}  // namespace qg::model
