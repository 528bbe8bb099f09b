// Fills of a table: a SOLID hatch over each filled cell's box (a merge area's from its first
// cell), and the pattern hatches that lie over them.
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

// Every Excel pattern is drawn with the standard library entry ANSI31 (lines at 45 degrees, 0.125
// inch apart in acad.pat, 3.175 mm in acadiso.pat), turned and scaled to each family of parallel
// lines the pattern has, so that readers that draw hatches from their own library (LibreCAD among
// them) draw it too. A grid or cross-hatch is two such hatches; the gray and checker patterns,
// whose fine dots no library entry that these readers share draws, are cross-hatched as densely
// as they are dark.
struct LineFamily {
  double angle;    // of the lines, degrees
  double spacing;  // between them, points
};

std::vector<LineFamily> PatternFamilies(int pattern) {
  const auto cross = [](double spacing) {
    return std::vector<LineFamily>{{45, spacing}, {-45, spacing}};
  };
  switch (pattern) {
    case excel::xlPatternHorizontal: return {{0, 1.5}};
    case excel::xlPatternLightHorizontal: return {{0, 3}};
    case excel::xlPatternVertical: return {{90, 1.5}};
    case excel::xlPatternLightVertical: return {{90, 3}};
    case excel::xlPatternDown: return {{-45, 1.5}};
    case excel::xlPatternLightDown: return {{-45, 3}};
    case excel::xlPatternUp: return {{45, 1.5}};
    case excel::xlPatternLightUp: return {{45, 3}};
    case excel::xlPatternGrid: return {{0, 3}, {90, 3}};
    case excel::xlPatternCrissCross: return cross(3);
    case excel::xlPatternChecker: return cross(1.5);
    case excel::xlPatternGray75: return cross(1.0);
    case excel::xlPatternSemiGray75: return cross(1.2);
    case excel::xlPatternGray50: return cross(1.5);
    case excel::xlPatternGray25: return cross(2.25);
    case excel::xlPatternGray16: return cross(3);
    case excel::xlPatternGray8: return cross(4.5);
    default: return {};  // solid, gradients (drawn solid)
  }
}

// ANSI31 turned and scaled to one family: its lines (in drawing units) and the angle and scale a
// reader applies to its own ANSI31. `metric` readers take acadiso.pat's entry.
HatchPattern Ansi31(const LineFamily& f, double r, bool metric) {
  constexpr double kAnsi31Angle = 45, kAnsi31Spacing = 0.125;  // acad.pat, inches
  HatchPattern p;
  p.name = "ANSI31";
  p.angle = f.angle - kAnsi31Angle;
  p.scale = f.spacing * r / (kAnsi31Spacing * (metric ? 25.4 : 1));
  HatchPatternLine l;
  l.angle = f.angle;
  l.offset = Rotate(Vec2{0, f.spacing * r}, f.angle);
  p.lines.push_back(l);
  return p;
}

PoolRange BoxLoop(BuildContext& ctx, const Box& b) {
  const Vec2 loop[4] = {ctx.P(b.left, b.top), ctx.P(b.left, b.bottom()),
                        ctx.P(b.right(), b.bottom()), ctx.P(b.right(), b.top)};
  return ctx.d.AddLoop(loop);
}

}  // namespace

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
      if (k.fillColorIndex == excel::xlNone) continue;
      if (solid && (white || k.fillColor != kWhite)) {
        HatchEntity h;
        h.style = ctx.ColorStyle(ctx.fillLayer, ctx.FillColor(k.fillColor));
        h.loops = BoxLoop(ctx, b);
        out.Add(h);
        ++ctx.stats.fills;
      }
      if (patterns && !PatternFamilies(k.pattern).empty() && (white || k.patternColor != kWhite))
        patternFills.push_back({b, &k});
    }
  }
  // Patterns lie over every solid fill: they come after the last of them.
  const bool metric = !ImperialUnits(ctx.d.insUnits);
  std::vector<std::pair<int, std::vector<std::uint32_t>>> ids;  // XlPattern, Drawing::patterns
  for (const PatternFill& p : patternFills) {
    const int pattern = p.look->pattern;
    auto it = std::find_if(ids.begin(), ids.end(), [&](const auto& x) { return x.first == pattern; });
    if (it == ids.end()) {
      std::vector<std::uint32_t> families;
      for (const LineFamily& f : PatternFamilies(pattern)) families.push_back(ctx.d.Pattern(Ansi31(f, ctx.r, metric)));
      it = ids.insert(ids.end(), {pattern, std::move(families)});
    }
    const StyleId style = ctx.ColorStyle(ctx.fillLayer, ctx.FillColor(p.look->patternColor));
    const PoolRange loops = BoxLoop(ctx, p.box);
    for (std::uint32_t id : it->second) {
      HatchEntity h;
      h.style = style;
      h.loops = loops;
      h.solid = false;
      h.pattern = id;
      out.Add(h);
    }
    ++ctx.stats.patternFills;
  }
}

}  // namespace qg::companion::detail
