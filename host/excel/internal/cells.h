// What the cell members of Range report for one cell: Value as a VARIANT, Formula and Text as
// text, and the visiting of a range's cells for properties that fold over them (VT_NULL when
// the cells disagree).
#pragma once

#include <cstdint>

#include "host/excel/internal/address.h"
#include "host/excel/internal/core.h"

namespace qg::host {

// Range.Width of one column and Range.Height of one row: its own size, 0 when hidden (what
// ColumnsWidth and RowsHeight give, without their scans).
inline double OneColumnWidth(const model::Worksheet& ws, int32_t col) {
  return ws.IsColumnHidden(col) ? 0.0 : ws.ColumnWidth(col);
}
inline double OneRowHeight(const model::Worksheet& ws, int32_t row) {
  return ws.IsRowHidden(row) ? 0.0 : ws.RowHeight(row);
}

// How the number format of a number cell shows it (what Range.Value makes of the number).
inline NumberKind NumberKindOf(CellTextProvider& provider, const model::Styles& styles, const model::Cell& cell) {
  return provider.Classify(styles.NumberFormatCode(styles.Format(cell.style).numberFormat));
}
// Range.Value of a number cell whose format is of that kind.
void NumberValue(const SheetRef& sheet, double number, NumberKind kind, VARIANT* out);

// Range.Value of one cell: VT_EMPTY, VT_R8 (VT_DATE or VT_CY by the number format), VT_BSTR,
// VT_BOOL, VT_ERROR with Excel's CVErr code.
void CellValue(HostCore& core, const SheetRef& sheet, const model::Cell& cell, VARIANT* out);
// Range.Formula of one cell: the formula with its "=", else the constant as text ("12.5",
// "TRUE", "#N/A", the string), "" for an empty cell.
std::u16string CellFormula(const SheetRef& sheet, int32_t row, int32_t col, const model::Cell& cell);
// Range.Text of one cell (through the number format of a met conditional format, when one
// sets it).
std::u16string CellText(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col, const model::Cell& cell);
// The text and the section colour of one cell through `formatCode` (null: its own format).
CellTextProvider::Look CellLook(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col,
                                const model::Cell& cell, const std::u16string* formatCode);
// The text Characters works on: a string cell's string, else the displayed text.
std::u16string CellCharactersText(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col,
                                  const model::Cell& cell);

// Ranges larger than this are folded over their stored cells and one unstored cell instead
// of every cell.
inline constexpr int64_t kFoldEveryCellLimit = 1 << 20;

// Calls fn(row, col, cell) for the cells of the areas, row by row; stops early when fn returns
// false. Areas beyond kFoldEveryCellLimit cells visit their stored cells, then one empty cell
// of default style (when not every cell is stored).
template <class F>
void VisitCells(const model::Worksheet& ws, const AreaList& areas, F&& fn) {
  if (areas.size() == 1 && areas[0].single()) {
    // One cell, as the table reader asks about: no loops.
    const model::RangeRef& r = areas[0];
    fn(r.top, r.left, ws.GetCell(r.top, r.left));
    return;
  }
  for (size_t a = 0; a < areas.size(); ++a) {
    const model::RangeRef& r = areas[a];
    if (r.rows() * r.cols() <= kFoldEveryCellLimit) {
      for (int32_t row = r.top; row <= r.bottom; ++row)
        for (int32_t col = r.left; col <= r.right; ++col)
          if (!fn(row, col, ws.GetCell(row, col))) return;
    } else {
      bool stop = false;
      int64_t seen = 0;
      ws.ForEachCellIn(r, [&](int32_t row, int32_t col, const model::Cell& c) {
        if (stop) return;
        ++seen;
        if (!fn(row, col, c)) stop = true;
      });
      if (stop) return;
      if (seen < r.rows() * r.cols()) {
        model::Cell empty;
        if (!fn(r.top, r.left, empty)) return;
      }
    }
  }
}

// The one value all additions agree on, or "mixed".
template <class T>
struct Same {
  bool any = false;
  bool mixed = false;
  T value{};
  // False once mixed (so visitors can stop).
  bool Add(const T& v) {
    if (!any) {
      value = v;
      any = true;
    } else if (!(value == v)) {
      mixed = true;
    }
    return !mixed;
  }
};

}  // namespace qg::host
