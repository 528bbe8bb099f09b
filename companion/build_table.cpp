// From an import to a drawing: one anonymous block per table, its entities built side by side.
//
// Geometry. Records give points from the area's top-left with y down; block units are points x r
// with y up, the table's top-left at (0, 0). Cells of hidden rows and columns (size 0) draw
// nothing. The rules of each kind of entity are in build_fills.cpp, build_borders.cpp,
// build_texts.cpp and build_shapes.cpp.
//
// Threads. A table's fills and texts are built in bands of rows, its borders in passes
// (horizontal grid lines in bands, vertical ones, diagonals), each into a fragment of its own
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
  // Borders: the horizontal grid lines in bands too, then the vertical lines, then the diagonals.
  const std::size_t lines = grid.VisibleRows().size() + 1;
  const std::size_t linesPerBand =
      std::max<std::size_t>(1, split.bandCells / std::max<std::size_t>(1, grid.VisibleColumns().size()));
  const std::size_t hBands = split.borderPasses ? (lines + linesPerBand - 1) / linesPerBand : 0;
  const std::size_t passes = split.borderPasses ? hBands + 2 : 1;
  std::vector<Fragment> borders(passes), parts(bands);
  const auto build = [&](std::size_t k) {
    Fragment& f = k < passes ? borders[k] : parts[k - passes];
    BuildContext fc(ctx, f.d, f.stats);
    if (k < passes && passes == 1) {
      BuildBorders(fc, grid, t, kBorderAllPasses, f.lists[0], &f.lanes);
    } else if (k < hBands) {
      BuildBorders(fc, grid, t, kBorderHorizontal, f.lists[0], &f.lanes, k * linesPerBand,
                   (k + 1) * linesPerBand);
    } else if (k < passes) {
      BuildBorders(fc, grid, t, k == hBands ? kBorderVertical : kBorderDiagonal, f.lists[0], &f.lanes);
    } else {
      const int from = int(k - passes) * bandRows, to = std::min(t.rows, from + bandRows);
      BuildFills(fc, grid, t, from, to, f.lists[0], f.lists[1]);
      BuildTexts(fc, grid, t, from, to, f.lists[2]);
    }
  };
  ParallelFor(passes + bands, cells < kParallelCells ? 1 : WorkerThreads(split.threads), build);

  // One sink writes its vertical lanes, then its horizontal ones, each in the order of their
  // position, then the pieces that joined none. The parts give the same when each keeps to its
  // kind, the horizontal bands' positions do not overlap (so that they follow one another), and
  // only the diagonals leave pieces unjoined. Otherwise (pieces shorter than the joining
  // tolerance at absurdly small scales) the borders are built again in one sink.
  const bool join = ctx.o.BorderObjOpt != 1;
  std::vector<std::size_t> order;  // the parts' lists in drawing order
  if (passes == 1) {
    order.push_back(0);
  } else if (!join) {
    for (std::size_t k = 0; k < passes; ++k) order.push_back(k);
  } else {
    bool apart = true;
    std::vector<std::size_t> hOrder;
    for (std::size_t k = 0; k < hBands; ++k) {
      const BorderLanes& l = borders[k].lanes;
      apart = apart && !l.vertical && l.others == 0;
      if (l.horizontal) hOrder.push_back(k);
    }
    std::sort(hOrder.begin(), hOrder.end(), [&](std::size_t a, std::size_t b) {
      return borders[a].lanes.lowest < borders[b].lanes.lowest;
    });
    for (std::size_t k = 1; k < hOrder.size(); ++k)
      apart = apart && borders[hOrder[k - 1]].lanes.highest < borders[hOrder[k]].lanes.lowest;
    const BorderLanes& v = borders[hBands].lanes;
    const BorderLanes& d = borders[hBands + 1].lanes;
    apart = apart && !v.horizontal && v.others == 0 && !d.horizontal && !d.vertical;
    if (apart) {
      order.push_back(hBands);
      order.insert(order.end(), hOrder.begin(), hOrder.end());
      order.push_back(hBands + 1);
    } else {
      borders.assign(1, Fragment{});
      BuildContext fc(ctx, borders[0].d, borders[0].stats);
      BuildBorders(fc, grid, t, kBorderAllPasses, borders[0].lists[0]);
      order.assign(1, 0);
    }
  }

  // Definitions in the order one thread meets them: patterns with the fills, band by band;
  // linetypes with the borders, band by band and pass by pass.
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
  for (std::size_t k : order) out.Splice(std::move(borders[k].lists[0]));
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