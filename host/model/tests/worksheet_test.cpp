#include "host/model/worksheet.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

namespace qg::model {
namespace {

class WorksheetTest : public ::testing::Test {
 protected:
  StringPool pool;
  Worksheet ws{pool, u"Data"};
};

TEST_F(WorksheetTest, StoresValuesOfEveryType) {
  ws.SetNumber(2, 3, 12.5);
  ws.SetString(2, 1, u"text");
  ws.SetBoolean(5, 5, true);
  ws.SetError(7, 1, CellError::Div0);
  Cell n = ws.GetCell(2, 3);
  EXPECT_EQ(n.type, CellType::Number);
  EXPECT_DOUBLE_EQ(n.number, 12.5);
  EXPECT_EQ(ws.StringOf(ws.GetCell(2, 1)), u"text");
  EXPECT_TRUE(ws.GetCell(5, 5).boolean);
  EXPECT_EQ(ws.GetCell(7, 1).error, CellError::Div0);
  EXPECT_EQ(ExcelErrorCode(CellError::Div0), 2007);
  EXPECT_EQ(ws.GetCell(2, 2).type, CellType::Empty);
  EXPECT_FALSE(ws.GetCell(2, 2).stored);
  EXPECT_EQ(ws.CellCount(), 4u);
  // Overwriting changes the type and keeps the count.
  ws.SetString(2, 3, u"now text");
  EXPECT_EQ(ws.GetCell(2, 3).type, CellType::String);
  EXPECT_EQ(ws.CellCount(), 4u);
  EXPECT_FALSE(ws.SetNumber(0, 1, 1));
  EXPECT_FALSE(ws.SetNumber(1, kMaxColumns + 1, 1));
}

TEST_F(WorksheetTest, CellsInsertedOutOfOrderStaySorted) {
  ws.SetNumber(5, 5, 1);
  ws.SetNumber(1, 9, 2);
  ws.SetNumber(5, 2, 3);
  ws.SetNumber(3, 1, 4);
  std::vector<std::pair<int, int>> seen;
  ws.ForEachCell([&](int32_t r, int32_t c, const Cell&) { seen.emplace_back(r, c); });
  std::vector<std::pair<int, int>> expected = {{1, 9}, {3, 1}, {5, 2}, {5, 5}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(ws.UsedRange(), (RangeRef{1, 1, 5, 9}));
  EXPECT_EQ(ws.LastValueCell(true), (CellRef{5, 5}));
  EXPECT_EQ(ws.LastValueCell(false), (CellRef{1, 9}));
}

TEST_F(WorksheetTest, ContentRangeLeavesOutBlankStoredCellsAtTheRowEnds) {
  EXPECT_FALSE(ws.ContentRange());
  // Stored cells with neither value nor format of their own, at both ends of a row and alone in
  // a row of their own: stored, but not content.
  ws.SetNumber(3, 5, 1);
  ws.SetEmpty(3, 5);
  EXPECT_FALSE(ws.ContentRange());
  ws.SetNumber(4, 1, 1);
  ws.SetEmpty(4, 1);
  ws.SetString(4, 3, u"x");
  ws.SetStyle(4, 6, 2);
  ws.SetNumber(4, 9, 1);
  ws.SetEmpty(4, 9);
  ws.SetFormula(7, 2, u"1+1");
  EXPECT_EQ(ws.UsedRange(), (RangeRef{3, 1, 7, 9}));
  EXPECT_EQ(ws.ContentRange(), (RangeRef{4, 2, 7, 6}));
}

TEST_F(WorksheetTest, StyleOnlyCellsCountForUsedRangeNotForValues) {
  EXPECT_EQ(ws.UsedRange(), RangeRef::Cell(1, 1));
  EXPECT_FALSE(ws.LastValueCell(true));
  ws.SetStyle(10, 4, 3);
  ws.SetNumber(2, 2, 1);
  EXPECT_EQ(ws.UsedRange(), (RangeRef{2, 2, 10, 4}));
  EXPECT_EQ(ws.LastValueCell(true), (CellRef{2, 2}));
  EXPECT_EQ(ws.GetCell(10, 4).style, 3u);
  ws.SetNumber(10, 4, 5);
  EXPECT_EQ(ws.GetCell(10, 4).style, 3u) << "value setters keep the style";
}

TEST_F(WorksheetTest, MissingCellsTakeRowThenColumnStyle) {
  ColumnRange c;
  c.first = 2;
  c.last = 4;
  c.style = 7;
  ws.SetColumnRange(c);
  RowInfo r;
  r.style = 9;
  ws.SetRowInfo(3, r);
  EXPECT_EQ(ws.GetCell(1, 3).style, 7u);
  EXPECT_EQ(ws.GetCell(3, 3).style, 9u);
  EXPECT_EQ(ws.GetCell(1, 5).style, 0u);
}

TEST_F(WorksheetTest, FormulasKeepTheirEqualsSign) {
  ws.SetNumber(1, 3, 6);
  ws.SetFormula(1, 3, u"SUM(A1:B1)");
  EXPECT_TRUE(ws.GetCell(1, 3).hasFormula);
  EXPECT_EQ(ws.Formula(1, 3), u"=SUM(A1:B1)");
  EXPECT_DOUBLE_EQ(ws.GetCell(1, 3).number, 6);
  ws.SetFormula(1, 3, u"");
  EXPECT_FALSE(ws.GetCell(1, 3).hasFormula);
  EXPECT_EQ(ws.Formula(1, 3), u"");
  RangeRef area;
  ws.SetArrayFormula({2, 1, 3, 1}, u"=A1:A2*2");
  EXPECT_TRUE(ws.IsArrayFormula(2, 1, &area));
  EXPECT_EQ(area, (RangeRef{2, 1, 3, 1}));
  EXPECT_TRUE(ws.IsArrayFormula(3, 1));
  EXPECT_TRUE(ws.GetCell(3, 1).hasFormula) << "a member of the array shows its formula";
  EXPECT_EQ(ws.Formula(3, 1), u"=A1:A2*2");
  EXPECT_FALSE(ws.IsArrayFormula(4, 1));
  EXPECT_EQ(ws.Formula(4, 1), u"");
}

TEST_F(WorksheetTest, RowGeometryCountsHiddenRowsAsZero) {
  ws.defaultRowHeight = 15;
  ws.SetRowHeight(2, 30);
  ws.SetRowHidden(3, true);
  EXPECT_DOUBLE_EQ(ws.RowHeight(2), 30);
  EXPECT_DOUBLE_EQ(ws.RowHeight(3), 15) << "the size is kept while hidden";
  EXPECT_TRUE(ws.IsRowHidden(3));
  EXPECT_DOUBLE_EQ(ws.RowTop(1), 0);
  EXPECT_DOUBLE_EQ(ws.RowTop(2), 15);
  EXPECT_DOUBLE_EQ(ws.RowTop(3), 45);
  EXPECT_DOUBLE_EQ(ws.RowTop(4), 45);
  EXPECT_DOUBLE_EQ(ws.RowTop(5), 60);
  EXPECT_DOUBLE_EQ(ws.RowsHeight(2, 4), 45);
  EXPECT_DOUBLE_EQ(ws.RowTop(1001), 1000 * 15 + 15 - 15);
  // The index follows later changes, including the default height.
  ws.SetRowHidden(3, false);
  EXPECT_DOUBLE_EQ(ws.RowTop(4), 60);
  ws.defaultRowHeight = 20;
  EXPECT_DOUBLE_EQ(ws.RowTop(4), 20 + 30 + 20);
  ws.rowsHiddenByDefault = true;
  EXPECT_DOUBLE_EQ(ws.RowTop(10), 30 + 20) << "only rows 2 and 3 have entries and show";
}

TEST_F(WorksheetTest, ColumnGeometryAndRangeSplitting) {
  ws.defaultColumnWidth = 48;
  ws.SetColumnWidth(2, 5, 60);
  ws.SetColumnHidden(3, 3, true);
  ws.SetColumnWidth(4, 4, 10);
  ASSERT_EQ(ws.ColumnRanges().size(), 4u);
  EXPECT_DOUBLE_EQ(ws.ColumnWidth(1), 48);
  EXPECT_DOUBLE_EQ(ws.ColumnWidth(3), 60);
  EXPECT_TRUE(ws.IsColumnHidden(3));
  EXPECT_FALSE(ws.IsColumnHidden(4));
  EXPECT_DOUBLE_EQ(ws.ColumnWidth(4), 10);
  EXPECT_DOUBLE_EQ(ws.ColumnLeft(2), 48);
  EXPECT_DOUBLE_EQ(ws.ColumnLeft(4), 108);
  EXPECT_DOUBLE_EQ(ws.ColumnLeft(6), 48 + 60 + 0 + 10 + 60);
  EXPECT_DOUBLE_EQ(ws.RangeWidth({1, 2, 1, 4}), 70);
  EXPECT_DOUBLE_EQ(ws.ColumnLeft(100), 99 * 48 + 12 + -48 + -38 + 12);
}

TEST_F(WorksheetTest, MergedAreas) {
  EXPECT_TRUE(ws.AddMergedArea({2, 2, 3, 3}));
  EXPECT_FALSE(ws.AddMergedArea({3, 3, 4, 4})) << "overlap";
  EXPECT_FALSE(ws.AddMergedArea(RangeRef::Cell(9, 9))) << "single cell";
  EXPECT_TRUE(ws.AddMergedArea({1, 5, 1, 8}));
  EXPECT_EQ(ws.MergeAreaAt(3, 2), (RangeRef{2, 2, 3, 3}));
  EXPECT_EQ(ws.MergeAreaAt(1, 8), (RangeRef{1, 5, 1, 8}));
  EXPECT_FALSE(ws.MergeAreaAt(1, 1));
  EXPECT_FALSE(ws.MergeAreaAt(4, 2));
  // Whole-column merges exceed the row index and fall back to a scan.
  EXPECT_TRUE(ws.AddMergedArea({1, 20, kMaxRows, 25}));
  EXPECT_TRUE(ws.AddMergedArea({1, 30, kMaxRows, 31}));
  EXPECT_TRUE(ws.AddMergedArea({1, 40, kMaxRows, 41}));
  EXPECT_TRUE(ws.AddMergedArea({1, 50, kMaxRows, 51}));
  EXPECT_TRUE(ws.AddMergedArea({1, 60, kMaxRows, 61}));
  EXPECT_EQ(ws.MergeAreaAt(500000, 21), (RangeRef{1, 20, kMaxRows, 25}));
  EXPECT_EQ(ws.MergeAreaAt(3, 3), (RangeRef{2, 2, 3, 3}));
}

TEST_F(WorksheetTest, RulesAtOrdersByPriority) {
  ConditionalRule a, b, c;
  a.priority = 3;
  a.appliesTo = {{1, 1, 5, 1}};
  b.priority = 1;
  b.appliesTo = {{1, 1, 1, 1}, {4, 1, 4, 1}};
  c.priority = 2;
  c.appliesTo = {{9, 9, 9, 9}};
  ws.conditionalRules = {a, b, c};
  auto rules = ws.RulesAt(4, 1);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0]->priority, 1);
  EXPECT_EQ(rules[1]->priority, 3);
  EXPECT_TRUE(ws.RulesAt(2, 2).empty());
  EXPECT_EQ(b.AppliesToAddress(), "$A$1,$A$4");
}

TEST_F(WorksheetTest, RemoveCell) {
  ws.SetNumber(1, 1, 1);
  ws.SetFormula(1, 1, u"=1");
  ws.RemoveCell(1, 1);
  EXPECT_FALSE(ws.GetCell(1, 1).stored);
  EXPECT_EQ(ws.CellCount(), 0u);
  EXPECT_EQ(ws.Formula(1, 1), u"");
}

TEST_F(WorksheetTest, AppendedRowsMatchTheSetters) {
  // The same cells through AppendRowCells and through SetStyle plus the value setters.
  StringPool otherPool;
  Worksheet other(otherPool);
  StringPool::Id id = pool.Add(u"t");
  otherPool.Add(u"t");
  RowInfo info;
  info.height = 20;
  info.style = 4;
  ws.SetRowInfo(3, info);
  other.SetRowInfo(3, info);
  const Worksheet::NewCell row3[] = {{2, 1, CellType::Number, std::bit_cast<uint64_t>(2.5)},
                                     {5, 0, CellType::Empty, 0},
                                     {7, 3, CellType::String, id}};
  EXPECT_TRUE(ws.AppendRowCells(3, row3, 3));
  other.SetStyle(3, 2, 1);
  other.SetNumber(3, 2, 2.5);
  other.SetStyle(3, 5, 0);
  other.SetStyle(3, 7, 3);
  other.SetStringId(3, 7, id);
  const Worksheet::NewCell row9[] = {{1, 2, CellType::Error, uint64_t(CellError::NA)}, {3, 0, CellType::Boolean, 1}};
  EXPECT_TRUE(ws.AppendRowCells(9, row9, 2));
  other.SetStyle(9, 1, 2);
  other.SetError(9, 1, CellError::NA);
  other.SetStyle(9, 3, 0);
  other.SetBoolean(9, 3, true);
  EXPECT_TRUE(ws.SetFormulaId(9, 3, pool.Add(u"=A9")));
  other.SetFormula(9, 3, u"=A9");
  EXPECT_EQ(ws.CellCount(), other.CellCount());
  for (int32_t r : {3, 9})
    for (int32_t c = 1; c <= 8; ++c) {
      Cell a = ws.GetCell(r, c), b = other.GetCell(r, c);
      EXPECT_TRUE(a.type == b.type && a.stored == b.stored && a.style == b.style && a.number == b.number &&
                  a.string == b.string && a.boolean == b.boolean && a.error == b.error && a.hasFormula == b.hasFormula)
          << r << "," << c;
    }
  EXPECT_EQ(ws.Formula(9, 3), u"=A9");
  EXPECT_EQ(ws.UsedRange(), other.UsedRange());

  // Only fresh rows below the others, with increasing columns on the sheet, are appended.
  const Worksheet::NewCell one[] = {{1, 0, CellType::Number, 0}};
  const Worksheet::NewCell unordered[] = {{4, 0, CellType::Empty, 0}, {4, 0, CellType::Empty, 0}};
  const Worksheet::NewCell offSheet[] = {{kMaxColumns + 1, 0, CellType::Empty, 0}};
  EXPECT_FALSE(ws.AppendRowCells(9, one, 1));  // has cells
  EXPECT_FALSE(ws.AppendRowCells(5, one, 1));  // above the last row
  EXPECT_FALSE(ws.AppendRowCells(12, unordered, 2));
  EXPECT_FALSE(ws.AppendRowCells(12, offSheet, 1));
  EXPECT_FALSE(ws.AppendRowCells(kMaxRows + 1, one, 1));
  EXPECT_EQ(ws.CellCount(), 5u);
  EXPECT_FALSE(ws.GetCell(12, 4).stored);
}

// Row 2 of a sheet: 5 in A, blanks of style 3 in B..J, "t" in K (as the reader appends them).
void AppendBlankRun(Worksheet& ws, StringPool& pool) {
  std::vector<Worksheet::NewCell> row = {{1, 0, CellType::Number, std::bit_cast<uint64_t>(5.0)}};
  for (int32_t c = 2; c <= 10; ++c) row.push_back({c, 3, CellType::Empty, 0});
  row.push_back({11, 0, CellType::String, pool.Add(u"t")});
  ASSERT_TRUE(ws.AppendRowCells(2, row.data(), row.size()));
}

// Every cell of row 2 as GetCell answers it: "<stored><type><style>" per column A..L.
std::string RowCells(const Worksheet& ws) {
  std::string out;
  for (int32_t c = 1; c <= 12; ++c) {
    const Cell cell = ws.GetCell(2, c);
    out += (cell.stored ? "s" : "-") + std::to_string(int(cell.type)) + std::to_string(cell.style) + " ";
  }
  return out;
}

TEST_F(WorksheetTest, BlankCellsOfOneStyleShareOneSlot) {
  Worksheet single(pool);
  const Worksheet::NewCell one[] = {{2, 3, CellType::Empty, 0}};
  ASSERT_TRUE(single.AppendRowCells(2, one, 1));
  AppendBlankRun(ws, pool);
  EXPECT_EQ(ws.CellCount(), 11u);
  EXPECT_EQ(ws.MemoryBytes() - single.MemoryBytes(), 2 * 16u) << "three slots for eleven cells";
  EXPECT_EQ(RowCells(ws), "s10 s03 s03 s03 s03 s03 s03 s03 s03 s03 s20 -00 ");
  // Each way of reading cells sees every cell of the run.
  Cell row[12];
  ws.GetRowCells(2, 1, 12, row);
  for (int32_t c = 1; c <= 12; ++c) EXPECT_EQ(row[c - 1].stored, ws.GetCell(2, c).stored) << c;
  ws.GetRowCells(2, 5, 6, row);
  EXPECT_TRUE(row[0].stored && row[1].stored && row[1].style == 3u);
  std::vector<int32_t> seen;
  ws.ForEachCellIn({2, 4, 2, 11}, [&](int32_t, int32_t c, const Cell&) { seen.push_back(c); });
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11}));
  size_t all = 0;
  ws.ForEachCell([&](int32_t, int32_t, const Cell&) { ++all; });
  EXPECT_EQ(all, 11u);
  EXPECT_EQ(ws.UsedRange(), (RangeRef{2, 1, 2, 11}));
  EXPECT_EQ(ws.LastValueCell(false), (CellRef{2, 11}));
}

TEST_F(WorksheetTest, ChangingACellOfARunLeavesTheOthers) {
  struct Case {
    const char* what;
    std::function<void(Worksheet&)> change;
    const char* cells;  // row 2 afterwards, as RowCells shows it
    size_t count;
  };
  const Case cases[] = {
      {"number in the first", [](Worksheet& w) { w.SetNumber(2, 2, 1); },
       "s10 s13 s03 s03 s03 s03 s03 s03 s03 s03 s20 -00 ", 11},
      {"style in the middle", [](Worksheet& w) { w.SetStyle(2, 6, 4); },
       "s10 s03 s03 s03 s03 s04 s03 s03 s03 s03 s20 -00 ", 11},
      {"same style in the middle", [](Worksheet& w) { w.SetStyle(2, 6, 3); },
       "s10 s03 s03 s03 s03 s03 s03 s03 s03 s03 s20 -00 ", 11},
      {"formula in the last", [](Worksheet& w) { w.SetFormula(2, 10, u"=1"); },
       "s10 s03 s03 s03 s03 s03 s03 s03 s03 s03 s20 -00 ", 11},
      {"removed from the middle", [](Worksheet& w) { w.RemoveCell(2, 5); },
       "s10 s03 s03 s03 -00 s03 s03 s03 s03 s03 s20 -00 ", 10},
      {"removed, the first", [](Worksheet& w) { w.RemoveCell(2, 2); },
       "s10 -00 s03 s03 s03 s03 s03 s03 s03 s03 s20 -00 ", 10},
      {"a blank of the style after the run", [](Worksheet& w) { w.SetStyle(2, 12, 3); },
       "s10 s03 s03 s03 s03 s03 s03 s03 s03 s03 s20 s03 ", 12},
  };
  for (const Case& c : cases) {
    StringPool p;
    Worksheet w(p);
    AppendBlankRun(w, p);
    c.change(w);
    EXPECT_EQ(RowCells(w), c.cells) << c.what;
    EXPECT_EQ(w.CellCount(), c.count) << c.what;
  }
  // A formula cut out of a run is the cell's own.
  AppendBlankRun(ws, pool);
  ws.SetFormula(2, 10, u"=1");
  EXPECT_TRUE(ws.GetCell(2, 10).hasFormula);
  EXPECT_FALSE(ws.GetCell(2, 9).hasFormula);
}

TEST_F(WorksheetTest, BlanksSetOneByOneJoinARun) {
  for (int32_t c = 1; c <= kMaxColumns; ++c) ws.SetStyle(5, c, 2);
  Worksheet single(pool);
  single.SetStyle(5, 1, 2);
  EXPECT_EQ(ws.MemoryBytes(), single.MemoryBytes());
  EXPECT_EQ(ws.CellCount(), size_t(kMaxColumns));
  EXPECT_EQ(ws.GetCell(5, kMaxColumns).style, 2u);
  EXPECT_EQ(ws.UsedRange(), (RangeRef{5, 1, 5, kMaxColumns}));
}

}  // namespace
}  // namespace qg::model
