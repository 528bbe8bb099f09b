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
    case excel::xlPatternHorizontal: return {family(0, 1.5)};
    case excel::xlPatternLightHorizontal: return {family(0, 3)};
    case excel::xlPatternVertical: return {family(90, 1.5)};
    case excel::xlPatternLightVertical: return {family(90, 3)};
    case excel::xlPatternDown: return {family(-45, 1.5)};
    case excel::xlPatternLightDown: return {family(-45, 3)};
    case excel::xlPatternUp: return {family(45, 1.5)};
    case excel::xlPatternLightUp: return {family(45, 3)};
    case excel::xlPatternGrid: return {family(0, 3), family(90, 3)};
    case excel::xlPatternCrissCross: return {family(45, 3), family(-45, 3)};
    case excel::xlPatternChecker: return {family(45, 1.5), family(-45, 1.5)};
    case excel::xlPatternGray75: return dots(1.0);
    case excel::xlPatternSemiGray75: return dots(1.2);
    case excel::xlPatternGray50: return dots(1.5);
    case excel::xlPatternGray25: return dots(2.25);
    case excel::xlPatternGray16: return dots(3);
    case excel::xlPatternGray8: return dots(4.5);
    default: return {};
  }
}

const char* PatternName(int pattern) {
  switch (pattern) {
    case excel::xlPatternHorizontal: return "QG_HORIZONTAL";
    case excel::xlPatternLightHorizontal: return "QG_LIGHTHORIZONTAL";
    case excel::xlPatternVertical: return "QG_VERTICAL";
    case excel::xlPatternLightVertical: return "QG_LIGHTVERTICAL";
    case excel::xlPatternDown: return "QG_DOWN";
    case excel::xlPatternLightDown: return "QG_LIGHTDOWN";
    case excel::xlPatternUp: return "QG_UP";
    case excel::xlPatternLightUp: return "QG_LIGHTUP";
    case excel::xlPatternGrid: return "QG_GRID";
    case excel::xlPatternCrissCross: return "QG_CRISSCROSS";
    case excel::xlPatternChecker: return "QG_CHECKER";
    case excel::xlPatternGray75: return "QG_GRAY75";
    case excel::xlPatternSemiGray75: return "QG_SEMIGRAY75";
    case excel::xlPatternGray50: return "QG_GRAY50";
    case excel::xlPatternGray25: return "QG_GRAY25";
    case excel::xlPatternGray16: return "QG_GRAY16";
    case excel::xlPatternGray8: return "QG_GRAY8";
    default: return "SOLID";
  }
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
      if (patterns && std::string_view(PatternName(k.pattern)) != "SOLID" &&
          (white || k.patternColor != kWhite))
        patternFills.push_back({b, &k});
    }
  }
  // Patterns lie over every solid fill: they come after the last of them.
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

}  // namespace qg::companion::detail
