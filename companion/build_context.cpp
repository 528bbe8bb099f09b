// The shared pieces of the drawing builder: layer names, colours, lineweights, the linetypes
// defined on first use, and the styles a BuildContext hands out.
#include <cmath>
#include <string>

#include "companion/aci.h"
#include "companion/build_internal.h"
#include "base/excel_constants.h"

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
    case excel::xlHairline: return 0;
    case excel::xlMedium: return 50;
    case excel::xlThick: return 80;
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
  std::vector<double> pattern;  // inches, as acad.lin gives them
};

// Defines the linetype in the drawing on first use, with the entry's own dashes (acad.lin's in
// inches, or acadiso.lin's, 25.4 times larger, for metric drawings).
void Define(Drawing& d, const LinetypeDef& def) {
  for (const Linetype& l : d.linetypes)
    if (l.name == def.name) return;
  const double unit = ImperialUnits(d.insUnits) ? 1 : 25.4;
  Linetype l{def.name, def.description, {}};
  for (double v : def.pattern) l.pattern.push_back(v * unit);
  d.linetypes.push_back(std::move(l));
}

// The standard acad.lin entries the border and line styles map to, dashes in inches. Excel's
// dashes are these at 6 points to the inch: a dash of 3 points and a gap of 1.5.
const LinetypeDef kDashed{"DASHED", "Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _", {0.5, -0.25}};
const LinetypeDef kDot{"DOT", "Dot . . . . . . . . . . . . . . . . . . . . . . . .", {0, -0.25}};
const LinetypeDef kDashDot{"DASHDOT", "Dash dot __ . __ . __ . __ . __ . __ . __ . __", {0.5, -0.25, 0, -0.25}};
const LinetypeDef kDivide{"DIVIDE", "Divide ____ . . ____ . . ____ . . ____ . . ____", {0.5, -0.25, 0, -0.25, 0, -0.25}};
const LinetypeDef kDashedX2{"DASHEDX2", "Dashed (2x) ____  ____  ____  ____  ____  ___", {1.0, -0.5}};
const LinetypeDef kDashDotX2{"DASHDOTX2", "Dash dot (2x) ____  .  ____  .  ____  .  ___", {1.0, -0.5, 0, -0.5}};
constexpr double kPointsPerLinetypeInch = 6;

}  // namespace

double BuildContext::LinetypeScale() const {
  return kPointsPerLinetypeInch * r / (ImperialUnits(d.insUnits) ? 1 : 25.4);
}

const char* BuildContext::LinetypeFor(int style) {
  const LinetypeDef* def = nullptr;
  switch (style) {
    case excel::xlDash: def = &kDashed; break;
    case excel::xlDot: def = &kDot; break;
    case excel::xlDashDot:
    case excel::xlSlantDashDot: def = &kDashDot; break;
    case excel::xlDashDotDot: def = &kDivide; break;
    default: return "";
  }
  Define(d, *def);
  return def->name;
}

const char* BuildContext::LinetypeForDash(int dash) {
  const LinetypeDef* def = nullptr;
  switch (dash) {
    case excel::msoLineSquareDot:
    case excel::msoLineRoundDot: def = &kDot; break;
    case excel::msoLineDash: def = &kDashed; break;
    case excel::msoLineDashDot: def = &kDashDot; break;
    case excel::msoLineDashDotDot: def = &kDivide; break;
    case excel::msoLineLongDash: def = &kDashedX2; break;
    case excel::msoLineLongDashDot: def = &kDashDotX2; break;
    default: return "";
  }
  Define(d, *def);
  return def->name;
}

int BuildContext::LineColor(std::uint32_t colorref, int xlWeight) const {
  switch (o.LineClrOpt) {
    case 0: return kAciByLayer;
    case 2:
      return ColorFromIndex(xlWeight == excel::xlMedium || xlWeight == excel::xlThick
                                ? o.ThickColorIndex
                                : o.ThinColorIndex);
    default: return ExcelColor(colorref);
  }
}

int BuildContext::TextColor(std::uint32_t colorref, bool bold) const {
  switch (o.TextClrOpt) {
    case 0: return kAciByLayer;
    case 2: return ColorFromIndex(bold ? o.BoldColorIndex : o.RegularColorIndex);
    default: return ExcelColor(colorref);
  }
}

int BuildContext::FillColor(std::uint32_t colorref) const {
  return o.FillColorByLayer == 1 ? kAciByLayer : ExcelColor(colorref);
}

int BuildContext::ExcelColor(std::uint32_t colorref) const {
  colorref &= 0xFFFFFF;
  if (!HasTrueColor(d.dxfVersion) || colorref == 0) return Aci(colorref);
  return TrueColor(ColorRefToRgb(colorref));
}

int BuildContext::Aci(std::uint32_t colorref) const {
  colorref &= 0xFFFFFF;
  AciSlot& slot = m_aci[(colorref ^ colorref >> 8 ^ colorref >> 16) & 0xFF];
  if (slot.colorref != colorref) slot = AciSlot{colorref, NearestAci(colorref)};
  return slot.aci;
}

StyleId BuildContext::ColorStyle(const std::string& layer, int color) {
  const bool aci = color >= 0 && color <= 256;
  if (aci || IsTrueColor(color)) {
    ColorStyleCache* cache = nullptr;
    for (ColorStyleCache& c : m_colorStyles)
      if (c.layer == layer) cache = &c;
    if (!cache) {
      cache = &m_colorStyles.emplace_back();
      cache->layer = layer;
      cache->ids.assign(257, -1);
    }
    EntityStyle st;
    st.layer = layer;
    st.color = color;
    if (!aci) {
      auto it = cache->trueColors.find(color);
      if (it == cache->trueColors.end()) it = cache->trueColors.emplace(color, d.Style(st)).first;
      return it->second;
    }
    std::int64_t& id = cache->ids[std::size_t(color)];
    if (id < 0) id = d.Style(st);
    return StyleId(id);
  }
  EntityStyle st;
  st.layer = layer;
  st.color = color;
  return d.Style(st);
}

}  // namespace detail

}  // namespace qg::companion
