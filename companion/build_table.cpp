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
#include <map>
#include <tuple>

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

std::string BuildContext::LinetypeFor(int style) {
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

std::string BuildContext::LinetypeForDash(int dash) {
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
    default: return NearestAci(colorref);
  }
}

int BuildContext::TextColor(std::uint32_t colorref, bool bold) const {
  switch (o.TextClrOpt) {
    case 0: return kAciByLayer;
    case 2: return ColorFromIndex(bold ? o.BoldColorIndex : o.RegularColorIndex);
    default: return NearestAci(colorref);
  }
}

int BuildContext::FillColor(std::uint32_t colorref) const {
  return o.FillColorByLayer == 1 ? kAciByLayer : NearestAci(colorref);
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

  const CellData* At(int i, int j) const { return m_t.At(i, j); }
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
    const CellData* c = At(i, j);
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
      if (const CellData* c = At(i, j); c && c->height >= kEps) return true;
    return false;
  }
  bool ColumnVisible(int j) const {
    for (int i = 0; i < m_t.rows; ++i)
      if (const CellData* c = At(i, j); c && c->width >= kEps) return true;
    return false;
  }

  void FindMerges() {
    for (int i = 0; i < m_t.rows; ++i) {
      for (int j = 0; j < m_t.columns; ++j) {
        const CellData* c = At(i, j);
        if (!c || Group(i, j) >= 0) continue;
        const bool merged = c->mergeWidth > c->width + kEps || c->mergeHeight > c->height + kEps;
        if (!merged) continue;
        const Box box{c->left, c->top, std::max(c->mergeWidth, c->width),
                      std::max(c->mergeHeight, c->height)};
        const int g = int(m_merges.size());
        m_merges.push_back(Merge{i, j, box});
        for (int i2 = i; i2 < m_t.rows; ++i2) {
          const CellData* first = At(i2, j);
          if (i2 > i && (!first || first->top >= box.bottom() - kEps)) break;
          for (int j2 = j; j2 < m_t.columns; ++j2) {
            const CellData* o = At(i2, j2);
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

std::vector<Vec2> BoxLoop(const BuildContext& ctx, const Box& b) {
  return {ctx.P(b.left, b.top), ctx.P(b.left, b.bottom()), ctx.P(b.right(), b.bottom()),
          ctx.P(b.right(), b.top)};
}

void BuildFills(BuildContext& ctx, const Grid& g, const ImportedTable& t,
                std::vector<Entity>& out) {
  const bool solid = ctx.o.Has(kImportShading), patterns = ctx.o.Has(kImportPattern);
  const bool white = ctx.o.Has(kImportWhiteShading);
  if (!solid && !patterns) return;
  std::vector<Entity> patternFills;
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.columns; ++j) {
      const CellData* c = g.At(i, j);
      if (!c || !g.OwnsBox(i, j)) continue;
      const Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      if (c->fillColorIndex == xl::kNone) continue;
      EntityStyle st;
      st.layer = ctx.fillLayer;
      if (solid && (white || c->fillColor != kWhite)) {
        HatchEntity h;
        h.style = st;
        h.style.color = ctx.FillColor(c->fillColor);
        h.loops.push_back(BoxLoop(ctx, b));
        out.push_back(std::move(h));
        ++ctx.stats.fills;
      }
      auto lines = PatternLines(c->pattern, ctx.r);
      if (patterns && !lines.empty() && (white || c->patternColor != kWhite)) {
        HatchEntity h;
        h.style = st;
        h.style.color = ctx.FillColor(c->patternColor);
        h.loops.push_back(BoxLoop(ctx, b));
        h.solid = false;
        h.pattern = PatternName(c->pattern);
        h.patternLines = std::move(lines);
        patternFills.push_back(std::move(h));
        ++ctx.stats.patternFills;
      }
    }
  }
  // Patterns lie over every solid fill.
  for (auto& e : patternFills) out.push_back(std::move(e));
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

struct Candidate {
  Edge edge;
  Vec2 a, b;  // points, y down
  bool set = false;
};

void Offer(Candidate& slot, const Edge& e, Vec2 a, Vec2 b) {
  if (!e.Drawn()) return;
  if (slot.set) {
    if (slot.edge.fromCondition != e.fromCondition) {
      if (slot.edge.fromCondition) return;
    } else if (WeightRank(e.weight) <= WeightRank(slot.edge.weight)) {
      return;
    }
  }
  slot = Candidate{e, a, b, true};
}

// One segment to draw, in block units.
struct Segment {
  Vec2 a, b;
  int style, weight;  // Excel style and weight (for the look)
  std::uint32_t color;
};

// The look of a segment, by which segments are joined.
using LookKey = std::tuple<int, int, int, std::string>;  // lineweight, colour, -, linetype

void EmitSegments(BuildContext& ctx, const std::vector<Segment>& segs, std::vector<Entity>& out) {
  struct Piece {
    Vec2 a, b;
    EntityStyle style;
  };
  std::vector<Piece> pieces;
  const double dbl = 0.75 * ctx.r;  // half the gap of a double line
  for (const Segment& s : segs) {
    EntityStyle st;
    st.layer = ctx.borderLayer;
    st.color = ctx.LineColor(s.color, s.weight);
    if (s.style == xl::kLineDouble) {
      st.lineweight = LineweightForXlWeight(xl::kWeightThin);
      const Vec2 d = s.b - s.a;
      const double len = std::hypot(d.x, d.y);
      if (len < kEps * ctx.r) continue;
      const Vec2 n{-d.y / len * dbl, d.x / len * dbl};
      pieces.push_back({s.a + n, s.b + n, st});
      pieces.push_back({s.a - n, s.b - n, st});
    } else {
      st.lineweight = LineweightForXlWeight(s.weight);
      st.linetype = ctx.LinetypeFor(s.style);
      pieces.push_back({s.a, s.b, st});
    }
  }
  ctx.stats.borderSegments += segs.size();
  if (ctx.o.BorderObjOpt == 1) {
    for (const Piece& p : pieces) out.push_back(LineEntity{p.style, p.a, p.b});
    return;
  }
  // Join touching collinear pieces of the same look: horizontal ones by y, vertical ones by x.
  const double eps = 1e-9 + 1e-7 * ctx.r;
  struct Run {
    double fixed, from, to;
    EntityStyle style;
    bool horizontal;
  };
  std::map<std::tuple<bool, long long, int, int, std::string, std::string>, std::vector<Run>> lanes;
  std::vector<Piece> others;
  for (const Piece& p : pieces) {
    const bool h = std::fabs(p.a.y - p.b.y) < eps, v = std::fabs(p.a.x - p.b.x) < eps;
    if (!h && !v) {
      others.push_back(p);
      continue;
    }
    const double fixed = h ? p.a.y : p.a.x;
    double from = h ? p.a.x : p.a.y, to = h ? p.b.x : p.b.y;
    if (from > to) std::swap(from, to);
    const long long lane = std::llround(fixed / eps);
    lanes[{h, lane, p.style.color, p.style.lineweight, p.style.linetype, p.style.layer}].push_back(
        Run{fixed, from, to, p.style, h});
  }
  for (auto& [key, runs] : lanes) {
    std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) { return x.from < y.from; });
    std::size_t k = 0;
    while (k < runs.size()) {
      Run cur = runs[k++];
      while (k < runs.size() && runs[k].from <= cur.to + eps) cur.to = std::max(cur.to, runs[k++].to);
      PolylineEntity pl;
      pl.style = cur.style;
      if (cur.horizontal)
        pl.points = {{cur.from, cur.fixed}, {cur.to, cur.fixed}};
      else
        pl.points = {{cur.fixed, cur.to}, {cur.fixed, cur.from}};
      out.push_back(std::move(pl));
    }
  }
  for (const Piece& p : others) {
    PolylineEntity pl;
    pl.style = p.style;
    pl.points = {p.a, p.b};
    out.push_back(std::move(pl));
  }
}

bool Keep(const BuildContext& ctx, const Edge& e) {
  return e.Drawn() && (ctx.o.Has(kImportWhiteBorder) || e.color != kWhite);
}

void BuildBorders(BuildContext& ctx, const Grid& g, const ImportedTable& t,
                  std::vector<Entity>& out) {
  if (!ctx.o.Has(kImportBorder)) return;
  const auto& rows = g.VisibleRows();
  const auto& cols = g.VisibleColumns();
  const std::size_t R = rows.size(), C = cols.size();
  // Horizontal slots (R + 1) x C, vertical slots R x (C + 1), over visible rows and columns.
  std::vector<Candidate> hs((R + 1) * C), vs(R * (C + 1));
  for (std::size_t vi = 0; vi < R; ++vi) {
    for (std::size_t vj = 0; vj < C; ++vj) {
      const CellData* c = g.At(rows[vi], cols[vj]);
      if (!c || c->Hidden()) continue;
      const Vec2 tl{c->left, c->top}, tr{c->right(), c->top}, bl{c->left, c->bottom()},
          br{c->right(), c->bottom()};
      Offer(hs[vi * C + vj], c->edgeTop, tl, tr);
      Offer(hs[(vi + 1) * C + vj], c->edgeBottom, bl, br);
      Offer(vs[vi * (C + 1) + vj], c->edgeLeft, tl, bl);
      Offer(vs[vi * (C + 1) + vj + 1], c->edgeRight, tr, br);
    }
  }
  std::vector<Segment> segs;
  const auto push = [&](const Candidate& k) {
    if (!k.set || !Keep(ctx, k.edge)) return;
    segs.push_back(Segment{ctx.P(k.a.x, k.a.y), ctx.P(k.b.x, k.b.y), k.edge.lineStyle,
                           k.edge.weight, k.edge.color});
  };
  for (std::size_t vi = 0; vi <= R; ++vi) {
    for (std::size_t vj = 0; vj < C; ++vj) {
      if (vi > 0 && vi < R) {
        const int ga = g.Group(rows[vi - 1], cols[vj]), gb = g.Group(rows[vi], cols[vj]);
        if (ga >= 0 && ga == gb) continue;  // inside a merge area
      }
      push(hs[vi * C + vj]);
    }
  }
  for (std::size_t vi = 0; vi < R; ++vi) {
    for (std::size_t vj = 0; vj <= C; ++vj) {
      if (vj > 0 && vj < C) {
        const int ga = g.Group(rows[vi], cols[vj - 1]), gb = g.Group(rows[vi], cols[vj]);
        if (ga >= 0 && ga == gb) continue;
      }
      push(vs[vi * (C + 1) + vj]);
    }
  }
  // Diagonals span the cell's box (the merge area's for its first cell).
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.columns; ++j) {
      const CellData* c = g.At(i, j);
      if (!c || !g.OwnsBox(i, j)) continue;
      const Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      if (Keep(ctx, c->diagonalDown))
        segs.push_back(Segment{ctx.P(b.left, b.top), ctx.P(b.right(), b.bottom()),
                               c->diagonalDown.lineStyle, c->diagonalDown.weight,
                               c->diagonalDown.color});
      if (Keep(ctx, c->diagonalUp))
        segs.push_back(Segment{ctx.P(b.left, b.bottom()), ctx.P(b.right(), b.top),
                               c->diagonalUp.lineStyle, c->diagonalUp.weight,
                               c->diagonalUp.color});
    }
  }
  EmitSegments(ctx, segs, out);
}

// ----- texts -------------------------------------------------------------------------------

// True when a displayed text reads as a number ("-1,234.50", "12%", "1E+05").
bool LooksNumeric(const std::u16string& t) {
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

HPos HPosFor(int hAlign, const std::u16string& text) {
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

bool HasDescender(const std::u16string& text, const std::string& chars) {
  const std::u16string set = ToUtf16(chars);
  return !set.empty() && text.find_first_of(set) != std::u16string::npos;
}

// A mask behind a text: a solid hatch over the text's estimated extent.
void AddMask(BuildContext& ctx, const MTextEntity& m, const std::u16string& text, int color,
             std::vector<Entity>& out) {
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
  hatch.style.layer = m.style.layer;
  hatch.style.color = color;
  std::vector<Vec2> loop;
  for (Vec2 p : {Vec2{x0, y1}, Vec2{x0, y1 - h}, Vec2{x0 + w, y1 - h}, Vec2{x0 + w, y1}})
    loop.push_back(m.insert + Rotate(p, m.rotation));
  hatch.loops.push_back(std::move(loop));
  out.push_back(std::move(hatch));
  (void)ctx;
}

void BuildTexts(BuildContext& ctx, const Grid& g, const ImportedTable& t,
                std::vector<Entity>& out) {
  if (!ctx.o.Has(kImportText)) return;
  const bool useFonts = ctx.o.UseFontOpt == 1;
  const bool asText = ctx.o.TextObjOpt == 1 && !useFonts;
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.columns; ++j) {
      const CellData* c = g.At(i, j);
      if (!c || c->text.empty() || !g.OwnsBox(i, j)) continue;
      Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      // Centre across selection spans the empty cells to the right that are aligned so too.
      if (c->hAlign == xl::kHAlignCenterAcrossSelection && g.Group(i, j) < 0) {
        for (int j2 = j + 1; j2 < t.columns; ++j2) {
          const CellData* n = g.At(i, j2);
          if (!n || !n->text.empty() || n->hAlign != xl::kHAlignCenterAcrossSelection ||
              g.Group(i, j2) >= 0)
            break;
          b.width = n->right() - b.left;
        }
      }
      const HPos h = HPosFor(c->hAlign, c->text);
      const VPos v = VPosFor(c->vAlign);
      const bool vertical = c->orientation == xl::kOrientVertical;
      const double rot = RotationFor(c->orientation);
      const double indent = c->indentLevel * kIndentPoints;
      double x = h == HPos::Left ? b.left + kCellMarginX + indent
                 : h == HPos::Center ? b.left + b.width / 2
                                     : b.right() - kCellMarginX - indent;
      double y = v == VPos::Top ? b.top + kCellMarginY
                 : v == VPos::Middle ? b.top + b.height / 2
                                     : b.bottom() - kCellMarginY;
      if (ctx.o.HasShiftChar && HasDescender(c->text, ctx.o.ShiftChar)) y -= ctx.o.ShiftPoints;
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
      const double height = (c->fontSize > 0 ? c->fontSize : 11) * ctx.th * kTextHeightPerFontPoint;
      EntityStyle st;
      st.layer = ctx.textLayer;
      st.color = ctx.TextColor(c->fontColor, c->bold);
      const double spacing = ctx.o.Paragraph() ? ctx.o.LineSpacing : 1.0;
      ++ctx.stats.texts;

      if (asText) {
        const auto lines = PlainLines(c->text);
        const double step = height * 1.667 * spacing;
        const double n = double(lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
          // Offset of line k from the anchor in the text's frame (y up).
          double dy = lv == VPos::Top ? -double(k) * step
                      : lv == VPos::Middle ? ((n - 1) / 2 - double(k)) * step
                                           : (n - 1 - double(k)) * step;
          TextEntity te;
          te.style = st;
          te.height = height;
          te.rotation = rot;
          te.text = lines[k];
          te.hjust = lh == HPos::Left ? 0 : lh == HPos::Center ? 1 : 2;
          te.vjust = lv == VPos::Top ? 3 : lv == VPos::Middle ? 2 : 1;
          te.insert = ctx.P(x, y) + Rotate(Vec2{0, dy}, rot);
          te.align = te.insert;
          out.push_back(std::move(te));
        }
        continue;
      }
      MTextEntity m;
      m.style = st;
      m.insert = ctx.P(x, y);
      m.height = height;
      m.rotation = rot;
      m.attach = AttachFor(lh, lv);
      m.width = c->wrapText && !vertical && wrap > 0 ? wrap * ctx.r : 0;
      m.content = CellMTextContent(*c, CellTextFormat{useFonts, vertical});
      m.lineSpacing = spacing;
      if (ctx.o.Has(kImportMaskText)) {
        const int maskColor =
            c->fillColorIndex != xl::kNone ? NearestAci(c->fillColor) : kAciWhite;
        AddMask(ctx, m, c->text, maskColor, out);
      }
      out.push_back(std::move(m));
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
    for (const CellData& c : t.cells) {
      W = std::max(W, c.right());
      H = std::max(H, c.bottom());
    }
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
    ins.block = blk.name;
    ins.rotation = options.RotationDegree;
    ins.at = insertionPoint + Rotate(Vec2{0, -stackOffset * ctx.r}, options.RotationDegree);
    d.modelSpace.push_back(std::move(ins));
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
