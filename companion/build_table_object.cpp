// The table object of a table (`TableObjOpt` 1): the grid and the cells' contents that a CAD
// program that knows tables edits. Its graphics are the block form's, built by the same code
// (build_table.cpp); here the same rules give each cell's values: the text the block's MTEXT
// shows (without font switches, which a table cell takes from its style), the alignment that
// picks its attachment, the colours of LineClrOpt, TextClrOpt and FillColorByLayer, and the
// ImportObj bits that decide which fills and borders are drawn.
#include "base/excel_constants.h"
#include "companion/build_grid.h"
#include "companion/build_internal.h"

namespace qg::companion::detail {
namespace {

TableObjectEdge EdgeOf(const BuildContext& ctx, const Edge& e) {
  TableObjectEdge out;
  out.visible = ctx.o.Has(kImportBorder) && KeepEdge(ctx, e);
  if (out.visible) {
    out.color = ctx.LineColor(e.color, e.weight);
    out.lineweight = LineweightForXlWeight(e.weight);
  }
  return out;
}

}  // namespace

void BuildTableObject(BuildContext& ctx, const Grid& g, const ImportedTable& t, TableObject* out) {
  const std::vector<int>& rows = g.VisibleRows();
  const std::vector<int>& cols = g.VisibleColumns();
  out->hasTitle = ctx.o.TableHasTitle != 0;
  out->hasHeader = ctx.o.TableHasHeader != 0;
  out->horizontalMargin = kCellMarginX * ctx.r;
  out->verticalMargin = kCellMarginY * ctx.r;
  out->textHeight = 11 * ctx.th * kTextHeightPerFontPoint;
  // A visible row's height is that of its cells; the first one that came gives it.
  for (int i : rows) {
    double h = 0;
    for (int j : cols)
      if (const TableCell* c = g.At(i, j); c && c->height >= kEps) {
        h = c->height;
        break;
      }
    out->rowHeights.push_back(h * ctx.r);
  }
  for (int j : cols) {
    double w = 0;
    for (int i : rows)
      if (const TableCell* c = g.At(i, j); c && c->width >= kEps) {
        w = c->width;
        break;
      }
    out->columnWidths.push_back(w * ctx.r);
  }

  const bool texts = ctx.o.Has(kImportText);
  const bool fills = ctx.o.Has(kImportShading), whiteFills = ctx.o.Has(kImportWhiteShading);
  out->cells.reserve(rows.size() * cols.size());
  for (std::size_t vi = 0; vi < rows.size(); ++vi) {
    for (std::size_t vj = 0; vj < cols.size(); ++vj) {
      const int i = rows[vi], j = cols[vj];
      TableObjectCell& cell = out->cells.emplace_back();
      const TableCell* c = g.At(i, j);
      if (!c) continue;  // a record that never came: an empty cell
      if (!g.OwnsBox(i, j)) {
        cell.covered = true;
        continue;
      }
      // The spans count the visible rows and columns the merge area covers.
      if (const int group = g.Group(i, j); group >= 0) {
        cell.spanRows = cell.spanColumns = 0;
        for (std::size_t k = vi; k < rows.size() && g.Group(rows[k], j) == group; ++k)
          ++cell.spanRows;
        for (std::size_t k = vj; k < cols.size() && g.Group(i, cols[k]) == group; ++k)
          ++cell.spanColumns;
      }
      const TableLook& k = t.Look(*c);
      if (texts && c->text != 0) {
        ctx.scratch.clear();
        AppendCellMTextContent({t.Text(*c), t.FontRuns(*c), t.FontName(*c), nullptr}, k,
                               CellTextFormat{false, k.orientation == excel::xlVertical},
                               ctx.scratch);
        cell.text = ctx.scratch;
      }
      cell.alignmentSet = ctx.o.ApplyTableStyleTextAlign == 0;
      cell.alignment = AttachFor(HPosFor(k.hAlign), VPosFor(k.vAlign));
      cell.textHeight = k.fontSize > 0 ? k.fontSize * ctx.th * kTextHeightPerFontPoint : out->textHeight;
      cell.textColor = ctx.TextColor(k.fontColor, k.bold);
      cell.filled = fills && k.fillColorIndex != excel::xlNone && (whiteFills || k.fillColor != kWhite);
      if (cell.filled) cell.fillColor = ctx.FillColor(k.fillColor);
      // A merge area's right side is that of its cells in the last column, its bottom that of
      // its last row's, as Excel keeps them.
      const TableCell* lastCol = g.At(i, cols[vj + std::size_t(cell.spanColumns) - 1]);
      const TableCell* lastRow = g.At(rows[vi + std::size_t(cell.spanRows) - 1], j);
      cell.top = EdgeOf(ctx, k.edgeTop);
      cell.left = EdgeOf(ctx, k.edgeLeft);
      cell.right = EdgeOf(ctx, (lastCol ? t.Look(*lastCol) : k).edgeRight);
      cell.bottom = EdgeOf(ctx, (lastRow ? t.Look(*lastRow) : k).edgeBottom);
    }
  }
}

}  // namespace qg::companion::detail
