// Builders of wire records for the companion tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "companion/session.h"
#include "link/cell_record.h"
#include "link/messages.h"
#include "link/shape_record.h"

namespace qg::companion::test {

template <std::size_t N>
void SetField(WCHAR (&field)[N], std::u16string_view s) {
  std::memset(field, 0, sizeof field);
  const std::size_t n = std::min(s.size(), N - 1);
  std::memcpy(field, s.data(), n * 2);
}

// A zeroed cell record with its size, a box and a plain look (no fill, no borders).
inline std::unique_ptr<CellRecord> MakeCell(double left, double top, double width, double height) {
  auto r = std::make_unique<CellRecord>();
  std::memset(r.get(), 0, sizeof(CellRecord));
  r->cbSize = kCellRecordSize;
  r->dLeft = left;
  r->dTop = top;
  r->dWidth = width;
  r->dHeight = height;
  r->dMergeWidth = width;
  r->dMergeHeight = height;
  r->dFontSize = 11;
  r->nOrientation = -4128;
  r->nHAlign = -4131;
  r->nVAlign = -4107;
  r->crFillColor = 0xFFFFFF;
  r->nFillColorIndex = -4142;
  r->nPattern = -4142;
  r->nUnderline = -4142;
  for (BorderEdge* e : {&r->edgeLeft, &r->edgeTop, &r->edgeRight, &r->edgeBottom}) {
    e->nLineStyle = -4142;
    e->nWeight = 2;
  }
  r->diagonalDown.nLineStyle = -4142;
  r->diagonalUp.nLineStyle = -4142;
  SetField(r->szFontName, u"Calibri");
  SetField(r->szSheetName, u"Sheet1");
  return r;
}

inline std::unique_ptr<ShapeRecord> MakeShape(int type, int autoShape, double left, double top,
                                              double width, double height) {
  auto r = std::make_unique<ShapeRecord>();
  std::memset(r.get(), 0, sizeof(ShapeRecord));
  r->cbSize = kShapeRecordSize;
  r->nType = type;
  r->nAutoShapeType = autoShape;
  r->dLeft = left;
  r->dTop = top;
  r->dWidth = width;
  r->dHeight = height;
  r->nLineVisible = -1;
  r->dLineWeight = 0.75;
  r->nLineDashStyle = 1;
  r->nBeginArrowStyle = 1;
  r->nEndArrowStyle = 1;
  r->nHAlign = -4131;
  r->nVAlign = -4160;
  r->nUnderline = -4142;
  return r;
}

template <typename R>
std::vector<std::uint8_t> Bytes(const R& r) {
  std::vector<std::uint8_t> b(sizeof(R));
  std::memcpy(b.data(), &r, sizeof(R));
  return b;
}

inline LinkMessage TableSize(int rows, int columns) {
  return LinkMessage{WM_TABLE_SIZE, rows, columns, {}};
}
template <typename R>
LinkMessage Record(const R& r) {
  return LinkMessage{kLinkCopyDataMessage, 0x1234, 0, Bytes(r)};
}
inline LinkMessage Signal(int code) { return LinkMessage{WM_COMPANION_SIGNAL, 0, code, {}}; }

// A grid of plain cells, `widths` by `heights`, in row-major order.
inline std::vector<std::unique_ptr<CellRecord>> Grid(const std::vector<double>& heights,
                                                     const std::vector<double>& widths) {
  std::vector<std::unique_ptr<CellRecord>> cells;
  double top = 0;
  for (double h : heights) {
    double left = 0;
    for (double w : widths) {
      cells.push_back(MakeCell(left, top, w, h));
      left += w;
    }
    top += h;
  }
  return cells;
}

// Feeds a whole import (one table) to a session.
inline void Feed(CompanionSession& s, int rows, int cols,
                 const std::vector<std::unique_ptr<CellRecord>>& cells,
                 const std::vector<std::unique_ptr<ShapeRecord>>& shapes = {}, bool done = true) {
  s.HandleMessage(TableSize(rows, cols));
  for (const auto& c : cells) s.HandleMessage(Record(*c));
  for (const auto& sh : shapes) s.HandleMessage(Record(*sh));
  if (done) s.HandleMessage(Signal(1));
}

}  // namespace qg::companion::test
