// Test helper: compares two loaded workbooks as far as the model shows them: every stored cell
// (type, value bits, style, string pool id, formula, array area), row properties, columns,
// merged areas, views, page setup, conditional rules, shape count, the string pool entry by
// entry (text and runs) and the style tables.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "host/model/workbook.h"

namespace qg::xlsx::testing {

namespace compare_detail {

// One stored cell with everything that the sheet keeps about it. `area` has a meaning only when
// `array` is true.
struct CellRow {
  int32_t row, col;
  model::Cell cell;
  std::u16string formula;
  bool array;
  model::RangeRef area;
};

// Lists the cells in the order in which ForEachCell visits them. ExpectSameWorkbook pairs two such
// lists by index, so a cell that is missing on one side shows up as a difference in position too.
inline std::vector<CellRow> CellsOf(const model::Worksheet& ws) {
  std::vector<CellRow> out;
  ws.ForEachCell([&](int32_t r, int32_t c, const model::Cell& cell) {
    CellRow row{r, c, cell, std::u16string(ws.Formula(r, c)), false, {}};
    // IsArrayFormula writes the area through the pointer, so the row has to exist before the call.
    // The `{}` above gives `area` a defined value for the other cells.
    row.array = ws.IsArrayFormula(r, c, &row.area);
    out.push_back(std::move(row));
  });
  return out;
}

inline std::string Where(const std::string& sheet, int32_t r, int32_t c) {
  return sheet + "!" + model::FormatCellRef({r, c});
}

inline bool SameDouble(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

inline bool SameRowInfo(const model::RowInfo& a, const model::RowInfo& b) {
  return SameDouble(a.height, b.height) && a.customHeight == b.customHeight && a.hidden == b.hidden &&
         a.collapsed == b.collapsed && a.outlineLevel == b.outlineLevel && a.style == b.style;
}

inline bool SameColumns(const model::ColumnRange& a, const model::ColumnRange& b) {
  return a.first == b.first && a.last == b.last && SameDouble(a.width, b.width) && a.customWidth == b.customWidth &&
         a.hidden == b.hidden && a.collapsed == b.collapsed && a.outlineLevel == b.outlineLevel && a.style == b.style;
}

}  // namespace compare_detail

// Expects b to be the same model as a; reports the first few differences.
inline void ExpectSameWorkbook(const model::Workbook& a, const model::Workbook& b) {
  using namespace compare_detail;
  EXPECT_TRUE(a.name == b.name);
  EXPECT_EQ(a.date1904, b.date1904);
  EXPECT_EQ(a.activeSheet, b.activeSheet);
  EXPECT_EQ(a.names.size(), b.names.size());

  // The pool, id by id: the same ids must name the same texts.
  ASSERT_EQ(a.strings.size(), b.strings.size()) << "string pools differ in size";
  // Caps the output at five differences, since one shifted entry can make the rest of the pool
  // differ. The counter starts again for each sheet's cells.
  int reported = 0;
  for (model::StringPool::Id id = 0; id < a.strings.size() && reported < 5; ++id) {
    bool same = a.strings.Get(id) == b.strings.Get(id);
    auto ra = a.strings.Runs(id), rb = b.strings.Runs(id);
    // The sizes are compared first because this form of std::equal reads as many elements from
    // `rb` as `ra` has.
    same = same && ra.size() == rb.size() && std::equal(ra.begin(), ra.end(), rb.begin());
    if (!same) {
      ADD_FAILURE() << "string " << id << " differs";
      ++reported;
    }
  }

  EXPECT_TRUE(a.styles.fonts == b.styles.fonts) << a.styles.fonts.size() << " vs " << b.styles.fonts.size() << " fonts";
  EXPECT_TRUE(a.styles.fills == b.styles.fills);
  EXPECT_TRUE(a.styles.borders == b.styles.borders);
  EXPECT_TRUE(a.styles.formats == b.styles.formats);
  // The differential styles are compared by number only, so a changed entry in an equally long
  // list is not noticed here.
  EXPECT_EQ(a.styles.dxfs.size(), b.styles.dxfs.size());

  // Ends the comparison when the counts differ, because b.Sheet(i) is read below for each sheet of
  // `a`.
  ASSERT_EQ(a.SheetCount(), b.SheetCount());
  for (size_t i = 0; i < a.SheetCount(); ++i) {
    const model::Worksheet& sa = a.Sheet(i);
    const model::Worksheet& sb = b.Sheet(i);
    // Each character is narrowed to a char, so a name outside ASCII is garbled. This copy appears
    // only in messages; the names themselves are compared in full on the next line.
    std::string name(sa.name.begin(), sa.name.end());
    EXPECT_TRUE(sa.name == sb.name);
    EXPECT_EQ(sa.kind, sb.kind);
    EXPECT_EQ(sa.visibility, sb.visibility);
    EXPECT_EQ(sa.CellCount(), sb.CellCount()) << name;
    std::vector<CellRow> ca = CellsOf(sa), cb = CellsOf(sb);
    ASSERT_EQ(ca.size(), cb.size()) << name;
    reported = 0;
    for (size_t k = 0; k < ca.size() && reported < 5; ++k) {
      const CellRow& x = ca[k];
      const CellRow& y = cb[k];
      // String ids can be compared directly because the pools were matched id by id above. The
      // area takes part only for array formulas.
      bool same = x.row == y.row && x.col == y.col && x.cell.type == y.cell.type && x.cell.stored == y.cell.stored &&
                  x.cell.hasFormula == y.cell.hasFormula && x.cell.boolean == y.cell.boolean &&
                  x.cell.error == y.cell.error && x.cell.style == y.cell.style &&
                  SameDouble(x.cell.number, y.cell.number) && x.cell.string == y.cell.string &&
                  x.formula == y.formula && x.array == y.array && (!x.array || x.area == y.area);
      if (!same) {
        ADD_FAILURE() << "cell " << Where(name, x.row, x.col) << " differs from " << Where(name, y.row, y.col);
        ++reported;
      }
    }
    // Once both lists of rows are equal, walking the rows of `sa` covers those of `sb` as well. If
    // they differ, this line reports it and the loop still runs.
    EXPECT_EQ(sa.RowsWithInfo(), sb.RowsWithInfo()) << name;
    for (int32_t r : sa.RowsWithInfo())
      EXPECT_TRUE(SameRowInfo(sa.GetRowInfo(r), sb.GetRowInfo(r))) << name << " row " << r;
    EXPECT_TRUE(SameDouble(sa.defaultRowHeight, sb.defaultRowHeight));
    EXPECT_TRUE(SameDouble(sa.defaultColumnWidth, sb.defaultColumnWidth));
    EXPECT_EQ(sa.rowsHiddenByDefault, sb.rowsHiddenByDefault);
    ASSERT_EQ(sa.ColumnRanges().size(), sb.ColumnRanges().size()) << name;
    for (size_t k = 0; k < sa.ColumnRanges().size(); ++k)
      EXPECT_TRUE(SameColumns(sa.ColumnRanges()[k], sb.ColumnRanges()[k])) << name;
    EXPECT_EQ(sa.MergedAreas(), sb.MergedAreas()) << name;
    EXPECT_EQ(sa.UsedRange(), sb.UsedRange()) << name;
    EXPECT_EQ(sa.view.activeCell, sb.view.activeCell);
    EXPECT_EQ(sa.view.selection, sb.view.selection);
    EXPECT_EQ(sa.view.frozenRows, sb.view.frozenRows);
    EXPECT_EQ(sa.pageSetup.landscape, sb.pageSetup.landscape);
    // Rules are paired by position, so the same rules in another order count as a difference.
    // Type, area and formulas are what is looked at.
    ASSERT_EQ(sa.conditionalRules.size(), sb.conditionalRules.size()) << name;
    for (size_t k = 0; k < sa.conditionalRules.size(); ++k) {
      EXPECT_EQ(sa.conditionalRules[k].type, sb.conditionalRules[k].type);
      EXPECT_EQ(sa.conditionalRules[k].appliesTo, sb.conditionalRules[k].appliesTo);
      EXPECT_TRUE(sa.conditionalRules[k].formulas == sb.conditionalRules[k].formulas);
    }
    EXPECT_EQ(sa.shapes.size(), sb.shapes.size()) << name;
  }
}

}  // namespace qg::xlsx::testing
