// Shapes of the worksheet as block entities.
//
// Each shape is placed relative to the table's top-left corner: its box flipped as the flips say
// and turned by dRotation about the box's centre. Rectangles, polygons and block arrows become
// closed polylines computed from their adjustments, rounded corners and arcs polylines along the
// arc, ovals ellipses; lines and connectors polylines with their arrowheads; visible fills solid
// hatches behind the outline; texts MTEXT inside the box's text margins. Pictures and charts
// become an IMAGE with its definition on the image layer, the path written as LinkPathType says;
// a metafile (a group, another unconverted shape) is played into a PNG beside it, which the IMAGE
// shows.
// Form controls are drawn as their outline, state and caption. Shapes of unknown kind without a
// picture are counted and left out.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "companion/aci.h"
#include "companion/build_internal.h"
#include "base/excel_constants.h"
#include "companion/image_info.h"
#include "companion/metafile_image.h"
#include "companion/text.h"

namespace qg::companion::detail {
namespace {

// Office's default text frame margins, points.
constexpr double kShapeMarginX = 7.2;
constexpr double kShapeMarginY = 3.6;

// The shape's own frame: points from its top-left, y down, before flips and rotation.
struct Frame {
  // Both members are references, so a Frame must not outlive the context and the shape it was made
  // from.
  const BuildContext& ctx;
  const ShapeData& s;

  Vec2 Center() const { return ctx.P(s.left + s.width / 2, s.top + s.height / 2); }
  // Mirrors the point inside the box first, then converts it to block units and turns it about the
  // centre, so a flip acts along the shape's own axes and not the sheet's. In a box 100 wide with
  // a horizontal flip, u = 10 becomes 90. Callers that pass flips = false keep the unmirrored
  // position, as texts need to stay readable.
  Vec2 Map(double u, double v, bool flips = true) const {
    if (flips && s.FlipH()) u = s.width - u;
    if (flips && s.FlipV()) v = s.height - v;
    const Vec2 p = ctx.P(s.left + u, s.top + v);
    const Vec2 c = Center();
    return c + Rotate(p - c, s.rotation);
  }
  std::vector<Vec2> MapAll(const std::vector<Vec2>& local) const {
    std::vector<Vec2> out;
    out.reserve(local.size());
    for (Vec2 p : local) out.push_back(Map(p.x, p.y));
    return out;
  }
};

// A value of 0 counts as not given and yields the default; any other value is clamped to lo..hi.
// Adj(0.7, 0.16667, 0, 0.5) gives 0.5. The default itself is not clamped.
double Adj(double v, double def, double lo = 0, double hi = 1) {
  if (v == 0) return def;
  return std::clamp(v, lo, hi);
}

// Points along an elliptic arc in the box (angles in degrees, clockwise on screen, from +x).
void ArcPoints(std::vector<Vec2>& pts, double cx, double cy, double rx, double ry, double a0,
               double a1, int steps) {
  // Both ends are included, so the arc yields steps + 1 points. As y points down here, -90 is the
  // top, 0 the right side and 90 the bottom.
  for (int k = 0; k <= steps; ++k) {
    const double t = (a0 + (a1 - a0) * k / steps) * M_PI / 180;
    pts.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
}

// The outline of an AutoShape in the shape's frame, or empty for an oval (drawn as an ellipse).
std::vector<Vec2> Outline(const ShapeData& s, bool* closed) {
  // The short side m scales the corner sizes and arrowhead lengths, so they keep their look
  // however long the shape is.
  const double w = s.width, h = s.height, m = std::min(w, h);
  *closed = true;
  switch (s.autoShapeType) {
    case excel::msoShapeRoundedRectangle: {
      // At most half the short side, so neighbouring corners never overlap. A box of 100 x 40
      // without an adjustment gets r = 0.16667 * 40, about 6.7 points.
      const double r = Adj(s.adjust1, 0.16667, 0, 0.5) * m;
      std::vector<Vec2> p;
      // The four corners run clockwise from the top right; the straight sides arise from joining
      // the end of one arc to the start of the next, so the order of these calls matters.
      ArcPoints(p, w - r, r, r, r, -90, 0, 6);
      ArcPoints(p, w - r, h - r, r, r, 0, 90, 6);
      ArcPoints(p, r, h - r, r, r, 90, 180, 6);
      ArcPoints(p, r, r, r, r, 180, 270, 6);
      return p;
    }
    case excel::msoShapeOctagon: {
      const double a = Adj(s.adjust1, 0.29289, 0, 0.5) * m;
      return {{a, 0}, {w - a, 0}, {w, a}, {w, h - a}, {w - a, h}, {a, h}, {0, h - a}, {0, a}};
    }
    case excel::msoShapeIsoscelesTriangle: {
      // The apex slides along the top edge: 0.5 puts it in the middle, 1 above the right corner.
      const double x = Adj(s.adjust1, 0.5) * w;
      return {{x, 0}, {w, h}, {0, h}};
    }
    case excel::msoShapeFlowchartExtract: return {{w / 2, 0}, {w, h}, {0, h}};
    case excel::msoShapeHexagon: {
      // The inset is a share of the short side but may not pass the middle, or the top edge would
      // run backwards. With w = 20, h = 100 and an adjustment of 1 the inset would be 20 and is
      // held at 10.
      const double a = std::min(Adj(s.adjust1, 0.25, 0, 1) * m, w / 2);
      return {{a, 0}, {w - a, 0}, {w, h / 2}, {w - a, h}, {a, h}, {0, h / 2}};
    }
    case excel::msoShapeArc: {
      *closed = false;
      // Equal angles, which includes both being unset, stand for the quarter from the top to the
      // right. Otherwise the end angle is raised by full turns until it lies past the start, so
      // the sweep is always clockwise: 180 to -90 becomes 180 to 270.
      double a0 = s.adjust1, a1 = s.adjust2;
      if (a0 == a1) {
        a0 = -90;
        a1 = 0;
      }
      while (a1 <= a0) a1 += 360;
      std::vector<Vec2> p;
      ArcPoints(p, w / 2, h / 2, w / 2, h / 2, a0, a1, 32);
      return p;
    }
    case excel::msoShapeRightArrow:
    case excel::msoShapeLeftArrow: {
      // t is the shaft's thickness as a share of the height, hl the head's length as a multiple of
      // the short side, held to the width. In a box of 100 x 40 the defaults give t = 20 and hl =
      // 20: the shaft runs from y = 10 to 30 and the head starts at x = 80.
      const double t = Adj(s.adjust1, 0.5) * h, hl = std::min(Adj(s.adjust2, 0.5, 0, 4) * m, w);
      std::vector<Vec2> p = {{0, (h - t) / 2},      {w - hl, (h - t) / 2}, {w - hl, 0}, {w, h / 2},
                             {w - hl, h},           {w - hl, (h + t) / 2}, {0, (h + t) / 2}};
      if (s.autoShapeType == excel::msoShapeLeftArrow)
        for (Vec2& q : p) q.x = w - q.x;
      return p;
    }
    case excel::msoShapeUpArrow:
    case excel::msoShapeDownArrow: {
      // The same construction with the axes exchanged: the points describe an arrow that points
      // up, and the down arrow mirrors them in y.
      const double t = Adj(s.adjust1, 0.5) * w, hl = std::min(Adj(s.adjust2, 0.5, 0, 4) * m, h);
      std::vector<Vec2> p = {{(w - t) / 2, h}, {(w - t) / 2, hl}, {0, hl}, {w / 2, 0},
                             {w, hl},          {(w + t) / 2, hl}, {(w + t) / 2, h}};
      if (s.autoShapeType == excel::msoShapeDownArrow)
        for (Vec2& q : p) q.y = h - q.y;
      return p;
    }
    // With no points, AddFill and AddPolyline both draw nothing; BuildShape sends ovals to
    // AddEllipse before it asks for an outline.
    case excel::msoShapeOval: return {};
    // Every other kind of AutoShape is drawn as its bounding rectangle.
    default: return {{0, 0}, {w, 0}, {w, h}, {0, h}};
  }
}

EntityStyle LineStyle(BuildContext& ctx, const ShapeData& s, const std::string& layer) {
  EntityStyle st;
  st.layer = layer;
  // LineColor expects a cell border weight, so the line's points are sorted into two classes: 1.5
  // points and more count as medium, less as thin.
  st.color = ctx.LineColor(s.lineColor, s.lineWeight >= 1.5 ? excel::xlMedium : excel::xlThin);
  st.lineweight = LineweightForPoints(s.lineWeight);
  st.linetype = ctx.LinetypeForDash(s.lineDashStyle);
  if (!st.linetype.empty()) st.linetypeScale = ctx.LinetypeScale();
  return st;
}

void AddFill(BuildContext& ctx, const ShapeData& s, const std::vector<Vec2>& loop,
             const std::string& layer, EntityList& out) {
  // Fewer than three points enclose no area, and an empty outline ends here too.
  if (!s.HasFill() || loop.size() < 3) return;
  HatchEntity h;
  h.style = ctx.ColorStyle(layer, ctx.FillColor(s.fillColor));
  h.loops = ctx.d.AddLoop(loop);
  h.transparency = s.fillTransparency;
  out.Add(h);
}

void AddPolyline(BuildContext& ctx, const EntityStyle& st, const std::vector<Vec2>& pts,
                 bool closed, EntityList& out) {
  if (pts.size() < 2) return;
  PolylineEntity pl;
  pl.style = ctx.Style(st);
  pl.points = ctx.d.AddPoints(pts);
  pl.closed = closed;
  out.Add(pl);
}

std::vector<Vec2> EllipseLoop(Vec2 c, Vec2 major, double ratio, int steps = 48) {
  // The major half axis turned by a quarter and scaled, so the loop follows any rotation already
  // in `major`.
  const Vec2 minor{-major.y * ratio, major.x * ratio};
  std::vector<Vec2> pts;
  // Stops one step short of the full turn: the loop is closed by its user, and the start point
  // must not appear twice.
  for (int k = 0; k < steps; ++k) {
    const double t = 2 * M_PI * k / steps;
    pts.push_back(c + major * std::cos(t) + minor * std::sin(t));
  }
  return pts;
}

void AddEllipse(BuildContext& ctx, const Frame& f, const EntityStyle* line, const ShapeData& s,
                const std::string& layer, EntityList& out) {
  const Vec2 c = f.Center();
  // An ellipse entity wants the longer half axis as its major one and a ratio of at most 1. An
  // oval of 40 x 100 therefore takes the axis from the centre to the top, with ratio 0.4.
  const bool wide = s.width >= s.height;
  const Vec2 major = wide ? f.Map(s.width, s.height / 2, false) - c
                          : f.Map(s.width / 2, 0, false) - c;
  const double ratio = wide ? (s.width > 0 ? s.height / s.width : 1)
                            : (s.height > 0 ? s.width / s.height : 1);
  // An oval without any extent has no axis direction to give the entity.
  if (std::hypot(major.x, major.y) <= 0) return;
  AddFill(ctx, s, EllipseLoop(c, major, ratio), layer, out);
  // A flat oval would have ratio 0, which an ellipse entity cannot hold, so a tiny ratio stands in
  // for it.
  if (line) out.Add(EllipseEntity{ctx.Style(*line), c, major, std::max(ratio, 1e-6), 0, 2 * M_PI});
}

// An arrowhead with its tip at `tip`, pointing along `dir` (unit), in block units.
void AddArrow(BuildContext& ctx, const ShapeData& s, const EntityStyle& st, Vec2 tip, Vec2 dir,
              int style, int length, int width, EntityList& out) {
  if (style == excel::msoArrowheadNone) return;
  // Heads grow with the line from 0.75 points up and never shrink below that size. A 3 point line
  // gives a factor of 4, so a medium head is 5 * 4 = 20 points long before the scaling by r.
  const double k = std::max(1.0, s.lineWeight / 0.75) * ctx.r;
  const double L = (length == 1 ? 3.5 : length == 3 ? 8 : 5) * k;
  // Half the head's width, as it is laid off on both sides of the axis: a medium head is 2 * 2.5 =
  // 5 wide, the same as its length.
  const double W = (width == 1 ? 1.75 : width == 3 ? 4 : 2.5) * k;
  const Vec2 n{-dir.y, dir.x};
  const Vec2 base = tip - dir * L;
  std::vector<Vec2> poly;
  bool filled = true;
  switch (style) {
    case excel::msoArrowheadOpen:
      filled = false;
      poly = {base + n * W, tip, base - n * W};
      break;
    // The third point is the notch, 0.6 of the length behind the tip and so in front of the base
    // corners.
    case excel::msoArrowheadStealth: poly = {tip, base + n * W, tip - dir * (0.6 * L), base - n * W}; break;
    case excel::msoArrowheadDiamond:
      poly = {tip, tip - dir * (L / 2) + n * W, base, tip - dir * (L / 2) - n * W};
      break;
    // Centred half a length behind the tip so that the oval ends at the tip. The ratio may exceed
    // 1 for a short, wide head; that is harmless here because only points are computed, not an
    // ellipse entity.
    case excel::msoArrowheadOval: poly = EllipseLoop(tip - dir * (L / 2), dir * (L / 2), W / (L / 2), 16); break;
    default: poly = {tip, base + n * W, base - n * W}; break;
  }
  if (filled) {
    HatchEntity h;
    h.style = ctx.ColorStyle(st.layer, st.color);
    h.loops = ctx.d.AddLoop(poly);
    out.Add(h);
  }
  // The head's contour is drawn continuous even on a dashed line, where gaps would break up so
  // small a figure. The open head is also left unclosed, which is why `filled` serves as the
  // closed flag.
  EntityStyle solid = st;
  solid.linetype.clear();
  AddPolyline(ctx, solid, poly, filled, out);
}

Vec2 Unit(Vec2 v) {
  const double l = std::hypot(v.x, v.y);
  // Coinciding points have no direction; +x replaces a division by zero.
  return l > 0 ? v * (1 / l) : Vec2{1, 0};
}

void AddLine(BuildContext& ctx, const Frame& f, const ShapeData& s, const std::string& layer,
             EntityList& out) {
  const double w = s.width, h = s.height;
  std::vector<Vec2> local;
  if (s.connector == excel::msoTrue && s.connectorType == excel::msoConnectorElbow) {
    // The place of the bend is not clamped, since a connector may bend outside its box: 1.5 on a
    // width of 100 puts the middle segment at 150.
    const double mu = (s.adjust1 != 0 ? s.adjust1 : 0.5) * w;
    local = {{0, 0}, {mu, 0}, {mu, h}, {w, h}};
  } else if (s.connector == excel::msoTrue && s.connectorType == excel::msoConnectorCurve) {
    const double mu = (s.adjust1 != 0 ? s.adjust1 : 0.5) * w;
    for (int k = 0; k <= 16; ++k) {
      // A cubic Bézier whose control points are the corners of the elbow form: (0, 0), (mu, 0),
      // (mu, h), (w, h). It leaves and arrives horizontally, and with mu = w / 2 it passes the
      // box's centre at t = 0.5.
      const double t = k / 16.0, a = (1 - t) * (1 - t) * (1 - t), b = 3 * (1 - t) * (1 - t) * t,
                   c = 3 * (1 - t) * t * t, d = t * t * t;
      local.push_back({b * mu + c * mu + d * w, c * h + d * h + a * 0});
    }
  } else {
    // Only one diagonal is needed, because the flips in Map turn it into the others.
    local = {{0, 0}, {w, h}};
  }
  const std::vector<Vec2> pts = f.MapAll(local);
  // An invisible line loses its arrowheads as well.
  if (!s.HasLine()) return;
  const EntityStyle st = LineStyle(ctx, s, layer);
  AddPolyline(ctx, st, pts, false, out);
  // The direction points outward, from the neighbouring point to the end. Each branch above yields
  // at least two points, so the neighbour exists.
  AddArrow(ctx, s, st, pts.front(), Unit(pts.front() - pts[1]), s.beginArrowStyle,
           s.beginArrowLength, s.beginArrowWidth, out);
  AddArrow(ctx, s, st, pts.back(), Unit(pts.back() - pts[pts.size() - 2]), s.endArrowStyle,
           s.endArrowLength, s.endArrowWidth, out);
}

HPos ShapeHPos(int a) {
  return a == excel::xlCenter || a == excel::xlCenterAcrossSelection ? HPos::Center
         : a == excel::xlRight                                          ? HPos::Right
                                                                          : HPos::Left;
}
VPos ShapeVPos(int a) {
  // Distributed text is centred here, whereas VPosFor puts it at the top in a cell.
  return a == excel::xlCenter || a == excel::xlDistributed ? VPos::Middle
         : a == excel::xlBottom                              ? VPos::Bottom
                                                               : VPos::Top;
}

// A text inside the shape's box (u0, v0, u1, v1 in the frame, before rotation).
void AddText(BuildContext& ctx, const Frame& f, const ShapeData& s, const std::string& layer,
             HPos h, VPos v, double u0, double v0, double u1, double v1, bool wrap,
             EntityList& out) {
  if (s.text.empty()) return;
  // The anchor must lie on the side that the attachment names, so both are taken from the same h
  // and v.
  const double u = h == HPos::Left ? u0 : h == HPos::Center ? (u0 + u1) / 2 : u1;
  const double vv = v == VPos::Top ? v0 : v == VPos::Middle ? (v0 + v1) / 2 : v1;
  MTextEntity m;
  m.style = ctx.ColorStyle(layer, ctx.TextColor(s.fontColor, s.bold));
  m.insert = f.Map(u, vv, false);
  m.height = (s.fontSize > 0 ? s.fontSize : 11) * ctx.th * kTextHeightPerFontPoint;
  m.rotation = s.rotation;
  m.attach = AttachFor(h, v);
  if (wrap && u1 - u0 > 0) m.width = (u1 - u0) * ctx.r;
  if (s.value == excel::msoTextOrientationUpward) m.rotation += 90;
  if (s.value == excel::msoTextOrientationDownward) m.rotation -= 90;
  // Escaping comes first: the font switch and underline codes added below are MTEXT commands and
  // would otherwise be escaped along with the text.
  std::string body = MTextEscape(s.text);
  if (ctx.o.UseFontOpt == 1) {
    const std::string sw = FontSwitch(s.fontName, s.bold, s.italic);
    // The braces limit the font switch to this text.
    if (!sw.empty()) body = "{" + sw + body + "}";
  }
  if (s.underline != excel::xlUnderlineStyleNone) body = "\\L" + body + "\\l";
  m.content = ctx.d.AddText(body);
  if (ctx.o.Paragraph()) m.lineSpacing = ctx.o.LineSpacing;
  out.Add(m);
}

void AddControl(BuildContext& ctx, const Frame& f, const ShapeData& s, const std::string& layer,
                EntityList& out) {
  const double w = s.width, h = s.height;
  EntityStyle st;
  st.layer = layer;
  // Controls take a fixed thin black line in place of the shape's own line settings.
  st.color = ctx.LineColor(0x000000, excel::xlThin);
  st.lineweight = 0;
  const auto rect = [&](double u0, double v0, double u1, double v1) {
    AddPolyline(ctx, st, f.MapAll({{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}), true, out);
  };
  // Fills any polygon, not just triangles: the mixed check box passes a square.
  const auto tri = [&](std::vector<Vec2> p) {
    HatchEntity hatch;
    hatch.style = ctx.Style(st);
    hatch.loops = ctx.d.AddLoop(f.MapAll(p));
    out.Add(hatch);
  };
  const int kind = s.formControlType;
  // The box is 9 points at most and shrinks with a small control. It is centred in the height: for
  // h = 20 it runs from 5.5 to 14.5.
  const double box = std::min({h, 9.0, w});
  switch (kind) {
    case excel::xlButtonControl:
      rect(0, 0, w, h);
      AddText(ctx, f, s, layer, HPos::Center, VPos::Middle, 0, 0, w, h, true, out);
      break;
    case excel::xlCheckBox:
    case excel::xlOptionButton: {
      const double v0 = (h - box) / 2, v1 = v0 + box;
      const bool on = s.value == 1, mixed = s.value == 2;
      if (kind == excel::xlCheckBox) {
        rect(0, v0, box, v1);
        if (on) {
          AddPolyline(ctx, st, f.MapAll({{1, v0 + 1}, {box - 1, v1 - 1}}), false, out);
          AddPolyline(ctx, st, f.MapAll({{1, v1 - 1}, {box - 1, v0 + 1}}), false, out);
        } else if (mixed) {
          tri({{2, v0 + 2}, {box - 2, v0 + 2}, {box - 2, v1 - 2}, {2, v1 - 2}});
        }
      } else {
        const Vec2 c = f.Map(box / 2, (v0 + v1) / 2);
        // The radius is given in block units and turned with the shape, as an ellipse entity takes
        // its axis as a vector from the centre.
        const Vec2 major = Rotate(Vec2{box / 2 * ctx.r, 0}, s.rotation);
        out.Add(EllipseEntity{ctx.Style(st), c, major, 1, 0, 2 * M_PI});
        if (on) {
          HatchEntity dot;
          dot.style = ctx.Style(st);
          dot.loops = ctx.d.AddLoop(EllipseLoop(c, major * 0.45, 1, 16));
          out.Add(dot);
        }
      }
      AddText(ctx, f, s, layer, HPos::Left, VPos::Middle, box + 3, 0, w, h, false, out);
      break;
    }
    case excel::xlDropDown:
      rect(0, 0, w, h);
      // The button is a square as high as the control at its right end, or the whole control if
      // that is narrower. For 80 x 20 it spans 60 to 80, with the arrow's corners at (65, 8), (75,
      // 8) and (70, 13).
      rect(std::max(0.0, w - h), 0, w, h);
      tri({{w - h * 0.75, h * 0.4}, {w - h * 0.25, h * 0.4}, {w - h * 0.5, h * 0.65}});
      AddText(ctx, f, s, layer, HPos::Left, VPos::Middle, 2, 0, std::max(0.0, w - h), h, false, out);
      break;
    case excel::xlGroupBox: {
      // The frame's top line runs through the middle of the caption, broken around it.
      const double capH = (s.fontSize > 0 ? s.fontSize : 8) * ctx.th / ctx.r;
      const double top = std::min(h, capH / 2);
      // Estimates where the caption ends from 0.6 of its height per character. A caption height of
      // 8 and a text of size 5 give 6 + 24 + 2 = 32, so the top line is broken from 4 to 32.
      const double gapEnd = std::min(w, 6 + 0.6 * capH * double(s.text.size()) + 2);
      AddPolyline(ctx, st,
                  f.MapAll({{4, top}, {0, top}, {0, h}, {w, h}, {w, top}, {gapEnd, top}}), false,
                  out);
      // The text box is twice `top` high, so its middle falls on the frame's line.
      AddText(ctx, f, s, layer, HPos::Left, VPos::Middle, 6, 0, w, 2 * top, false, out);
      break;
    }
    case excel::xlLabel:
      AddText(ctx, f, s, layer, HPos::Left, VPos::Top, 0, 0, w, h, true, out);
      break;
    case excel::xlScrollBar:
    case excel::xlSpinner: {
      rect(0, 0, w, h);
      if (w >= h) {
        // The proportions decide the direction. Each arrow gets a field as long as the control is
        // high, but no more than half the length, so the two cannot overlap. For 100 x 16 the left
        // arrow has its tip at 4 and its base at 12.
        const double a = std::min(h, w / 2);
        tri({{a * 0.25, h / 2}, {a * 0.75, h * 0.25}, {a * 0.75, h * 0.75}});
        tri({{w - a * 0.25, h / 2}, {w - a * 0.75, h * 0.25}, {w - a * 0.75, h * 0.75}});
      } else {
        const double a = std::min(w, h / 2);
        tri({{w / 2, a * 0.25}, {w * 0.25, a * 0.75}, {w * 0.75, a * 0.75}});
        tri({{w / 2, h - a * 0.25}, {w * 0.25, h - a * 0.75}, {w * 0.75, h - a * 0.75}});
      }
      break;
    }
    default:  // edit box, list box
      rect(0, 0, w, h);
      break;
  }
}

std::string LinkedPath(const BuildContext& ctx, const std::string& full) {
  namespace fs = std::filesystem;
  switch (ctx.o.LinkPathType) {
    case 1: {
      if (ctx.drawingFolder.empty()) return full;
      // Works on the path text alone, without touching the disk. Both sides are normalised first
      // because the comparison goes part by part. /p/img/a.png seen from /p/dwg becomes
      // ../img/a.png.
      const fs::path rel = fs::path(full).lexically_normal().lexically_relative(
          fs::path(ctx.drawingFolder).lexically_normal());
      // No relative path exists between different drives, for example; the full path is kept then.
      return rel.empty() ? full : rel.string();
    }
    case 2: return fs::path(full).filename().string();
    default: return full;
  }
}

void AddImage(BuildContext& ctx, const Frame& f, const ShapeData& s, EntityList& out) {
  const std::string full = Utf16ToUtf8(s.picturePath);
  std::string ext = std::filesystem::path(full).extension().string();
  // Lower case lets ".WMF" match too. The unsigned char parameter matters, as tolower is undefined
  // for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string image = full;
  if (ext == ".wmf" || ext == ".emf") image = MetafileToPng(full, s.width, s.height, nullptr);
  if (image.empty()) {
    // A metafile that cannot be played: its frame shows where it belongs.
    EntityStyle st;
    st.layer = ctx.imageLayer;
    AddPolyline(ctx, st, f.MapAll({{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}}),
                true, out);
    ++ctx.stats.skippedShapes;
    return;
  }
  int px = 0, py = 0;
  if (!ImagePixelSize(image, &px, &py)) {
    // Without a readable pixel size the size in points stands in. At least 1 is kept because the
    // pixel vectors below divide by it.
    px = std::max(1, int(std::lround(s.width)));
    py = std::max(1, int(std::lround(s.height)));
  }
  ImageDef def{LinkedPath(ctx, image), image, px, py};
  ctx.d.imageDefs.push_back(std::move(def));
  ImageEntity img;
  img.style = ctx.ColorStyle(ctx.imageLayer, kAciByLayer);
  img.widthPx = px;
  img.heightPx = py;
  // The index is that of the definition just appended, so this must follow the push_back.
  img.imageDef = int(ctx.d.imageDefs.size()) - 1;
  // An IMAGE is placed by its lower left corner, which is (0, height) in a frame with y down.
  img.insert = f.Map(0, s.height, false);
  // u and v are the sides of one pixel, not of the whole picture: 96 points over 192 pixels at r =
  // 1 give 0.5 units.
  img.u = Rotate(Vec2{s.width * ctx.r / px, 0}, s.rotation);
  img.v = Rotate(Vec2{0, s.height * ctx.r / py}, s.rotation);
  out.Add(img);
  ++ctx.stats.images;
}

}  // namespace

// Tries the cases in a fixed order: picture, line, control, then AutoShape or text box. A shape
// counts once in the statistics, as an image, a drawn shape or a skipped one.
void BuildShape(BuildContext& ctx, const ShapeData& s, EntityList& out) {
  const Frame f{ctx, s};
  // A picture path wins over the type, which is how charts, groups and other kinds without a
  // drawing rule of their own get drawn.
  if (!s.picturePath.empty()) {
    AddImage(ctx, f, s, out);
    return;
  }
  const std::string& layer = ctx.shapeLayer;
  const bool isLine = s.type == excel::msoLine || s.connector == excel::msoTrue;
  if (isLine) {
    AddLine(ctx, f, s, layer, out);
    ++ctx.stats.shapes;
    return;
  }
  if (s.type == excel::msoFormControl ||
      (s.type == excel::msoOLEControlObject && s.formControlType == excel::xlCheckBox)) {
    AddControl(ctx, f, s, layer, out);
    ++ctx.stats.shapes;
    return;
  }
  if (s.type != excel::msoAutoShape && s.type != excel::msoTextBox) {
    ++ctx.stats.skippedShapes;
    return;
  }
  // A box flat in just one direction still passes.
  if (s.width <= 0 && s.height <= 0) {
    ++ctx.stats.skippedShapes;
    return;
  }
  EntityStyle st = LineStyle(ctx, s, layer);
  // A null line leaves out the outline only; fill and text are still drawn.
  const EntityStyle* line = s.HasLine() ? &st : nullptr;
  if (s.type == excel::msoAutoShape && s.autoShapeType == excel::msoShapeOval) {
    AddEllipse(ctx, f, line, s, layer, out);
  } else {
    bool closed = true;
    ShapeData outline = s;
    // A text box is a rectangle whatever its autoShapeType says; the copy is needed because s is
    // const.
    if (s.type == excel::msoTextBox) outline.autoShapeType = excel::msoShapeRectangle;
    const std::vector<Vec2> pts = f.MapAll(Outline(outline, &closed));
    // The fill goes in before the outline and the text so that it does not cover them. An open arc
    // gets none.
    if (closed) AddFill(ctx, s, pts, layer, out);
    if (line) AddPolyline(ctx, st, pts, closed, out);
  }
  // Margins stop at half the box, so that the text area cannot turn inside out: a box 10 wide gets
  // mx = 5, an area of no width, and AddText then sets no wrapping width.
  const double mx = std::min(kShapeMarginX, s.width / 2), my = std::min(kShapeMarginY, s.height / 2);
  AddText(ctx, f, s, layer, ShapeHPos(s.hAlign), ShapeVPos(s.vAlign), mx, my, s.width - mx,
          s.height - my, true, out);
  ++ctx.stats.shapes;
}

}  // namespace qg::companion::detail
