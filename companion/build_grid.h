// The grid of one imported table as the builder sees it: which rows and columns are visible,
// which cells form a merge area, the box each cell draws in. Internal to the builder.
//
// A merge area is found from the records alone: in row-major order the first cell whose merge
// size exceeds its own size starts a merge area, and the cells that lie inside its box belong to
// it; the area's fill and text come from that first cell.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "companion/session.h"

namespace qg::companion::detail {

constexpr double kEps = 1e-6;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A box in points: x right, y down.
struct Box {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

// The grid of one table: which cells are visible, which belong to a merge area.
class Grid {
 public:
  explicit Grid(const ImportedTable& t) : m_t(t) {
    m_group.assign(std::size_t(t.rows) * std::size_t(t.columns), -1);
    FindMerges();
    for (int i = 0; i < t.rows; ++i)
      if (RowVisible(i)) m_visRows.push_back(i);
    for (int j = 0; j < t.columns; ++j)
      if (ColumnVisible(j)) m_visCols.push_back(j);
  }

  const TableCell* At(int i, int j) const { return m_t.At(i, j); }
  int Group(int i, int j) const {
    if (i < 0 || j < 0 || i >= m_t.rows || j >= m_t.columns) return -1;
    return m_group[std::size_t(i) * m_t.columns + j];
  }
  // True when (i, j) starts a merge area or is not merged: it owns a box.
  bool OwnsBox(int i, int j) const {
    const int g = Group(i, j);
    return g < 0 || (m_merges[g].row == i && m_merges[g].col == j);
  }
  // The box a box-owning cell draws its fill and text in.
  Box BoxOf(int i, int j) const {
    const TableCell* c = At(i, j);
    const int g = Group(i, j);
    if (g >= 0) return m_merges[g].box;
    return Box{c->left, c->top, c->width, c->height};
  }
  const std::vector<int>& VisibleRows() const { return m_visRows; }
  const std::vector<int>& VisibleColumns() const { return m_visCols; }

 private:
  struct Merge {
    int row, col;
    Box box;
  };

  bool RowVisible(int i) const {
    for (int j = 0; j < m_t.columns; ++j)
      if (const TableCell* c = At(i, j); c && c->height >= kEps) return true;
    return false;
  }
  bool ColumnVisible(int j) const {
    for (int i = 0; i < m_t.rows; ++i)
      if (const TableCell* c = At(i, j); c && c->width >= kEps) return true;
    return false;
  }

  void FindMerges() {
    for (int i = 0; i < m_t.rows; ++i) {
      for (int j = 0; j < m_t.columns; ++j) {
        const TableCell* c = At(i, j);
        if (!c || Group(i, j) >= 0) continue;
        const bool merged = c->mergeWidth > c->width + kEps || c->mergeHeight > c->height + kEps;
        if (!merged) continue;
        const Box box{c->left, c->top, std::max(c->mergeWidth, c->width),
                      std::max(c->mergeHeight, c->height)};
        const int g = int(m_merges.size());
        m_merges.push_back(Merge{i, j, box});
        for (int i2 = i; i2 < m_t.rows; ++i2) {
          const TableCell* first = At(i2, j);
          if (i2 > i && (!first || first->top >= box.bottom() - kEps)) break;
          for (int j2 = j; j2 < m_t.columns; ++j2) {
            const TableCell* o = At(i2, j2);
            if (!o) break;
            if (j2 > j && o->left >= box.right() - kEps) break;
            if (o->left + kEps < box.left || o->right() > box.right() + kEps ||
                o->top + kEps < box.top || o->bottom() > box.bottom() + kEps)
              continue;
            if (Group(i2, j2) < 0) m_group[std::size_t(i2) * m_t.columns + j2] = g;
          }
        }
      }
    }
  }

  const ImportedTable& m_t;
  std::vector<int> m_group;
  std::vector<Merge> m_merges;
  std::vector<int> m_visRows, m_visCols;
};

}  // namespace qg::companion::detail
