// From an import to a drawing: one anonymous block per table, its entities built side by side.
//
// Geometry. Records give points from the area's top-left with y down; block units are points x r
// with y up, the table's top-left at (0, 0). Cells of hidden rows and columns (size 0) draw
// nothing. The rules of each kind of entity are in build_fills.cpp, build_borders.cpp,
// build_texts.cpp and build_shapes.cpp.
//
// Threads. A table's fills and texts are built in bands of rows, its borders in three passes
// (horizontal grid lines, vertical ones, diagonals), each into a fragment of its own
// (build_fragment.h) on up to `threads` threads; the fragments are then merged in the order one
// thread would have built them. The bands are cut by the table's size alone, so the drawing is
// the same, to its numbering, for any number of threads.
#include <algorithm>
#include <string>

#include "companion/build_fragment.h"
#include "companion/build_grid.h"
#include "companion/build_internal.h"
#include "companion/parallel.h"

namespace qg::companion {

using namespace detail;

namespace {

// Tables smaller than this are built on the calling thread alone: threads would cost more.
constexpr std::size_t kParallelCells = 4096;

// Fills, borders and texts of one table into `out`, in that order.
void BuildTable(BuildContext& ctx, const Grid& grid, const ImportedTable& t, const BuildSplit& split,
                EntityList& out) {
  const std::size_t cells = std::size_t(t.rows) * std::size_t(t.columns);
  const int bandRows = int(std::clamp<std::size_t>(split.bandCells / std::size_t(t.columns), 1,
                                                   std::size_t(t.rows)));
  const std::size_t bands = (std::size_t(t.rows) + std::size_t(bandRows) - 1) / std::size_t(bandRows);
  static constexpr unsigned kPasses[3] = {kBorderHorizontal, kBorderVertical, kBorderDiagonal};
  const std::size_t passes = split.borderPasses ? 3 : 1;
  std::vector<Fragment> borders(passes), parts(bands);
  const auto build = [&](std::size_t k) {
    Fragment& f = k < passes ? borders[k] : parts[k - passes];
    BuildContext fc(ctx, f.d, f.stats);
    if (k < passes) {
      BuildBorders(fc, grid, t, passes == 1 ? kBorderAllPasses : kPasses[k], f.lists[0], &f.lanes);
      return;
    }
    const int from = int(k - passes) * bandRows, to = std::min(t.rows, from + bandRows);
    BuildFills(fc, grid, t, from, to, f.lists[0], f.lists[1]);
    BuildTexts(fc, grid, t, from, to, f.lists[2]);
  };
  ParallelFor(passes + bands, cells < kParallelCells ? 1 : WorkerThreads(split.threads), build);

  // The passes' sinks join pieces into lanes of their own kind, so that the vertical lanes, then
  // the horizontal ones, then the diagonals are what one sink gives. A lane of the other kind
  // (pieces shorter than the joining tolerance at very small scales) would have mixed with
  // them: then the borders are built again in one sink.
  const bool join = ctx.o.BorderObjOpt != 1;
  const bool apart = passes == 1 || (!borders[0].lanes.vertical && !borders[1].lanes.horizontal &&
                                      !borders[2].lanes.vertical && !borders[2].lanes.horizontal);
  if (join && !apart) {
    borders.assign(1, Fragment{});
    BuildContext fc(ctx, borders[0].d, borders[0].stats);
    BuildBorders(fc, grid, t, kBorderAllPasses, borders[0].lists[0]);
  }

  // Definitions in the order one thread meets them: patterns with the fills, band by band;
  // linetypes with the borders, pass by pass.
  std::vector<Fragment*> all;
  for (Fragment& f : parts) all.push_back(&f);
  for (Fragment& f : borders) all.push_back(&f);
  std::vector<FragmentMap> maps;
  for (Fragment* f : all) {
    maps.push_back(Adopt(f->d, ctx.d));
    AddStats(f->stats, ctx.stats);
  }
  ParallelFor(all.size(), cells < kParallelCells ? 1 : WorkerThreads(split.threads),
              [&](std::size_t k) {
                for (EntityList& list : all[k]->lists) Renumber(list, maps[k]);
              });

  for (Fragment& f : parts) out.Splice(std::move(f.lists[0]));  // solid fills
  for (Fragment& f : parts) out.Splice(std::move(f.lists[1]));  // pattern fills
  if (borders.size() == 1) {
    out.Splice(std::move(borders[0].lists[0]));
  } else {
    static constexpr std::size_t kJoined[3] = {1, 0, 2}, kAsTheyCame[3] = {0, 1, 2};
    for (std::size_t k : join ? kJoined : kAsTheyCame) out.Splice(std::move(borders[k].lists[0]));
  }
  for (Fragment& f : parts) out.Splice(std::move(f.lists[2]));  // texts
}

}  // namespace

Drawing BuildDrawing(const CompanionSession& session, const DrawingOptions& options,
                     Vec2 insertionPoint, const std::string& drawingFolder, BuildStats* stats,
                     int threads) {
  BuildSplit split;
  split.threads = threads;
  return BuildDrawingSplit(session, options, insertionPoint, drawingFolder, stats, split);
}

Drawing detail::BuildDrawingSplit(const CompanionSession& session, const DrawingOptions& options,
                                  Vec2 insertionPoint, const std::string& drawingFolder,
                                  BuildStats* statsOut, const BuildSplit& split) {
  Drawing d;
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
    blk.name = "*U" + std::to_string(++blockNo);
    switch (options.InsertionPointType) {
      case 1: blk.base = ctx.P(W, 0); break;
      case 2: blk.base = ctx.P(0, H); break;
      case 3: blk.base = ctx.P(W, H); break;
      default: blk.base = ctx.P(0, 0); break;
    }
    BuildTable(ctx, grid, t, split, blk.entities);
    for (const ShapeData& s : t.shapes) BuildShape(ctx, s, blk.entities);

    InsertEntity ins;
    ins.style = ctx.Style(EntityStyle{});
    ins.block = blk.name;
    ins.rotation = options.RotationDegree;
    ins.at = insertionPoint + Rotate(Vec2{0, -stackOffset * ctx.r}, options.RotationDegree);
    d.modelSpace.Add(ins);
    d.blocks.push_back(std::move(blk));
    stackOffset += H + kDefaultRowPoints;
  }
  if (options.TableObjOpt == 1)
    d.notes.push_back(
        "The table object is not available yet: each table is written as an anonymous block.");
  if (statsOut) *statsOut = stats;
  return d;
}

}  // namespace qg::companion