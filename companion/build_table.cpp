// From an import to a drawing: one anonymous block per table, its entities built in drawing order;
// with `TableObjOpt` 1 (DXF 2004 and later) the block is a table object's "*T" block.
//
// Geometry. Records give points from the area's top-left with y down; block units are points x r
// with y up, the table's top-left at (0, 0). Cells of hidden rows and columns (size 0) draw
// nothing. The rules of each kind of entity are in build_fills.cpp, build_borders.cpp,
// build_texts.cpp and build_shapes.cpp.
#include <algorithm>
#include <string>

#include "companion/build_grid.h"
#include "companion/build_internal.h"

namespace qg::companion {

using namespace detail;

Drawing BuildDrawing(const CompanionSession& session, const DrawingOptions& options,
                     Vec2 insertionPoint, const std::string& drawingFolder, BuildStats* statsOut) {
  Drawing d;
  d.dxfVersion = IsDxfVersion(options.DxfVersion) ? options.DxfVersion : kDefaultDxfVersion;
  BuildStats stats;
  BuildContext ctx{options, d, stats};
  ctx.r = CellRatio(options);
  ctx.th = TextHeightRatio(options);
  ctx.borderLayer = LayerName(options.BorderLayer);
  ctx.textLayer = LayerName(options.TextLayer);
  ctx.fillLayer = LayerName(options.FillLayer);
  ctx.shapeLayer = LayerName(options.AutoShapeLayer);
  ctx.imageLayer = LayerName(options.ImageLayer);
  ctx.drawingFolder = drawingFolder.empty() ? options.CurDrawingFolder : drawingFolder;
  d.insUnits = InsUnitsForRatio(ctx.r);
  d.EnsureLayer("0");
  for (const std::string* l : {&ctx.borderLayer, &ctx.textLayer, &ctx.fillLayer, &ctx.shapeLayer,
                               &ctx.imageLayer})
    d.EnsureLayer(*l);

  // The table object needs DXF 2004 or later; before, the table is the block form alone.
  const bool tableObjects = options.TableObjOpt == 1 && HasTableObject(d.dxfVersion);
  double stackOffset = 0;  // points below the first area's top edge
  int blockNo = 0;
  for (const ImportedTable& t : session.Tables()) {
    if (t.rows <= 0 || t.columns <= 0) continue;
    ++stats.tables;
    if (!t.IsComplete()) ++stats.incompleteTables;
    const Grid grid(t);
    double W = 0, H = 0;
    t.cells.ForEach([&](const TableCell& c) {
      W = std::max(W, c.right());
      H = std::max(H, c.bottom());
    });
    Block blk;
    blk.name = (tableObjects ? "*T" : "*U") + std::to_string(++blockNo);
    switch (options.InsertionPointType) {
      case 1: blk.base = ctx.P(W, 0); break;
      case 2: blk.base = ctx.P(0, H); break;
      case 3: blk.base = ctx.P(W, H); break;
      default: blk.base = ctx.P(0, 0); break;
    }
    BuildFills(ctx, grid, t, blk.entities);
    BuildBorders(ctx, grid, t, blk.entities);
    BuildTexts(ctx, grid, t, blk.entities);
    for (const ShapeData& s : t.shapes) BuildShape(ctx, s, blk.entities);

    InsertEntity ins;
    ins.style = ctx.Style(EntityStyle{});
    ins.block = blk.name;
    ins.rotation = options.RotationDegree;
    ins.at = insertionPoint + Rotate(Vec2{0, -stackOffset * ctx.r}, options.RotationDegree);
    if (tableObjects) {
      // A table is placed by its top-left corner and its block drawn from there: the corner
      // goes where the block form's base point puts it.
      ins.at = ins.at + Rotate(Vec2{0, 0} - blk.base, options.RotationDegree);
      blk.base = {0, 0};
      ins.table = std::int32_t(d.tables.size());
      BuildTableObject(ctx, grid, t, &d.tables.emplace_back());
    }
    d.modelSpace.Add(ins);
    d.blocks.push_back(std::move(blk));
    stackOffset += H + kDefaultRowPoints;
  }
  if (options.TableObjOpt == 1 && !tableObjects)
    d.notes.push_back("The table object needs DXF 2004 or later: with DXF " +
                      std::to_string(d.dxfVersion) +
                      " each table is written as an anonymous block.");
  if (statsOut) *statsOut = stats;
  return d;
}

}  // namespace qg::companion