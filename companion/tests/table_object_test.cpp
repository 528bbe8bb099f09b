// The table object (TableObjOpt 1) read back by ezdxf: the ACAD_TABLE's rows, columns, sizes and
// cells as the DXF reference gives their group codes, the TABLESTYLE it names, the *T block it
// draws from, and what ezdxf's drawing frontend draws of it beside the block form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companion/build.h"
#include "companion/dxf_writer.h"
#include "dxf_reader.h"
#include "fixture.h"

namespace qg::companion::test {
namespace {

namespace fs = std::filesystem;
using Cells = std::vector<std::unique_ptr<CellRecord>>;

constexpr int xlCenter = -4108, xlRight = -4152, xlTop = -4160, xlContinuous = 1, xlThin = 2;

// The value of the first tag `code` of a cell, or null.
const Json& Tag(const Json& cell, int code) {
  static const Json null;
  for (const Json& t : cell.a)
    if (int(t[0].n) == code) return t[1];
  return null;
}

// Three visible rows and columns (a fourth column is hidden): A1:B1 merged and filled, B2:B3
// merged, texts of each alignment, a bottom border under the merged title.
Cells TableCells() {
  Cells cells = Grid({20, 15, 30}, {60, 40, 50, 0});
  auto at = [&](int row, int col) -> CellRecord& { return *cells[std::size_t(row * 4 + col)]; };
  for (int col : {0, 1}) {
    at(0, col).dMergeWidth = 100;
    at(0, col).edgeBottom = BorderEdge{xlContinuous, xlThin, 0x000000, 0, {}};
  }
  SetField(at(0, 0).szText, u"Title");
  at(0, 0).dFontSize = 22;
  at(0, 0).nHAlign = xlCenter;
  at(0, 0).nVAlign = xlCenter;
  at(0, 0).nFillColorIndex = 3;
  at(0, 0).crFillColor = 0x0000FF;  // red: ACI 1
  at(0, 0).crFontColor = 0xFF0000;  // blue: ACI 5
  for (int row : {1, 2}) at(row, 1).dMergeHeight = 45;
  SetField(at(1, 0).szText, u"left");
  SetField(at(1, 1).szText, u"tall \\{merged\\}");  // escaped for MTEXT, as it arrives
  SetField(at(1, 2).szText, u"2.5");
  at(1, 2).nHAlign = xlRight;
  at(1, 2).nVAlign = xlTop;
  return cells;
}

DrawingOptions TableOptions(int version, int tableObjOpt) {
  DrawingOptions o;
  o.DxfVersion = version;
  o.TableObjOpt = tableObjOpt;
  o.CellScaleOpt = 1;  // one drawing unit per point
  o.CellDrawingUnits = 1;
  o.CellExcelPoints = 1;
  o.FontScaleOpt = 0;
  o.LineClrOpt = 1;
  o.TextClrOpt = 1;
  return o;
}

TEST(TableObject, EzdxfReadsTheTableAndDrawsItAsTheBlockForm) {
  const fs::path dir = TestDir();
  const Cells cells = TableCells();
  CompanionSession s;
  Feed(s, 3, 4, cells);
  for (int version : {2004, 2013}) {
    SCOPED_TRACE(version);
    const std::string tablePath = (dir / "table.dxf").string(), blockPath = (dir / "block.dxf").string();
    std::string error;
    const Drawing table = BuildDrawing(s, TableOptions(version, 1));
    EXPECT_TRUE(table.notes.empty());
    ASSERT_TRUE(WriteDxf(table, tablePath, &error)) << error;
    ASSERT_TRUE(WriteDxf(BuildDrawing(s, TableOptions(version, 0)), blockPath, &error)) << error;

    const Json r = RunDxfReader("table_check.py", tablePath);
    EXPECT_EQ(r["errors"].size(), 0u);
    EXPECT_EQ(r["fixes"].size(), 0u);
    EXPECT_EQ(r["recover_errors"].size(), 0u);
    ASSERT_EQ(r["tables"].size(), 1u);
    ASSERT_EQ(r["table_styles"].size(), 1u);
    EXPECT_EQ(r["table_styles"][0].s, "Standard");
    // The table, and its block placed once more for readers that know no tables, invisible.
    ASSERT_EQ(r["modelspace"].size(), 2u);
    EXPECT_EQ(r["modelspace"][0][0].s, "ACAD_TABLE");
    EXPECT_FALSE(r["modelspace"][0][1].b);
    EXPECT_EQ(r["modelspace"][1][0].s, "INSERT");
    EXPECT_TRUE(r["modelspace"][1][1].b);

    const Json& t = r["tables"][0];
    EXPECT_EQ(t["block"].s.substr(0, 2), "*T");
    EXPECT_EQ(t["block_record_name"].s, t["block"].s);
    EXPECT_EQ(t["style_type"].s, "TABLESTYLE");
    EXPECT_DOUBLE_EQ(t["insert"][0].n, 0);
    EXPECT_DOUBLE_EQ(t["insert"][1].n, 0);
    EXPECT_EQ(t["rows"].n, 3);
    EXPECT_EQ(t["columns"].n, 3);  // the hidden column is none of the table's
    ASSERT_EQ(t["row_heights"].size(), 3u);
    ASSERT_EQ(t["column_widths"].size(), 3u);
    const double heights[] = {20, 15, 30}, widths[] = {60, 40, 50};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(t["row_heights"][k].n, heights[k]);
      EXPECT_DOUBLE_EQ(t["column_widths"][k].n, widths[k]);
    }
    ASSERT_EQ(t["cells"].size(), 9u);
    const auto cell = [&](int row, int col) -> const Json& { return t["cells"][std::size_t(row * 3 + col)]; };
    // The cell's text: its value from 2007 on (1, and 302 as displayed), the text string (1)
    // before; MTEXT, as the record's text is.
    const auto text = [&](int row, int col) { return Tag(cell(row, col), 1).s; };
    struct Expect {
      int row, col;
      std::string text;
      int merged, spanColumns, spanRows;
      int alignment;  // 170: the MTEXT attachment numbers; 0 for a cell under a merge
    } const expects[] = {
        {0, 0, "Title", 0, 2, 1, 5},         {0, 1, "", 1, 1, 1, 0},
        {0, 2, "", 0, 1, 1, 7},              {1, 0, "left", 0, 1, 1, 7},
        {1, 1, "tall \\{merged\\}", 0, 1, 2, 7}, {1, 2, "2.5", 0, 1, 1, 3},
        {2, 0, "", 0, 1, 1, 7},              {2, 1, "", 1, 1, 1, 0},
        {2, 2, "", 0, 1, 1, 7},
    };
    for (const Expect& e : expects) {
      SCOPED_TRACE(testing::Message() << "cell " << e.row << "," << e.col);
      const Json& c = cell(e.row, e.col);
      EXPECT_EQ(Tag(c, 171).n, 1);  // a text cell
      EXPECT_EQ(text(e.row, e.col), e.text);
      if (version >= 2007) {
        EXPECT_EQ(Tag(c, 301).s, "CELL_VALUE");
        EXPECT_EQ(Tag(c, 302).s, e.text);
        EXPECT_EQ(Tag(c, 304).s, "ACVALUE_END");
      } else {
        EXPECT_EQ(Tag(c, 301).kind, Json::Null);
      }
      EXPECT_EQ(Tag(c, 173).n, e.merged);
      EXPECT_EQ(Tag(c, 175).n, e.spanColumns);
      EXPECT_EQ(Tag(c, 176).n, e.spanRows);
      if (e.alignment) {
      EXPECT_EQ(Tag(c, 170).n, e.alignment);
    }
    }
    // The title: 22 points at the cap height the block's texts take, blue text, red fill, its
    // bottom drawn (thin: 0.25 mm) and its other sides not.
    const Json& title = cell(0, 0);
    EXPECT_NEAR(Tag(title, 140).n, 22 * 0.7, 1e-9);
    EXPECT_EQ(Tag(title, 64).n, 5);
    EXPECT_EQ(Tag(title, 283).n, 1);
    EXPECT_EQ(Tag(title, 63).n, 1);
    EXPECT_EQ(Tag(title, 286).n, 1);
    EXPECT_EQ(Tag(title, 276).n, 25);
    for (int code : {289, 285, 288}) EXPECT_EQ(Tag(title, code).n, 0) << code;
    EXPECT_EQ(Tag(cell(1, 0), 283).n, 0);  // no fill

    // ezdxf draws the table from its block exactly as it draws the block form.
    const Json b = RunDxfReader("table_check.py", blockPath);
    const Json& dt = r["drawn"];
    const Json& db = b["drawn"];
    EXPECT_GT(dt["counts"]["line"].n, 0);
    EXPECT_GT(dt["counts"]["filled_polygon"].n, 0);
    for (const char* kind : {"line", "filled_polygon", "text"})
      EXPECT_EQ(dt["counts"][kind].n, db["counts"][kind].n) << kind;
    ASSERT_EQ(dt["texts"].size(), db["texts"].size());
    for (std::size_t k = 0; k < dt["texts"].size(); ++k) EXPECT_EQ(dt["texts"][k].s, db["texts"][k].s);
    for (const char* corner : {"lo", "hi"})
      for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(dt[corner][k].n, db[corner][k].n, 1e-9);
  }
  fs::remove_all(dir);
}

// The table's top-left corner goes where the block form puts it: with the base point at the
// right bottom corner and the insertion point at (100, 50), the table (150 x 65 points) starts at
// (-50, 115).
TEST(TableObject, TheTableStartsWhereTheBlockFormPutsItsTopLeftCorner) {
  const Cells cells = TableCells();
  CompanionSession s;
  Feed(s, 3, 4, cells);
  DrawingOptions o = TableOptions(2013, 1);
  o.InsertionPointType = 3;
  const Drawing d = BuildDrawing(s, o, {100, 50});
  const fs::path dir = TestDir();
  const std::string path = (dir / "placed.dxf").string();
  std::string error;
  ASSERT_TRUE(WriteDxf(d, path, &error)) << error;
  const Json r = RunDxfReader("table_check.py", path);
  ASSERT_EQ(r["tables"].size(), 1u);
  EXPECT_DOUBLE_EQ(r["tables"][0]["insert"][0].n, -50);
  EXPECT_DOUBLE_EQ(r["tables"][0]["insert"][1].n, 115);
  EXPECT_NEAR(r["drawn"]["lo"][0].n, -50, 1e-9);
  EXPECT_NEAR(r["drawn"]["hi"][1].n, 115, 1e-9);
  fs::remove_all(dir);
}

// TableHasTitle and TableHasHeader are the table style's title and header rows (280 and 281 after
// its version, 1 for suppressed); ApplyTableStyleTextAlign 1 leaves each cell the style's
// alignment: no 170, and the cell override flag (91) without its first bit, the alignment's.
TEST(TableObject, TitleHeaderAndStyleAlignmentOptions) {
  const Cells cells = TableCells();
  CompanionSession s;
  Feed(s, 3, 4, cells);
  const struct {
    int title, header, styleAlign;
  } cases[] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 0}};
  const fs::path dir = TestDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << c.header << c.styleAlign);
    DrawingOptions o = TableOptions(2013, 1);
    o.TableHasTitle = c.title;
    o.TableHasHeader = c.header;
    o.ApplyTableStyleTextAlign = c.styleAlign;
    const std::string path = (dir / "options.dxf").string();
    std::string error;
    ASSERT_TRUE(WriteDxf(BuildDrawing(s, o), path, &error)) << error;
    const Json r = RunDxfReader("table_check.py", path);
    ASSERT_EQ(r["tables"].size(), 1u);
    const Json& t = r["tables"][0];
    std::vector<int> flags280;
    int flag281 = -1;
    for (const Json& tag : t["style_tags"].a) {
      if (tag[0].n == 280) flags280.push_back(int(tag[1].n));
      if (tag[0].n == 281 && flag281 < 0) flag281 = int(tag[1].n);
    }
    ASSERT_EQ(flags280.size(), 2u);  // the version (0), then the title row
    EXPECT_EQ(flags280[0], 0);
    EXPECT_EQ(flags280[1], c.title ? 0 : 1);
    EXPECT_EQ(flag281, c.header ? 0 : 1);
    const Json& title = t["cells"][0];
    EXPECT_EQ(Tag(title, 170).kind == Json::Null, c.styleAlign == 1);
    EXPECT_EQ(long(Tag(title, 91).n) & 1, c.styleAlign ? 0 : 1);
  }
  fs::remove_all(dir);
}

// DXF 2000 has no table entity: the block form is written and the drawing says why.
TEST(TableObject, Dxf2000WritesTheBlockFormWithANote) {
  const Cells cells = TableCells();
  CompanionSession s;
  Feed(s, 3, 4, cells);
  const Drawing d = BuildDrawing(s, TableOptions(2000, 1));
  ASSERT_EQ(d.notes.size(), 1u);
  EXPECT_NE(d.notes[0].find("DXF 2004 or later"), std::string::npos);
  const fs::path dir = TestDir();
  const std::string path = (dir / "r2000.dxf").string();
  std::string error;
  ASSERT_TRUE(WriteDxf(d, path, &error)) << error;
  const Json r = RunDxfReader("table_check.py", path);
  EXPECT_EQ(r["errors"].size(), 0u);
  EXPECT_EQ(r["tables"].size(), 0u);
  EXPECT_EQ(r["table_styles"].size(), 0u);
  ASSERT_EQ(r["modelspace"].size(), 1u);
  EXPECT_EQ(r["modelspace"][0][0].s, "INSERT");
  EXPECT_FALSE(r["modelspace"][0][1].b);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion::test
