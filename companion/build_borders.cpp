// Borders of a table. Each grid line between two visible cells is one slot: the edges of both
// cells compete for it and one is drawn: an edge a met conditional format set wins over a cell's
// own, then the heavier weight, then the first in the sequence. Slots inside a merge area are not
// drawn. A white winner is left out unless ImportObj asks for white borders. BorderObjOpt 0 joins
// touching collinear segments of the same look into LWPOLYLINEs, 1 writes one LINE per edge. A
// double line becomes two thin parallel lines 1.5 points apart.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "companion/aci.h"
#include "companion/build_grid.h"
#include "companion/build_internal.h"
#include "base/excel_constants.h"
#include "companion/text.h"

namespace qg::companion::detail {
namespace {

int WeightRank(int w) {
  switch (w) {
    case excel::xlHairline: return 0;
    case excel::xlThin: return 1;
    case excel::xlMedium: return 2;
    case excel::xlThick: return 3;
    default: return 1;
  }
}

// The edge that wins a grid line's slot, with the end points of the cell side it came from.
struct Candidate {
  const Edge* edge = nullptr;
  Vec2 a, b;  // points, y down
};

void Offer(Candidate& slot, const Edge& e, Vec2 a, Vec2 b) {
  if (!e.Drawn()) return;
  if (slot.edge) {
    if (slot.edge->fromCondition != e.fromCondition) {
      if (slot.edge->fromCondition) return;
    } else if (WeightRank(e.weight) <= WeightRank(slot.edge->weight)) {
      return;
    }
  }
  slot = Candidate{&e, a, b};
}

// Border segments into entities, as they come: one LINE per piece, or, with BorderObjOpt 0,
// touching collinear pieces of the same look joined into LWPOLYLINEs. Pieces are joined in lanes
// (horizontal ones by y, vertical ones by x, and their style); a lane keeps its runs joined as
// they arrive, so a grid's long lines cost one run each, not one per cell.
class BorderSink {
 public:
  BorderSink(BuildContext& ctx, EntityList& out)
      : m_ctx(ctx), m_out(out), m_join(ctx.o.BorderObjOpt != 1), m_eps(1e-9 + 1e-7 * ctx.r) {}

  // One segment in block units, with its Excel style, weight and colour.
  void Segment(Vec2 a, Vec2 b, int style, int weight, std::uint32_t color) {
    ++m_ctx.stats.borderSegments;
    const int aci = m_ctx.LineColor(color, weight);
    if (style == excel::xlDouble) {
      const Vec2 d = b - a;
      const double len = std::hypot(d.x, d.y);
      if (len < kEps * m_ctx.r) return;
      const double dbl = 0.75 * m_ctx.r;  // half the gap of a double line
      const Vec2 n{-d.y / len * dbl, d.x / len * dbl};
      const StyleId st = StyleFor(aci, LineweightForXlWeight(excel::xlThin), "");
      Piece(a + n, b + n, st);
      Piece(a - n, b - n, st);
    } else {
      Piece(a, b, StyleFor(aci, LineweightForXlWeight(weight), m_ctx.LinetypeFor(style)));
    }
  }

  // Writes the joined lanes (by direction, position and look) and then the other pieces.
  void Finish() {
    if (!m_join) return;
    std::vector<std::uint32_t> order(m_lanes.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = std::uint32_t(k);
    const Drawing& d = m_ctx.d;
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
      const Lane& a = m_lanes[x];
      const Lane& b = m_lanes[y];
      if (a.horizontal != b.horizontal) return a.horizontal < b.horizontal;
      if (a.lane != b.lane) return a.lane < b.lane;
      const EntityStyle& sa = d.StyleOf(a.style);
      const EntityStyle& sb = d.StyleOf(b.style);
      return std::tie(sa.color, sa.lineweight, sa.linetype, sa.layer) <
             std::tie(sb.color, sb.lineweight, sb.linetype, sb.layer);
    });
    for (std::uint32_t k : order) {
      Lane& lane = m_lanes[k];
      if (!lane.sorted) {
        std::sort(lane.runs.begin(), lane.runs.end(),
                  [](const Run& x, const Run& y) { return x.from < y.from; });
        std::vector<Run> joined;
        for (const Run& r : lane.runs) {
          if (!joined.empty() && r.from <= joined.back().to + m_eps)
            joined.back().to = std::max(joined.back().to, r.to);
          else
            joined.push_back(r);
        }
        lane.runs.swap(joined);
      }
      for (const Run& r : lane.runs) {
        PolylineEntity pl;
        pl.style = lane.style;
        if (lane.horizontal)
          pl.points = m_ctx.d.AddPoints({{r.from, r.fixed}, {r.to, r.fixed}});
        else
          pl.points = m_ctx.d.AddPoints({{r.fixed, r.to}, {r.fixed, r.from}});
        m_out.Add(pl);
      }
    }
    for (const Other& p : m_others) {
      PolylineEntity pl;
      pl.style = p.style;
      pl.points = m_ctx.d.AddPoints({p.a, p.b});
      m_out.Add(pl);
    }
  }

 private:
  struct Run {
    double fixed, from, to;
  };
  struct Lane {
    bool horizontal;
    long long lane;
    StyleId style;
    bool sorted = true;  // runs in order of `from`, none touching the next
    std::vector<Run> runs;
  };
  struct LaneKey {
    bool horizontal;
    long long lane;
    StyleId style;
    bool operator==(const LaneKey&) const = default;
  };
  struct LaneHash {
    std::size_t operator()(const LaneKey& k) const {
      const std::uint64_t h = (std::uint64_t(k.lane) * 0x9E3779B97F4A7C15ull) ^
                              (std::uint64_t(k.style) << 1 | (k.horizontal ? 1 : 0));
      return std::size_t(h ^ h >> 29);
    }
  };
  struct Other {
    Vec2 a, b;
    StyleId style;
  };
  static constexpr std::uint32_t kNoLane = 0xFFFFFFFF;
  static constexpr std::size_t kRecentLanes = 256;
  struct RecentLane {
    LaneKey key{};
    std::uint32_t index = kNoLane;
  };

  // std::llround without the library call: halves away from zero.
  static long long RoundToLong(double x) {
    if (!(std::fabs(x) < 9e18)) return std::llround(x);
    long long t = static_cast<long long>(x);  // towards zero
    const double rest = x - double(t);       // exact
    if (rest >= 0.5) ++t;
    if (rest <= -0.5) --t;
    return t;
  }
  struct CachedStyle {
    int color, lineweight;
    const char* linetype;
    StyleId id;
  };

  StyleId StyleFor(int color, int lineweight, const char* linetype) {
    for (const CachedStyle& c : m_styles)
      if (c.color == color && c.lineweight == lineweight && c.linetype == linetype) return c.id;
    EntityStyle st;
    st.layer = m_ctx.borderLayer;
    st.color = color;
    st.lineweight = lineweight;
    st.linetype = linetype;
    if (*linetype) st.linetypeScale = m_ctx.LinetypeScale();
    m_styles.push_back({color, lineweight, linetype, m_ctx.Style(st)});
    return m_styles.back().id;
  }

  void Piece(Vec2 a, Vec2 b, StyleId style) {
    if (!m_join) {
      m_out.Add(LineEntity{style, a, b});
      return;
    }
    const bool h = std::fabs(a.y - b.y) < m_eps, v = std::fabs(a.x - b.x) < m_eps;
    if (!h && !v) {
      m_others.push_back({a, b, style});
      return;
    }
    const double fixed = h ? a.y : a.x;
    double from = h ? a.x : a.y, to = h ? b.x : b.y;
    if (from > to) std::swap(from, to);
    const LaneKey key{h, RoundToLong(fixed / m_eps), style};
    // Pieces of one grid line come one after another, and those of the vertical lines row
    // after row: a small table of recent lanes answers most of them before the map does.
    RecentLane& recent = m_recent[LaneHash{}(key) & (kRecentLanes - 1)];
    if (!(recent.index != kNoLane && recent.key == key)) {
      auto [it, added] = m_laneIndex.try_emplace(key, std::uint32_t(m_lanes.size()));
      if (added) m_lanes.push_back(Lane{h, key.lane, style, true, {}});
      recent = RecentLane{key, it->second};
    }
    Lane& lane = m_lanes[recent.index];
    const Run run{fixed, from, to};
    if (lane.runs.empty()) {
      lane.runs.push_back(run);
      return;
    }
    Run& last = lane.runs.back();
    const Run& lo = run.from < last.from ? run : last;
    const Run& hi = run.from < last.from ? last : run;
    if (hi.from <= lo.to + m_eps) {
      // Touching runs end up in one polyline whatever comes later: join them now.
      const Run joined{lo.fixed, lo.from, std::max(lo.to, hi.to)};
      if (joined.from < last.from) lane.sorted = false;
      last = joined;
    } else {
      if (run.from < last.from) lane.sorted = false;
      lane.runs.push_back(run);
    }
  }

  BuildContext& m_ctx;
  EntityList& m_out;
  const bool m_join;
  const double m_eps;
  std::vector<CachedStyle> m_styles;
  std::unordered_map<LaneKey, std::uint32_t, LaneHash> m_laneIndex;
  RecentLane m_recent[kRecentLanes];
  std::vector<Lane> m_lanes;
  std::vector<Other> m_others;
};

}  // namespace

bool KeepEdge(const BuildContext& ctx, const Edge& e) {
  return e.Drawn() && (ctx.o.Has(kImportWhiteBorder) || e.color != kWhite);
}

void BuildBorders(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out) {
  if (!ctx.o.Has(kImportBorder)) return;
  const auto& rows = g.VisibleRows();
  const auto& cols = g.VisibleColumns();
  const std::size_t R = rows.size(), C = cols.size();
  BorderSink sink(ctx, out);
  const auto push = [&](const Candidate& k) {
    if (!k.edge || !KeepEdge(ctx, *k.edge)) return;
    sink.Segment(ctx.P(k.a.x, k.a.y), ctx.P(k.b.x, k.b.y), k.edge->lineStyle, k.edge->weight,
                 k.edge->color);
  };
  // A visible cell that draws its edges, or null.
  const auto cell = [&](std::size_t vi, std::size_t vj) -> const TableCell* {
    const TableCell* c = g.At(rows[vi], cols[vj]);
    return c && !c->Hidden() ? c : nullptr;
  };
  // Horizontal grid lines over visible rows and columns: the bottom edge of the cell above
  // competes with the top edge of the cell below, the one above offered first.
  for (std::size_t vi = 0; vi <= R; ++vi) {
    for (std::size_t vj = 0; vj < C; ++vj) {
      if (vi > 0 && vi < R) {
        const int ga = g.Group(rows[vi - 1], cols[vj]), gb = g.Group(rows[vi], cols[vj]);
        if (ga >= 0 && ga == gb) continue;  // inside a merge area
      }
      Candidate slot;
      if (vi > 0)
        if (const TableCell* c = cell(vi - 1, vj))
          Offer(slot, t.Look(*c).edgeBottom, {c->left, c->bottom()}, {c->right(), c->bottom()});
      if (vi < R)
        if (const TableCell* c = cell(vi, vj))
          Offer(slot, t.Look(*c).edgeTop, {c->left, c->top}, {c->right(), c->top});
      push(slot);
    }
  }
  // Vertical grid lines: the right edge of the cell on the left first, then the left edge.
  for (std::size_t vi = 0; vi < R; ++vi) {
    for (std::size_t vj = 0; vj <= C; ++vj) {
      if (vj > 0 && vj < C) {
        const int ga = g.Group(rows[vi], cols[vj - 1]), gb = g.Group(rows[vi], cols[vj]);
        if (ga >= 0 && ga == gb) continue;
      }
      Candidate slot;
      if (vj > 0)
        if (const TableCell* c = cell(vi, vj - 1))
          Offer(slot, t.Look(*c).edgeRight, {c->right(), c->top}, {c->right(), c->bottom()});
      if (vj < C)
        if (const TableCell* c = cell(vi, vj))
          Offer(slot, t.Look(*c).edgeLeft, {c->left, c->top}, {c->left, c->bottom()});
      push(slot);
    }
  }
  // Diagonals span the cell's box (the merge area's for its first cell).
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.columns; ++j) {
      const TableCell* c = g.At(i, j);
      if (!c || !g.OwnsBox(i, j)) continue;
      const TableLook& k = t.Look(*c);
      if (!KeepEdge(ctx, k.diagonalDown) && !KeepEdge(ctx, k.diagonalUp)) continue;
      const Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      if (KeepEdge(ctx, k.diagonalDown))
        sink.Segment(ctx.P(b.left, b.top), ctx.P(b.right(), b.bottom()), k.diagonalDown.lineStyle,
                     k.diagonalDown.weight, k.diagonalDown.color);
      if (KeepEdge(ctx, k.diagonalUp))
        sink.Segment(ctx.P(b.left, b.bottom()), ctx.P(b.right(), b.top), k.diagonalUp.lineStyle,
                     k.diagonalUp.weight, k.diagonalUp.color);
    }
  }
  sink.Finish();
}

}  // namespace qg::companion::detail
