// What one cell shows of its borders and font, worked out from a lookup of cell styles: the
// host's objects look cells up in the sheet one at a time, the work done ahead over a fixed
// model (cells_ahead.h) reads whole rows, and both go through these functions.
#pragma once

#include <cstdint>

#include "addin/excel/constants.h"
#include "host/model/workbook.h"

namespace qg::host {

// A line of a cell border as the place the styles keep it: the border's index in
// Styles::borders times 8 plus its side (0 left, 1 top, 2 bottom, 3 right, 4 the diagonal),
// or kNoLine.
using LineCode = uint32_t;
inline constexpr LineCode kNoLine = ~LineCode(0);

inline uint32_t BorderIndexOf(const model::Styles& styles, uint32_t style) {
  return uint32_t(&styles.BorderOf(styles.Format(style)) - styles.borders.data());
}

inline const model::BorderLine& LineOf(const model::Styles& styles, LineCode code) {
  static const model::BorderLine kNone;
  if (code == kNoLine) return kNone;
  const model::Border& b = styles.borders[code / 8];
  switch (code % 8) {
    case 0: return b.left;
    case 1: return b.top;
    case 2: return b.bottom;
    case 3: return b.right;
    default: return b.diagonal;
  }
}

// The line a cell shows on one side: its own, else the facing side of its neighbour (Excel keeps
// one line per shared edge and reports it on both cells). styleAt(row, col) gives the style of a
// cell as Worksheet::GetCell reports it.
template <class StyleAt>
LineCode EdgeLineCode(const model::Styles& styles, StyleAt&& styleAt, int32_t row, int32_t col,
                      int side /* 0 left, 1 top, 2 bottom, 3 right */) {
  const uint32_t own = BorderIndexOf(styles, styleAt(row, col));
  const model::Border& b = styles.borders[own];
  switch (side) {
    case 0:
      if (b.left.present() || col <= 1) return own * 8 + 0;
      return BorderIndexOf(styles, styleAt(row, col - 1)) * 8 + 3;
    case 1:
      if (b.top.present() || row <= 1) return own * 8 + 1;
      return BorderIndexOf(styles, styleAt(row - 1, col)) * 8 + 2;
    case 2:
      if (b.bottom.present() || row >= model::kMaxRows) return own * 8 + 2;
      return BorderIndexOf(styles, styleAt(row + 1, col)) * 8 + 1;
    default:
      if (b.right.present() || col >= model::kMaxColumns) return own * 8 + 3;
      return BorderIndexOf(styles, styleAt(row, col + 1)) * 8 + 0;
  }
}

// The line of border `index` (XlBordersIndex) on one cell, as a one-cell range reports it (it
// has no inner edges: an inside border shows no line).
template <class StyleAt>
LineCode CellLineCode(const model::Styles& styles, StyleAt&& styleAt, int32_t row, int32_t col, int32_t index) {
  switch (index) {
    case excel::xlEdgeLeft: return EdgeLineCode(styles, styleAt, row, col, 0);
    case excel::xlEdgeTop: return EdgeLineCode(styles, styleAt, row, col, 1);
    case excel::xlEdgeBottom: return EdgeLineCode(styles, styleAt, row, col, 2);
    case excel::xlEdgeRight: return EdgeLineCode(styles, styleAt, row, col, 3);
    case excel::xlDiagonalDown:
    case excel::xlDiagonalUp: {
      const uint32_t own = BorderIndexOf(styles, styleAt(row, col));
      const model::Border& b = styles.borders[own];
      const bool on = index == excel::xlDiagonalDown ? b.diagonalDown : b.diagonalUp;
      return on ? own * 8 + 4 : kNoLine;
    }
    default: return kNoLine;
  }
}

// The one font a cell shows, or null for a cell of rich text (its runs have fonts of their own).
inline const model::Font* PlainCellFont(const model::Workbook& wb, const model::Cell& c) {
  if (c.type == model::CellType::String && wb.strings.IsRich(c.string)) return nullptr;
  return &wb.styles.FontOf(wb.styles.Format(c.style));
}

}  // namespace qg::host
