// The table of one imported area as block entities: fills, borders, texts.
//
// Geometry. Records give points from the area's top-left with y down; block units are points x r
// with y up, the table's top-left at (0, 0). Cells of hidden rows and columns (size 0) draw
// nothing. A merge area is found from the records alone: in row-major order the first cell whose
// merge size exceeds its own size starts a merge area, and the cells that lie inside its box
// belong to it; the area's fill and text come from that first cell.
//
// Borders. Each grid line between two visible cells is one slot: the edges of both cells compete
// for it and one is drawn: an edge a met conditional format set wins over a cell's own, then the
// heavier weight, then the first in the sequence. Slots inside a merge area are not drawn. A white
// winner is left out unless ImportObj asks for white borders. BorderObjOpt 0 joins touching
// collinear segments of the same look into LWPOLYLINEs, 1 writes one LINE per edge. A double line
// becomes two thin parallel lines 1.5 points apart.
//
// Texts. One MTEXT per cell with text (TEXT per line with TextObjOpt 1 and the drawing's font),
// placed in the cell's (or merge area's) box inside Excel's margins, attachment from the
// alignment, width from wrap text, rotation from the orientation.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "companion/aci.h"
#include "companion/build_internal.h"
#include "companion/excel_constants.h"
#include "companion/text.h"

namespace qg::companion {

using namespace detail;

std::string LayerName(const std::string& option) {
  if (option.empty() || option.find('*') != std::string::npos) return "0";
  return option;
}

int ColorFromIndex(int stored) {
  if (stored <= 0) return 1;
  if (stored >= 256) return kAciByLayer;
  return stored;
}

int InsUnitsForRatio(double unitsPerPoint) {
  if (!(unitsPerPoint > 0)) return 0;
  const double pointsPerUnit = 1.0 / unitsPerPoint;
  const struct {
    double points;
    int units;
  } kUnits[] = {{72, 1}, {72 / 25.4, 4}, {72 / 2.54, 5}, {72 / 0.0254, 6}, {864, 2}};
  for (const auto& u : kUnits)
    if (std::fabs(pointsPerUnit - u.points) <= u.points * 1e-6) return u.units;
  return 0;
}

namespace detail {

int LineweightForXlWeight(int w) {
  switch (w) {
    case xl::kWeightHairline: return 0;
    case xl::kWeightMedium: return 50;
    case xl::kWeightThick: return 80;
    default: return 25;
  }
}

int LineweightForPoints(double points) {
  static const int kStd[] = {0,  5,  9,  13, 15, 18, 20,  25,  30,  35,  40,  50,
                             53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  const double mm100 = points * 25.4 / 72 * 100;
  int best = 0;
  for (int v : kStd)
    if (std::fabs(v - mm100) < std::fabs(best - mm100)) best = v;
  return best;
}

Attach AttachFor(HPos h, VPos v) {
  const int row = v == VPos::Top ? 0 : v == VPos::Middle ? 1 : 2;
  const int col = h == HPos::Left ? 0 : h == HPos::Center ? 1 : 2;
  return Attach(1 + row * 3 + col);
}

namespace {

struct LinetypeDef {
  const char* name;
  const char* description;
  std::vector<double> pattern;  // points
};

void Define(Drawing& d, const LinetypeDef& def, double r) {
  for (const Linetype& l : d.linetypes)
    if (l.name == def.name) return;
  Linetype l{def.name, def.description, {}};
  for (double v : def.pattern) l.pattern.push_back(v * r);
  d.linetypes.push_back(std::move(l));
}

const LinetypeDef kDash{"QG_DASH", "Dashed __ __ __", {3, -1.5}};
const LinetypeDef kDot{"QG_DOT", "Dotted . . . .", {0, -1.5}};
const LinetypeDef kDashDot{"QG_DASHDOT", "Dash dot __ . __ .", {4.5, -1.5, 0, -1.5}};
const LinetypeDef kDashDotDot{"QG_DASHDOTDOT", "Dash dot dot __ . . __", {4.5, -1.5, 0, -1.5, 0, -1.5}};
const LinetypeDef kLongDash{"QG_LONGDASH", "Long dash ____ ____", {7.5, -3}};
const LinetypeDef kLongDashDot{"QG_LONGDASHDOT", "Long dash dot ____ . ____", {7.5, -3, 0, -3}};

}  // namespace

const char* BuildContext::LinetypeFor(int style) {
  const LinetypeDef* def = nullptr;
  switch (style) {
    case xl::kLineDash: def = &kDash; break;
    case xl::kLineDot: def = &kDot; break;
    case xl::kLineDashDot:
    case xl::kLineSlantDashDot: def = &kDashDot; break;
    case xl::kLineDashDotDot: def = &kDashDotDot; break;
    default: return "";
  }
  Define(d, *def, r);
  return def->name;
}

const char* BuildContext::LinetypeForDash(int dash) {
  const LinetypeDef* def = nullptr;
  switch (dash) {
    case mso::kLineSquareDot:
    case mso::kLineRoundDot: def = &kDot; break;
    case mso::kLineDash: def = &kDash; break;
    case mso::kLineDashDot: def = &kDashDot; break;
    case mso::kLineDashDotDot: def = &kDashDotDot; break;
    case mso::kLineLongDash: def = &kLongDash; break;
    case mso::kLineLongDashDot: def = &kLongDashDot; break;
    default: return "";
  }
  Define(d, *def, r);
  return def->name;
}

int BuildContext::LineColor(std::uint32_t colorref, int xlWeight) const {
  switch (o.LineClrOpt) {
    case 0: return kAciByLayer;
    case 2:
      return ColorFromIndex(xlWeight == xl::kWeightMedium || xlWeight == xl::kWeightThick
                                ? o.ThickColorIndex
                                : o.ThinColorIndex);
    default: return Aci(colorref);
  }
}

int BuildContext::TextColor(std::uint32_t colorref, bool bold) const {
  switch (o.TextClrOpt) {
    case 0: return kAciByLayer;
    case 2: return ColorFromIndex(bold ? o.BoldColorIndex : o.RegularColorIndex);
    default: return Aci(colorref);
  }
}

int BuildContext::FillColor(std::uint32_t colorref) const {
  return o.FillColorByLayer == 1 ? kAciByLayer : Aci(colorref);
}

int BuildContext::Aci(std::uint32_t colorref) const {
  colorref &= 0xFFFFFF;
  AciSlot& slot = m_aci[(colorref ^ colorref >> 8 ^ colorref >> 16) & 0xFF];
  if (slot.colorref != colorref) slot = AciSlot{colorref, NearestAci(colorref)};
  return slot.aci;
}

StyleId BuildContext::ColorStyle(const std::string& layer, int color) {
  if (color >= 0 && color <= 256) {
    ColorStyleCache* cache = nullptr;
    for (ColorStyleCache& c : m_colorStyles)
      if (c.layer == layer) cache = &c;
    if (!cache) {
      cache = &m_colorStyles.emplace_back();
      cache->layer = layer;
      cache->ids.assign(257, -1);
    }
    std::int64_t& id = cache->ids[std::size_t(color)];
    if (id < 0) {
      EntityStyle st;
      st.layer = layer;
      st.color = color;
      id = d.Style(st);
    }
    return StyleId(id);
  }
  EntityStyle st;
  st.layer = layer;
  st.color = color;
  return d.Style(st);
}

}  // namespace detail

namespace {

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

// ----- fills -------------------------------------------------------------------------------

std::vector<HatchPatternLine> PatternLines(int pattern, double r) {
  // Spacing between parallel lines in points; dot patterns use a dot grid.
  const auto family = [r](double angle, double spacing, std::vector<double> dashes = {},
                          double shift = 0) {
    HatchPatternLine l;
    l.angle = angle;
    l.origin = {0, 0};
    l.offset = Rotate(Vec2{shift * r, spacing * r}, angle);
    for (double d : dashes) l.dashes.push_back(d * r);
    return l;
  };
  const auto dots = [&](double step) {
    return std::vector<HatchPatternLine>{family(0, step, {0, -step}, step / 2)};
  };
  switch (pattern) {
    case xl::kPatternHorizontal: return {family(0, 1.5)};
    case xl::kPatternLightHorizontal: return {family(0, 3)};
    case xl::kPatternVertical: return {family(90, 1.5)};
    case xl::kPatternLightVertical: return {family(90, 3)};
    case xl::kPatternDown: return {family(-45, 1.5)};
    case xl::kPatternLightDown: return {family(-45, 3)};
    case xl::kPatternUp: return {family(45, 1.5)};
    case xl::kPatternLightUp: return {family(45, 3)};
    case xl::kPatternGrid: return {family(0, 3), family(90, 3)};
    case xl::kPatternCrissCross: return {family(45, 3), family(-45, 3)};
    case xl::kPatternChecker: return {family(45, 1.5), family(-45, 1.5)};
    case xl::kPatternGray75: return dots(1.0);
    case xl::kPatternSemiGray75: return dots(1.2);
    case xl::kPatternGray50: return dots(1.5);
    case xl::kPatternGray25: return dots(2.25);
    case xl::kPatternGray16: return dots(3);
    case xl::kPatternGray8: return dots(4.5);
    default: return {};
  }
}

const char* PatternName(int pattern) {
  switch (pattern) {
    case xl::kPatternHorizontal: return "QG_HORIZONTAL";
    case xl::kPatternLightHorizontal: return "QG_LIGHTHORIZONTAL";
    case xl::kPatternVertical: return "QG_VERTICAL";
    case xl::kPatternLightVertical: return "QG_LIGHTVERTICAL";
    case xl::kPatternDown: return "QG_DOWN";
    case xl::kPatternLightDown: return "QG_LIGHTDOWN";
    case xl::kPatternUp: return "QG_UP";
    case xl::kPatternLightUp: return "QG_LIGHTUP";
    case xl::kPatternGrid: return "QG_GRID";
    case xl::kPatternCrissCross: return "QG_CRISSCROSS";
    case xl::kPatternChecker: return "QG_CHECKER";
    case xl::kPatternGray75: return "QG_GRAY75";
    case xl::kPatternSemiGray75: return "QG_SEMIGRAY75";
    case xl::kPatternGray50: return "QG_GRAY50";
    case xl::kPatternGray25: return "QG_GRAY25";
    case xl::kPatternGray16: return "QG_GRAY16";
    case xl::kPatternGray8: return "QG_GRAY8";
    default: return "SOLID";
  }
}

PoolRange BoxLoop(BuildContext& ctx, const Box& b) {
  const Vec2 loop[4] = {ctx.P(b.left, b.top), ctx.P(b.left, b.bottom()),
                        ctx.P(b.right(), b.bottom()), ctx.P(b.right(), b.top)};
  return ctx.d.AddLoop(loop);
}

void BuildFills(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out) {
  const bool solid = ctx.o.Has(kImportShading), patterns = ctx.o.Has(kImportPattern);
  const bool white = ctx.o.Has(kImportWhiteShading);
  if (!solid && !patterns) return;
  struct PatternFill {
    Box box;
    const TableLook* look;
  };
  std::vector<PatternFill> patternFills;
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.columns; ++j) {
      const TableCell* c = g.At(i, j);
      if (!c || !g.OwnsBox(i, j)) continue;
      const Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      const TableLook& k = t.Look(*c);
      if (k.fillColorIndex == xl::kNone) continue;
      if (solid && (white || k.fillColor != kWhite)) {
        HatchEntity h;
        h.style = ctx.ColorStyle(ctx.fillLayer, ctx.FillColor(k.fillColor));
        h.loops = BoxLoop(ctx, b);
        out.Add(h);
        ++ctx.stats.fills;
      }
      if (patterns && std::string_view(PatternName(k.pattern)) != "SOLID" &&
          (white || k.patternColor != kWhite))
        patternFills.push_back({b, &k});
    }
  }
  // Patterns lie over every solid fill.
  std::vector<std::pair<int, std::uint32_t>> ids;  // XlPattern, Drawing::patterns
  for (const PatternFill& p : patternFills) {
    const int pattern = p.look->pattern;
    auto it = std::find_if(ids.begin(), ids.end(), [&](const auto& x) { return x.first == pattern; });
    if (it == ids.end())
      it = ids.insert(ids.end(),
                      {pattern, ctx.d.Pattern({PatternName(pattern), PatternLines(pattern, ctx.r)})});
    HatchEntity h;
    h.style = ctx.ColorStyle(ctx.fillLayer, ctx.FillColor(p.look->patternColor));
    h.loops = BoxLoop(ctx, p.box);
    h.solid = false;
    h.pattern = it->second;
    out.Add(h);
    ++ctx.stats.patternFills;
  }
}

// ----- borders -----------------------------------------------------------------------------

int WeightRank(int w) {
  switch (w) {
    case xl::kWeightHairline: return 0;
    case xl::kWeightThin: return 1;
    case xl::kWeightMedium: return 2;
    case xl::kWeightThick: return 3;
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
    if (style == xl::kLineDouble) {
      const Vec2 d = b - a;
      const double len = std::hypot(d.x, d.y);
      if (len < kEps * m_ctx.r) return;
      const double dbl = 0.75 * m_ctx.r;  // half the gap of a double line
      const Vec2 n{-d.y / len * dbl, d.x / len * dbl};
      const StyleId st = StyleFor(aci, LineweightForXlWeight(xl::kWeightThin), "");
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

bool Keep(const BuildContext& ctx, const Edge& e) {
  return e.Drawn() && (ctx.o.Has(kImportWhiteBorder) || e.color != kWhite);
}

void BuildBorders(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out) {
  if (!ctx.o.Has(kImportBorder)) return;
  const auto& rows = g.VisibleRows();
  const auto& cols = g.VisibleColumns();
  const std::size_t R = rows.size(), C = cols.size();
  BorderSink sink(ctx, out);
  const auto push = [&](const Candidate& k) {
    if (!k.edge || !Keep(ctx, *k.edge)) return;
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
      if (!Keep(ctx, k.diagonalDown) && !Keep(ctx, k.diagonalUp)) continue;
      const Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      if (Keep(ctx, k.diagonalDown))
        sink.Segment(ctx.P(b.left, b.top), ctx.P(b.right(), b.bottom()), k.diagonalDown.lineStyle,
                     k.diagonalDown.weight, k.diagonalDown.color);
      if (Keep(ctx, k.diagonalUp))
        sink.Segment(ctx.P(b.left, b.bottom()), ctx.P(b.right(), b.top), k.diagonalUp.lineStyle,
                     k.diagonalUp.weight, k.diagonalUp.color);
    }
  }
  sink.Finish();
}

// ----- texts -------------------------------------------------------------------------------

// True when a displayed text reads as a number ("-1,234.50", "12%", "1E+05").
bool LooksNumeric(std::u16string_view t) {
  std::size_t i = 0, n = t.size();
  while (i < n && t[i] == u' ') ++i;
  while (n > i && t[n - 1] == u' ') --n;
  if (i < n && (t[i] == u'-' || t[i] == u'+')) ++i;
  bool digit = false;
  for (; i < n; ++i) {
    const char16_t c = t[i];
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c == u'.' || c == u',') {
    } else if ((c == u'E' || c == u'e') && digit && i + 1 < n) {
      if (t[i + 1] == u'+' || t[i + 1] == u'-') ++i;
    } else if (c == u'%' && i + 1 == n) {
    } else {
      return false;
    }
  }
  return digit;
}

HPos HPosFor(int hAlign, std::u16string_view text) {
  switch (hAlign) {
    // The add-in resolves general alignment; should it arrive unresolved, numbers go right.
    case xl::kHAlignGeneral: return LooksNumeric(text) ? HPos::Right : HPos::Left;
    case xl::kHAlignCenter:
    case xl::kHAlignCenterAcrossSelection: return HPos::Center;
    case xl::kHAlignRight: return HPos::Right;
    default: return HPos::Left;  // left, fill, justify, distributed
  }
}

VPos VPosFor(int vAlign) {
  switch (vAlign) {
    case xl::kVAlignTop:
    case xl::kVAlignJustify: return VPos::Top;
    case xl::kVAlignCenter:
    case xl::kVAlignDistributed: return VPos::Middle;
    default: return VPos::Bottom;
  }
}

double RotationFor(int orientation) {
  switch (orientation) {
    case xl::kOrientUpward: return 90;
    case xl::kOrientDownward: return -90;
    case xl::kOrientHorizontal:
    case xl::kOrientVertical: return 0;
    default: return orientation;
  }
}

bool HasDescender(std::u16string_view text, std::u16string_view set) {
  return !set.empty() && text.find_first_of(set) != std::u16string_view::npos;
}

// A mask behind a text: a solid hatch over the text's estimated extent.
void AddMask(BuildContext& ctx, const MTextEntity& m, std::u16string_view text, int color,
             EntityList& out) {
  double lineUnits = 0, maxUnits = 0;
  int lines = 1;
  for (char16_t ch : text) {
    if (ch == u'\n') {
      ++lines;
      lineUnits = 0;
      continue;
    }
    lineUnits += ch >= 0x2E80 ? 1.0 : 0.6;
    maxUnits = std::max(maxUnits, lineUnits);
  }
  const double w = m.width > 0 ? m.width : maxUnits * m.height;
  const double h = lines * m.height * 1.667 * m.lineSpacing;
  const int a = int(m.attach) - 1, row = a / 3, col = a % 3;
  const double x0 = col == 0 ? 0 : col == 1 ? -w / 2 : -w;
  const double y1 = row == 0 ? 0 : row == 1 ? h / 2 : h;
  HatchEntity hatch;
  hatch.style = ctx.ColorStyle(ctx.textLayer, color);
  Vec2 loop[4];
  int n = 0;
  for (Vec2 p : {Vec2{x0, y1}, Vec2{x0, y1 - h}, Vec2{x0 + w, y1 - h}, Vec2{x0 + w, y1}})
    loop[n++] = m.insert + Rotate(p, m.rotation);
  hatch.loops = ctx.d.AddLoop(loop);
  out.Add(hatch);
}

void BuildTexts(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out) {
  if (!ctx.o.Has(kImportText)) return;
  const bool useFonts = ctx.o.UseFontOpt == 1;
  const bool asText = ctx.o.TextObjOpt == 1 && !useFonts;
  const std::u16string descenders = ctx.o.HasShiftChar ? ToUtf16(ctx.o.ShiftChar) : u"";
  // The font switch of each look, made when a cell of the look first needs it.
  std::vector<std::string> fontSwitches(t.looks.size());
  std::vector<bool> haveSwitch(t.looks.size(), false);
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.columns; ++j) {
      const TableCell* c = g.At(i, j);
      if (!c || c->text == 0 || !g.OwnsBox(i, j)) continue;
      const TableLook& k = t.Look(*c);
      const std::u16string_view text = t.Text(*c);
      Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      // Centre across selection spans the empty cells to the right that are aligned so too.
      if (k.hAlign == xl::kHAlignCenterAcrossSelection && g.Group(i, j) < 0) {
        for (int j2 = j + 1; j2 < t.columns; ++j2) {
          const TableCell* n = g.At(i, j2);
          if (!n || n->text != 0 || t.Look(*n).hAlign != xl::kHAlignCenterAcrossSelection ||
              g.Group(i, j2) >= 0)
            break;
          b.width = n->right() - b.left;
        }
      }
      const HPos h = HPosFor(k.hAlign, text);
      const VPos v = VPosFor(k.vAlign);
      const bool vertical = k.orientation == xl::kOrientVertical;
      const double rot = RotationFor(k.orientation);
      const double indent = k.indentLevel * kIndentPoints;
      double x = h == HPos::Left ? b.left + kCellMarginX + indent
                 : h == HPos::Center ? b.left + b.width / 2
                                     : b.right() - kCellMarginX - indent;
      double y = v == VPos::Top ? b.top + kCellMarginY
                 : v == VPos::Middle ? b.top + b.height / 2
                                     : b.bottom() - kCellMarginY;
      if (ctx.o.HasShiftChar && HasDescender(text, descenders)) y -= ctx.o.ShiftPoints;
      // The attachment in the text's own frame: turned texts take it from the other alignment.
      HPos lh = h;
      VPos lv = v;
      double wrap = 0;
      if (std::fabs(rot - 90) < kEps) {
        lh = v == VPos::Bottom ? HPos::Left : v == VPos::Middle ? HPos::Center : HPos::Right;
        lv = h == HPos::Left ? VPos::Top : h == HPos::Center ? VPos::Middle : VPos::Bottom;
        wrap = b.height - 2 * kCellMarginY;
      } else if (std::fabs(rot + 90) < kEps) {
        lh = v == VPos::Top ? HPos::Left : v == VPos::Middle ? HPos::Center : HPos::Right;
        lv = h == HPos::Right ? VPos::Top : h == HPos::Center ? VPos::Middle : VPos::Bottom;
        wrap = b.height - 2 * kCellMarginY;
      } else if (std::fabs(rot) < kEps) {
        wrap = b.width - 2 * kCellMarginX - indent;
      }
      const double height = (k.fontSize > 0 ? k.fontSize : 11) * ctx.th * kTextHeightPerFontPoint;
      const StyleId st = ctx.ColorStyle(ctx.textLayer, ctx.TextColor(k.fontColor, k.bold));
      const double spacing = ctx.o.Paragraph() ? ctx.o.LineSpacing : 1.0;
      ++ctx.stats.texts;

      if (asText) {
        const auto lines = PlainLines(text);
        const double step = height * 1.667 * spacing;
        const double n = double(lines.size());
        for (std::size_t n2 = 0; n2 < lines.size(); ++n2) {
          // Offset of line n2 from the anchor in the text's frame (y up).
          double dy = lv == VPos::Top ? -double(n2) * step
                      : lv == VPos::Middle ? ((n - 1) / 2 - double(n2)) * step
                                           : (n - 1 - double(n2)) * step;
          TextEntity te;
          te.style = st;
          te.height = height;
          te.rotation = rot;
          te.text = ctx.d.AddText(lines[n2]);
          te.hjust = lh == HPos::Left ? 0 : lh == HPos::Center ? 1 : 2;
          te.vjust = lv == VPos::Top ? 3 : lv == VPos::Middle ? 2 : 1;
          te.insert = ctx.P(x, y) + Rotate(Vec2{0, dy}, rot);
          te.align = te.insert;
          out.Add(te);
        }
        continue;
      }
      MTextEntity m;
      m.style = st;
      m.insert = ctx.P(x, y);
      m.height = height;
      m.rotation = rot;
      m.attach = AttachFor(lh, lv);
      m.width = k.wrapText && !vertical && wrap > 0 ? wrap * ctx.r : 0;
      ctx.scratch.clear();
      if (useFonts && !haveSwitch[c->look]) {
        fontSwitches[c->look] = FontSwitch(t.FontName(*c), k.bold, k.italic);
        haveSwitch[c->look] = true;
      }
      AppendCellMTextContent({text, t.FontRuns(*c), t.FontName(*c), &fontSwitches[c->look]}, k,
                             CellTextFormat{useFonts, vertical}, ctx.scratch);
      m.content = ctx.d.AddText(ctx.scratch);
      m.lineSpacing = spacing;
      if (ctx.o.Has(kImportMaskText)) {
        const int maskColor = k.fillColorIndex != xl::kNone ? ctx.Aci(k.fillColor) : kAciWhite;
        AddMask(ctx, m, text, maskColor, out);
      }
      out.Add(m);
    }
  }
}

}  // namespace

Drawing BuildDrawing(const CompanionSession& session, const DrawingOptions& options,
                     Vec2 insertionPoint, const std::string& drawingFolder, BuildStats* statsOut) {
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
    BuildFills(ctx, grid, t, blk.entities);
    BuildBorders(ctx, grid, t, blk.entities);
    BuildTexts(ctx, grid, t, blk.entities);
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
