#include "host/picture/shape_picture.h"

#include <algorithm>
#include <cmath>

#include "host/picture/chart_picture.h"
#include "host/picture/painter.h"

namespace qg::picture {

namespace {

using Points = std::vector<std::pair<double, double>>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxUnits = 32000;

double Adj(const std::vector<double>& a, std::size_t i, double fallback) {
  return i < a.size() && std::isfinite(a[i]) ? a[i] : fallback;
}

int PenStyleOf(int32_t dash) {
  switch (dash) {
    case model::mso::msoLineSolid: return kPenSolid;
    case model::mso::msoLineSquareDot:
    case model::mso::msoLineRoundDot:
    case model::mso::msoLineSysDot: return kPenDot;
    case model::mso::msoLineDash:
    case model::mso::msoLineLongDash:
    case model::mso::msoLineSysDash: return kPenDash;
    case model::mso::msoLineDashDot:
    case model::mso::msoLineLongDashDot:
    case model::mso::msoLineSysDashDot: return kPenDashDot;
    case model::mso::msoLineDashDotDot:
    case model::mso::msoLineLongDashDotDot: return kPenDashDotDot;
    default: return kPenSolid;
  }
}

Stroke StrokeOf(const model::LineFormat& line) {
  Stroke s;
  s.visible = line.visible && line.transparency < 0.999;
  s.color = line.color.rgbOr(model::kBlack);
  s.widthPt = line.weight;
  s.style = PenStyleOf(line.dashStyle);
  return s;
}

Paint PaintOf(const model::FillFormat& fill) {
  Paint p;
  p.visible = fill.visible && fill.transparency < 0.999 && !fill.color.isNone();
  p.color = fill.color.rgbOr(model::kWhite);
  return p;
}

Points Regular(int n, double w, double h, double startDeg) {
  Points p;
  for (int i = 0; i < n; ++i) {
    const double a = (startDeg + 360.0 * i / n) * kPi / 180;
    p.emplace_back(w / 2 + std::cos(a) * w / 2, h / 2 + std::sin(a) * h / 2);
  }
  return p;
}

Points Star(int n, double w, double h, double innerRatio) {
  Points p;
  for (int i = 0; i < 2 * n; ++i) {
    const double a = (-90.0 + 180.0 * i / n) * kPi / 180;
    const double r = i % 2 ? innerRatio : 1.0;
    p.emplace_back(w / 2 + std::cos(a) * w / 2 * r, h / 2 + std::sin(a) * h / 2 * r);
  }
  return p;
}

// Arrowhead polygon at tip (x, y) pointing along (dx, dy).
Points Arrowhead(int32_t style, int32_t length, int32_t width, double lineWeight, double x, double y, double dx,
                 double dy) {
  const double norm = std::hypot(dx, dy);
  if (norm <= 0 || style == model::mso::msoArrowheadNone || style == 0) return {};
  const double ux = dx / norm, uy = dy / norm;
  const double weight = std::max(lineWeight, 0.75);
  const double len = weight * (length == 1 ? 2.0 : length == 3 ? 5.0 : 3.0);
  const double half = weight * (width == 1 ? 1.0 : width == 3 ? 2.5 : 1.5);
  const double bx = x - ux * len, by = y - uy * len;
  const double px = -uy * half, py = ux * half;
  switch (style) {
    case model::mso::msoArrowheadDiamond:
      return {{x, y}, {x - ux * len / 2 + px, y - uy * len / 2 + py}, {bx, by}, {x - ux * len / 2 - px, y - uy * len / 2 - py}};
    case model::mso::msoArrowheadStealth:
      return {{x, y}, {bx + px, by + py}, {x - ux * len * 0.6, y - uy * len * 0.6}, {bx - px, by - py}};
    default: return {{x, y}, {bx + px, by + py}, {bx - px, by - py}};
  }
}

// Lines of text broken to fit width points: at explicit line breaks, then between words.
std::vector<std::u16string> WrapText(const std::u16string& text, const TextStyle& style, double width, bool wrap) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u"\n\r\v", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string paragraph = text.substr(start, end - start);
    if (!wrap || Painter::TextWidth(paragraph, style) <= width) {
      lines.push_back(paragraph);
    } else {
      std::u16string line;
      std::size_t i = 0;
      while (i < paragraph.size()) {
        std::size_t next = paragraph.find(u' ', i);
        if (next == std::u16string::npos) next = paragraph.size();
        std::u16string word = paragraph.substr(i, next - i);
        std::u16string candidate = line.empty() ? word : line + u' ' + word;
        if (!line.empty() && Painter::TextWidth(candidate, style) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        i = next + 1;
      }
      lines.push_back(line);
    }
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return lines;
}

void DrawShapeText(Painter& p, const model::Shape& shape, double w, double h) {
  if (!shape.hasText || shape.text.text.empty()) return;
  const model::Font& f = shape.text.FontAt(0);
  TextStyle style;
  style.face = f.name.empty() ? u"Calibri" : f.name;
  style.sizePt = f.size > 0 ? f.size : 11;
  style.bold = f.bold;
  style.italic = f.italic;
  style.underline = f.underline != model::xlc::xlUnderlineStyleNone && f.underline != 0;
  style.color = f.color.rgbOr(model::kBlack);
  const double insetX = 7.2, insetY = 3.6;
  const double boxW = std::max(w - 2 * insetX, 1.0);
  const std::vector<std::u16string> lines = WrapText(shape.text.text, style, boxW, shape.text.wrap);
  const double lineHeight = style.sizePt * 1.2;
  const double total = lineHeight * static_cast<double>(lines.size());
  double y = insetY;
  if (shape.text.verticalAlignment == model::xlc::xlCenter) y = (h - total) / 2;
  else if (shape.text.verticalAlignment == model::xlc::xlBottom) y = h - insetY - total;
  int align = kAlignLeft | kAlignTop;
  double x = insetX;
  if (shape.text.horizontalAlignment == model::xlc::xlCenter) {
    align = kAlignCenter | kAlignTop;
    x = w / 2;
  } else if (shape.text.horizontalAlignment == model::xlc::xlRight) {
    align = kAlignRight | kAlignTop;
    x = w - insetX;
  }
  for (const std::u16string& line : lines) {
    p.Text(x, y + (lineHeight - style.sizePt) / 2, line, style, align);
    y += lineHeight;
  }
}

Points Flip(Points pts, const model::Shape& s, double w, double h) {
  for (auto& [x, y] : pts) {
    if (s.flipH) x = w - x;
    if (s.flipV) y = h - y;
  }
  return pts;
}

void DrawShape(Painter& p, const model::Shape& s);

// A picture's image (an embedded object's preview image) over its frame, flipped as the shape
// is; false when it has none that can be read.
bool DrawPictureImage(Painter& p, const model::Shape& s, double w, double h) {
  if (!s.picture || w <= 0 || h <= 0) return false;
  const std::optional<Raster> raster = ShownPicture(*s.picture, w, h, s.flipH, s.flipV, nullptr, s.crop);
  if (!raster) return false;
  p.Image(0, 0, w, h, *raster);
  return true;
}

void DrawLine(Painter& p, const model::Shape& s, double w, double h) {
  const Stroke stroke = StrokeOf(s.line);
  double x1 = s.flipH ? w : 0, y1 = s.flipV ? h : 0, x2 = w - x1, y2 = h - y1;
  Points path;
  if (s.kind == model::ShapeKind::Connector && s.connectorType == model::mso::msoConnectorElbow) {
    const double mx = x1 + (x2 - x1) * Adj(s.adjustments, 0, 0.5);
    path = {{x1, y1}, {mx, y1}, {mx, y2}, {x2, y2}};
  } else if (s.kind == model::ShapeKind::Connector && s.connectorType == model::mso::msoConnectorCurve) {
    const double mx = x1 + (x2 - x1) * Adj(s.adjustments, 0, 0.5);
    for (int i = 0; i <= 16; ++i) {
      const double t = i / 16.0, u = 1 - t;
      // Cubic Bezier with control points (mx, y1) and (mx, y2).
      path.emplace_back(u * u * u * x1 + 3 * u * u * t * mx + 3 * u * t * t * mx + t * t * t * x2,
                        u * u * u * y1 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y2);
    }
  } else {
    path = {{x1, y1}, {x2, y2}};
  }
  p.Polyline(path, stroke);
  const Paint head{stroke.visible, stroke.color};
  const auto& a = path[path.size() - 2];
  const auto& b = path.back();
  Points end = Arrowhead(s.line.endArrowheadStyle, s.line.endArrowheadLength, s.line.endArrowheadWidth, s.line.weight,
                         b.first, b.second, b.first - a.first, b.second - a.second);
  const auto& c = path[1];
  const auto& d = path[0];
  Points begin = Arrowhead(s.line.beginArrowheadStyle, s.line.beginArrowheadLength, s.line.beginArrowheadWidth,
                           s.line.weight, d.first, d.second, d.first - c.first, d.second - c.second);
  for (Points* head_pts : {&begin, &end}) {
    if (head_pts->empty()) continue;
    if (s.line.endArrowheadStyle == model::mso::msoArrowheadOpen && head_pts == &end)
      p.Polyline({(*head_pts)[1], (*head_pts)[0], (*head_pts)[2]}, stroke);
    else if (s.line.beginArrowheadStyle == model::mso::msoArrowheadOpen && head_pts == &begin)
      p.Polyline({(*head_pts)[1], (*head_pts)[0], (*head_pts)[2]}, stroke);
    else
      p.Polygon(*head_pts, stroke, head);
  }
}

void DrawAutoShape(Painter& p, const model::Shape& s, double w, double h) {
  const Stroke stroke = StrokeOf(s.line);
  const Paint paint = PaintOf(s.fill);
  const double ss = std::min(w, h);
  switch (s.autoShapeType) {
    case model::mso::msoShapeOval:
    case model::mso::msoShapeFlowchartConnector: p.Ellipse(0, 0, w, h, stroke, paint); break;
    case model::mso::msoShapeRoundedRectangle: {
      const double r = std::clamp(Adj(s.adjustments, 0, 0.16667), 0.0, 0.5) * ss;
      p.RoundRect(0, 0, w, h, 2 * r, 2 * r, stroke, paint);
      break;
    }
    case model::mso::msoShapeArc: {
      // Excel's angles run clockwise from the x axis (y down); the arc goes clockwise from the
      // first to the second, which is counter-clockwise from the second to the first.
      const double start = Adj(s.adjustments, 0, -90), end = Adj(s.adjustments, 1, 0);
      p.Arc(0, 0, w, h, -end, -start, stroke);
      break;
    }
    default: {
      Points outline = AutoShapeOutline(s.autoShapeType, s.adjustments, w, h);
      if (outline.empty()) outline = {{0, 0}, {w, 0}, {w, h}, {0, h}};
      p.Polygon(Flip(outline, s, w, h), stroke, paint);
      break;
    }
  }
}

void DrawShape(Painter& p, const model::Shape& s) {
  const double w = std::max(s.width, 0.0), h = std::max(s.height, 0.0);
  switch (s.kind) {
    case model::ShapeKind::Group:
      for (const model::Shape& child : s.children) {
        // A member turns by its own rotation; a member group's flips mirror its members (other
        // shapes draw their own flips).
        const bool group = child.kind == model::ShapeKind::Group;
        Painter inner = p.Turned(child.left - s.left, child.top - s.top, std::max(child.width, 0.0),
                                 std::max(child.height, 0.0), child.rotation, group && child.flipH, group && child.flipV);
        DrawShape(inner, child);
      }
      return;
    case model::ShapeKind::Line:
    case model::ShapeKind::Connector: DrawLine(p, s, w, h); return;
    case model::ShapeKind::Chart:
      if (s.chart) DrawChart(p, *s.chart, w, h);
      return;
    case model::ShapeKind::Picture:
      if (DrawPictureImage(p, s, w, h)) return;
      [[fallthrough]];
    case model::ShapeKind::FormControl:
    case model::ShapeKind::ActiveXControl:
      p.Rectangle(0, 0, w, h, Stroke{true, 0x808080, 0, kPenSolid}, Paint{s.kind != model::ShapeKind::Picture, 0xF0F0F0});
      DrawShapeText(p, s, w, h);
      return;
    case model::ShapeKind::TextBox:
    case model::ShapeKind::Comment:
      p.Rectangle(0, 0, w, h, StrokeOf(s.line), PaintOf(s.fill));
      DrawShapeText(p, s, w, h);
      return;
    default:
      if (s.kind == model::ShapeKind::Other && DrawPictureImage(p, s, w, h)) return;  // an object's preview
      DrawAutoShape(p, s, w, h);
      DrawShapeText(p, s, w, h);
      return;
  }
}

}  // namespace

// Low enough that a shape as large as a sheet can be (16,384 columns of 1,800 points by 1,048,576
// rows of 409.5 points) still has 16-bit coordinates.
constexpr double kMinUnitsPerPoint = 1e-5;

double UnitsPerPointFor(double widthPt, double heightPt) {
  const double largest = std::max({widthPt, heightPt, 1.0});
  if (!std::isfinite(largest)) return kMinUnitsPerPoint;
  return std::clamp(kMaxUnits / largest, kMinUnitsPerPoint, 20.0);
}

Points AutoShapeOutline(int32_t type, const std::vector<double>& a, double w, double h) {
  const double ss = std::min(w, h);
  switch (type) {
    case model::mso::msoShapeRectangle: return {{0, 0}, {w, 0}, {w, h}, {0, h}};
    case model::mso::msoShapeIsoscelesTriangle: {
      const double apex = std::clamp(Adj(a, 0, 0.5), 0.0, 1.0) * w;
      return {{apex, 0}, {w, h}, {0, h}};
    }
    case model::mso::msoShapeFlowchartExtract: return {{w / 2, 0}, {w, h}, {0, h}};
    case model::mso::msoShapeOctagon: {
      const double c = std::clamp(Adj(a, 0, 0.29289), 0.0, 0.5) * ss;
      return {{c, 0}, {w - c, 0}, {w, c}, {w, h - c}, {w - c, h}, {c, h}, {0, h - c}, {0, c}};
    }
    case model::mso::msoShapeHexagon: {
      const double c = std::clamp(Adj(a, 0, 0.25), 0.0, 0.5) * ss;
      return {{c, 0}, {w - c, 0}, {w, h / 2}, {w - c, h}, {c, h}, {0, h / 2}};
    }
    case model::mso::msoShapeRightArrow:
    case model::mso::msoShapeLeftArrow: {
      const double shaft = std::clamp(Adj(a, 0, 0.5), 0.0, 1.0) * h;
      const double head = std::clamp(Adj(a, 1, 0.5) * ss, 0.0, w);
      const double t = (h - shaft) / 2, b = (h + shaft) / 2, x = w - head;
      Points right = {{0, t}, {x, t}, {x, 0}, {w, h / 2}, {x, h}, {x, b}, {0, b}};
      if (type == model::mso::msoShapeLeftArrow)
        for (auto& pt : right) pt.first = w - pt.first;
      return right;
    }
    case model::mso::msoShapeUpArrow:
    case model::mso::msoShapeDownArrow: {
      const double shaft = std::clamp(Adj(a, 0, 0.5), 0.0, 1.0) * w;
      const double head = std::clamp(Adj(a, 1, 0.5) * ss, 0.0, h);
      const double l = (w - shaft) / 2, r = (w + shaft) / 2, y = h - head;
      Points down = {{l, 0}, {r, 0}, {r, y}, {w, y}, {w / 2, h}, {0, y}, {l, y}};
      if (type == model::mso::msoShapeUpArrow)
        for (auto& pt : down) pt.second = h - pt.second;
      return down;
    }
    case 2: {  // parallelogram
      const double o = std::clamp(Adj(a, 0, 0.25), 0.0, 1.0) * ss;
      return {{o, 0}, {w, 0}, {w - o, h}, {0, h}};
    }
    case 3: {  // trapezoid
      const double o = std::clamp(Adj(a, 0, 0.25), 0.0, 0.5) * ss;
      return {{o, 0}, {w - o, 0}, {w, h}, {0, h}};
    }
    case 4: return {{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}};  // diamond
    case 8: return {{0, 0}, {w, h}, {0, h}};                          // right triangle
    case 11: {                                                        // cross
      const double c = std::clamp(Adj(a, 0, 0.25), 0.0, 0.5) * ss;
      return {{c, 0}, {w - c, 0}, {w - c, c}, {w, c}, {w, h - c}, {w - c, h - c}, {w - c, h},
              {c, h}, {c, h - c}, {0, h - c}, {0, c}, {c, c}};
    }
    case 12: return Regular(5, w, h, -90);   // regular pentagon
    case 51: {                               // pentagon arrow
      const double c = std::clamp(Adj(a, 0, 0.5), 0.0, 1.0) * ss;
      return {{0, 0}, {w - c, 0}, {w, h / 2}, {w - c, h}, {0, h}};
    }
    case 52: {  // chevron
      const double c = std::clamp(Adj(a, 0, 0.5), 0.0, 1.0) * ss;
      return {{0, 0}, {w - c, 0}, {w, h / 2}, {w - c, h}, {0, h}, {c, h / 2}};
    }
    case 91: return Star(4, w, h, 0.25);
    case 92: return Star(5, w, h, 0.38197);
    case 93: return Star(8, w, h, 0.75);
    case 144: return Regular(10, w, h, 0);
    case 145: return Regular(7, w, h, -90);
    default: return {};
  }
}

namespace {

// The frame of a picture of w x h points, its writer set up, the drawing done by draw.
template <class F>
MetafilePicture Picture(double w, double h, F draw) {
  MetafilePicture pic;
  w = std::isfinite(w) ? std::max(w, 0.0) : 0.0;
  h = std::isfinite(h) ? std::max(h, 0.0) : 0.0;
  pic.unitsPerPoint = UnitsPerPointFor(w, h);
  pic.widthUnits = std::max(1, static_cast<int>(std::lround(w * pic.unitsPerPoint)));
  pic.heightUnits = std::max(1, static_cast<int>(std::lround(h * pic.unitsPerPoint)));
  pic.xExt = static_cast<int32_t>(std::lround(w * 2540.0 / 72.0));
  pic.yExt = static_cast<int32_t>(std::lround(h * 2540.0 / 72.0));

  WmfWriter wr;
  wr.SetWindowOrg(0, 0);
  wr.SetWindowExt(pic.widthUnits, pic.heightUnits);
  wr.SetBkMode(kBkTransparent);
  Painter p(wr, pic.unitsPerPoint);
  draw(p);
  pic.wmf = wr.Finish();
  return pic;
}

}  // namespace

MetafilePicture RenderShapePicture(const model::Shape& shape) {
  return Picture(shape.width, shape.height, [&](Painter& p) { DrawShape(p, shape); });
}

MetafilePicture RenderChartPicture(const model::Chart& chart, double widthPt, double heightPt) {
  return Picture(widthPt, heightPt, [&](Painter& p) { DrawChart(p, chart, widthPt, heightPt); });
}

}  // namespace qg::picture
