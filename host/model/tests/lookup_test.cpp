// The worksheet's lookups remember where they ended and its column positions come from prefix
// sums; these tests check both against plain recomputation while the sheet changes between
// queries, with queries in every order (row walks, neighbours, jumps, gaps).
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "host/model/worksheet.h"

namespace qg::model {
namespace {

class LookupTest : public ::testing::Test {
 protected:
  StringPool pool;
  Worksheet ws{pool, u"Data"};
  std::map<std::pair<int32_t, int32_t>, double> expected;  // the stored numbers

  void Put(int32_t row, int32_t col, double v) {
    ws.SetNumber(row, col, v);
    expected[{row, col}] = v;
  }
  void Remove(int32_t row, int32_t col) {
    ws.RemoveCell(row, col);
    expected.erase({row, col});
  }
  // Every cell of rows 1..rows, columns 1..cols, in the order the visit gives.
  void CheckAll(int32_t rows, int32_t cols, const std::vector<std::pair<int32_t, int32_t>>& order) {
    for (auto [r, c] : order) {
      Cell cell = ws.GetCell(r, c);
      auto it = expected.find({r, c});
      if (it == expected.end()) {
        ASSERT_EQ(cell.type, CellType::Empty) << r << "," << c;
        ASSERT_FALSE(cell.stored) << r << "," << c;
      } else {
        ASSERT_EQ(cell.type, CellType::Number) << r << "," << c;
        ASSERT_EQ(cell.number, it->second) << r << "," << c;
      }
    }
    (void)rows;
    (void)cols;
  }
};

TEST_F(LookupTest, CellsAreFoundInEveryQueryOrderWhileTheSheetChanges) {
  std::mt19937 rng(7);
  const int32_t rows = 40, cols = 30;
  // Sparse rows and columns, with gaps on both axes.
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= cols; ++c)
      if ((r % 3 != 0) && (c % 4 != 1 || r % 5 == 0) && rng() % 5 != 0) Put(r, c, r * 100 + c);

  std::vector<std::pair<int32_t, int32_t>> walk, reverse, columns, neighbours, random;
  for (int32_t r = 1; r <= rows + 1; ++r)
    for (int32_t c = 1; c <= cols + 1; ++c) walk.push_back({r, c});
  reverse.assign(walk.rbegin(), walk.rend());
  for (int32_t c = 1; c <= cols + 1; ++c)
    for (int32_t r = 1; r <= rows + 1; ++r) columns.push_back({r, c});
  for (auto [r, c] : walk) {
    neighbours.push_back({r, c});
    if (c > 1) neighbours.push_back({r, c - 1});
    neighbours.push_back({r, c + 1});
    if (r > 1) neighbours.push_back({r - 1, c});
    neighbours.push_back({r + 1, c});
  }
  random = walk;
  std::shuffle(random.begin(), random.end(), rng);

  for (int round = 0; round < 4; ++round) {
    CheckAll(rows, cols, walk);
    CheckAll(rows, cols, reverse);
    CheckAll(rows, cols, columns);
    CheckAll(rows, cols, neighbours);
    CheckAll(rows, cols, random);
    // Change the sheet under the remembered positions: new rows in front and between, cells
    // inserted before and removed from the middle of rows.
    for (int i = 0; i < 60; ++i) {
      int32_t r = int32_t(rng() % (rows + 1)) + 1, c = int32_t(rng() % (cols + 1)) + 1;
      if (rng() % 2) Put(r, c, -double(i) - round * 1000);
      else Remove(r, c);
    }
  }
}

TEST_F(LookupTest, StylesOfUnstoredCellsFollowColumnRunsInEveryOrder) {
  // Column runs with styles, and the gaps between them.
  for (int32_t c = 2; c <= 40; c += 3) {
    ColumnRange run;
    run.first = c;
    run.last = c + 1;
    run.style = c;
    ws.SetColumnRange(run);
  }
  auto expectedStyle = [](int32_t c) -> uint32_t { return c >= 2 && c <= 39 && (c - 2) % 3 != 2 ? uint32_t(c - (c - 2) % 3) : 0; };
  std::vector<int32_t> order;
  for (int32_t c = 1; c <= 45; ++c) order.push_back(c);
  for (int32_t c = 45; c >= 1; --c) order.push_back(c);
  for (int32_t c = 1; c <= 45; c += 7) order.push_back(c);
  for (int32_t c : order) {
    EXPECT_EQ(ws.GetCell(3, c).style, expectedStyle(c)) << c;
    const ColumnRange* run = ws.FindColumn(c);
    EXPECT_EQ(run != nullptr, expectedStyle(c) != 0) << c;
  }
}

TEST_F(LookupTest, ColumnPositionsFollowEveryChange) {
  std::mt19937 rng(11);
  auto naiveLeft = [&](int32_t col) {
    double x = 0;
    for (int32_t c = 1; c < col; ++c) x += ws.IsColumnHidden(c) ? 0 : ws.ColumnWidth(c);
    return x;
  };
  auto check = [&] {
    for (int32_t c = 1; c <= 70; ++c) ASSERT_NEAR(ws.ColumnLeft(c), naiveLeft(c), 1e-9) << c;
    for (int32_t c = 70; c >= 1; c -= 3) ASSERT_NEAR(ws.ColumnLeft(c), naiveLeft(c), 1e-9) << c;
    ASSERT_NEAR(ws.ColumnsWidth(5, 9), naiveLeft(10) - naiveLeft(5), 1e-9);
  };
  check();
  for (int i = 0; i < 40; ++i) {
    int32_t first = int32_t(rng() % 60) + 1, last = first + int32_t(rng() % 6);
    switch (rng() % 3) {
      case 0: ws.SetColumnWidth(first, last, 10.0 + double(rng() % 500) / 7.0); break;
      case 1: ws.SetColumnHidden(first, last, rng() % 2 == 0); break;
      default: ws.defaultColumnWidth = 30.0 + double(rng() % 40); break;
    }
    check();
  }
  // Far to the right: the sum of every run, then the default width for each column beyond.
  EXPECT_NEAR(ws.ColumnLeft(kMaxColumns + 1) - ws.ColumnLeft(100), double(kMaxColumns + 1 - 100) * ws.defaultColumnWidth,
              1e-6);
}


// GetCell keeps its last answers; every kind of change must show in the next answer.
TEST_F(LookupTest, EveryChangeShowsInTheNextAnswer) {
  auto ask = [&](int32_t r, int32_t c) {
    ws.GetCell(r, c);
    ws.GetCell(r, c + 1);
    return ws.GetCell(r, c);
  };
  ASSERT_EQ(ask(2, 2).type, CellType::Empty);
  ws.SetNumber(2, 2, 4.5);
  EXPECT_EQ(ask(2, 2).number, 4.5);
  ws.SetString(2, 2, u"x");
  EXPECT_EQ(ask(2, 2).type, CellType::String);
  ws.SetBoolean(2, 2, true);
  EXPECT_TRUE(ask(2, 2).boolean);
  ws.SetError(2, 2, CellError::NA);
  EXPECT_EQ(ask(2, 2).error, CellError::NA);
  ws.SetStyle(2, 2, 7);
  EXPECT_EQ(ask(2, 2).style, 7u);
  ws.SetEmpty(2, 2);
  EXPECT_EQ(ask(2, 2).type, CellType::Empty);
  ws.SetFormula(2, 2, u"=1+1");
  EXPECT_TRUE(ask(2, 2).hasFormula);
  ws.SetFormula(2, 2, u"");
  EXPECT_FALSE(ask(2, 2).hasFormula);
  ASSERT_FALSE(ask(4, 5).hasFormula);
  ws.SetArrayFormula(RangeRef{3, 4, 5, 6}, u"=A1:C3");
  EXPECT_TRUE(ask(4, 5).hasFormula);
  ws.RemoveCell(2, 2);
  EXPECT_FALSE(ask(2, 2).stored);
  // Styles of cells without their own: the row's, then the column's.
  ASSERT_EQ(ask(9, 9).style, 0u);
  ColumnRange column;
  column.first = column.last = 9;
  column.style = 3;
  ws.SetColumnRange(column);
  EXPECT_EQ(ask(9, 9).style, 3u);
  RowInfo info;
  info.style = 5;
  ws.SetRowInfo(9, info);
  EXPECT_EQ(ask(9, 9).style, 5u);
}

// A row read at once gives every cell as GetCell does: stored cells of every type, cells the
// sheet does not store with their row's or column's style, array formula cells, and positions
// beyond the sheet's edges.
TEST_F(LookupTest, RowCellsMatchGetCell) {
  for (int32_t c = 2; c <= 40; c += 3) ws.SetNumber(3, c, c);
  ws.SetString(3, 5, u"s");
  ws.SetBoolean(3, 6, true);
  ws.SetError(3, 8, CellError::NA);
  ws.SetFormula(3, 11, u"=1+1");
  ws.SetStyle(3, 12, 7);
  ws.SetArrayFormula({4, 20, 6, 22}, u"=A1:C3");
  RowInfo styled;
  styled.style = 3;
  ws.SetRowInfo(5, styled);
  ColumnRange cols;
  cols.first = 9;
  cols.last = 14;
  cols.style = 4;
  ws.SetColumnRange(cols);
  for (int32_t c = kMaxColumns - 3; c <= kMaxColumns; ++c) ws.SetNumber(kMaxRows, c, c);

  struct Case {
    int32_t row, left, right;
  };
  for (const Case& k : {Case{3, 1, 45}, Case{3, 11, 11}, Case{4, 18, 24}, Case{5, 1, 30}, Case{7, 2, 16},
                        Case{0, 1, 5}, Case{kMaxRows, kMaxColumns - 5, kMaxColumns + 1},
                        Case{kMaxRows + 1, 1, 3}, Case{6, 0, 3}}) {
    std::vector<Cell> row(size_t(k.right - k.left + 1));
    ws.GetRowCells(k.row, k.left, k.right, row.data());
    for (int32_t c = k.left; c <= k.right; ++c) {
      const Cell want = ws.GetCell(k.row, c), got = row[size_t(c - k.left)];
      SCOPED_TRACE(std::to_string(k.row) + "," + std::to_string(c));
      EXPECT_EQ(got.type, want.type);
      EXPECT_EQ(got.stored, want.stored);
      EXPECT_EQ(got.hasFormula, want.hasFormula);
      EXPECT_EQ(got.boolean, want.boolean);
      EXPECT_EQ(got.error, want.error);
      EXPECT_EQ(got.style, want.style);
      EXPECT_EQ(got.number, want.number);
      EXPECT_EQ(got.string, want.string);
    }
  }
  // The cases cover what they mean to: a row style, a column style, an array cell.
  EXPECT_EQ(ws.GetCell(5, 30).style, 3u);
  EXPECT_EQ(ws.GetCell(7, 10).style, 4u);
  EXPECT_TRUE(ws.GetCell(5, 21).hasFormula);
}

}  // namespace
}  // namespace qg::model
