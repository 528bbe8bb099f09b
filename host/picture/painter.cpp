#include "host/picture/painter.h"

#include <algorithm>
#include <tuple>

namespace qg::picture {

namespace {
constexpr double kPi = 3.14159265358979323846;
enum { kPen, kBrush, kFont };
}  // namespace

int Painter::Object(const std::string& key, int kind, const Stroke* s, const Paint* f, const TextStyle* t) {
  for (const auto& [k, index] : m_cache->objects) {
    if (k == key) return index;
  }
  int index = -1;
  if (kind == kPen) {
    index = s->visible ? m_w.CreatePen(s->style, L(s->widthPt), s->color) : m_w.CreatePen(kPenNull, 0, 0);
  } else if (kind == kBrush) {
    index = f->visible ? m_w.CreateBrush(kBrushSolid, f->color) : m_w.CreateBrush(kBrushNull, 0);
  } else {
    WmfFont font;
    font.height = -std::max(1, L(t->sizePt));
    font.weight = t->bold ? 700 : 400;
    font.italic = t->italic;
    font.underline = t->underline;
    font.escapement = t->escapementTenths;
    font.face = t->face;
    font.charset = t->charset;
    index = m_w.CreateFont(font);
  }
  m_cache->objects.emplace_back(key, index);
  return index;
}

void Painter::Use(const Stroke& s, const Paint& f) {
  const std::string penKey = s.visible ? "p" + std::to_string(s.style) + "/" + std::to_string(L(s.widthPt)) + "/" +
                                             std::to_string(s.color)
                                       : "p-";
  const int pen = Object(penKey, kPen, &s, nullptr, nullptr);
  if (pen != m_cache->pen) {
    m_w.SelectObject(pen);
    m_cache->pen = pen;
  }
  const std::string brushKey = f.visible ? "b" + std::to_string(f.color) : "b-";
  const int brush = Object(brushKey, kBrush, nullptr, &f, nullptr);
  if (brush != m_cache->brush) {
    m_w.SelectObject(brush);
    m_cache->brush = brush;
  }
}

namespace {

using Points = std::vector<std::pair<double, double>>;

// Points along the ellipse of a box from startDeg to endDeg (counter-clockwise, y down).
Points EllipseArc(double l, double t, double r, double b, double startDeg, double endDeg, int steps) {
  Points pts;
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  for (int i = 0; i <= steps; ++i) {
    const double a = (startDeg + (endDeg - startDeg) * i / steps) * kPi / 180;
    pts.emplace_back(cx + std::cos(a) * rx, cy - std::sin(a) * ry);
  }
  return pts;
}

}  // namespace

Painter Painter::Turned(double dx, double dy, double w, double h, double rotationDeg, bool flipH, bool flipV) const {
  const double th = std::isfinite(rotationDeg) ? rotationDeg * kPi / 180 : 0;
  const double cs = std::cos(th), sn = std::sin(th), fx = flipH ? -1 : 1, fy = flipV ? -1 : 1;
  // The member's own map: its centre kept, flipped, then turned clockwise (y down).
  const double l11 = cs * fx, l12 = -sn * fy, l21 = sn * fx, l22 = cs * fy;
  const double cx = w / 2, cy = h / 2;
  const double tx = dx + cx - (l11 * cx + l12 * cy), ty = dy + cy - (l21 * cx + l22 * cy);
  Painter p = *this;
  p.m_ox = m_ox + m_a * tx + m_c * ty;
  p.m_oy = m_oy + m_b * tx + m_d * ty;
  p.m_a = m_a * l11 + m_c * l21;
  p.m_c = m_a * l12 + m_c * l22;
  p.m_b = m_b * l11 + m_d * l21;
  p.m_d = m_b * l12 + m_d * l22;
  return p;
}

void Painter::Rectangle(double l, double t, double r, double b, const Stroke& s, const Paint& f) {
  if (turned()) return Polygon({{l, t}, {r, t}, {r, b}, {l, b}}, s, f);
  Use(s, f);
  m_w.Rectangle(X(l), Y(t), X(r), Y(b));
}

void Painter::Image(double l, double t, double r, double b, const Raster& raster) {
  if (raster.width <= 0 || raster.height <= 0) return;
  if (turned()) {
    // The corners where the painter puts them, and the raster drawn that way into their box.
    const WmfPoint c[4] = {At(l, t), At(r, t), At(r, b), At(l, b)};
    int x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const WmfPoint& q : c) x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    if (x1 <= x0 || y1 <= y0) return;
    const double boxWPt = (x1 - x0) / m_u, boxHPt = (y1 - y0) / m_u;
    const int pw = std::clamp(int(std::ceil(boxWPt / 0.75)), 1, 1024), ph = std::clamp(int(std::ceil(boxHPt / 0.75)), 1, 1024);
    // Pixel (i, j) of the raster goes to the box's pixels through the painter's linear part.
    const double sx = pw / double(x1 - x0), sy = ph / double(y1 - y0);
    const double ax = (c[1].x - c[0].x) * sx / raster.width, bx = (c[1].y - c[0].y) * sy / raster.width;
    const double ay = (c[3].x - c[0].x) * sx / raster.height, by = (c[3].y - c[0].y) * sy / raster.height;
    const Raster turnedRaster = TransformRaster(raster, pw, ph, ax, bx, ay, by, (c[0].x - x0) * sx, (c[0].y - y0) * sy);
    Painter flat = *this;
    flat.m_a = flat.m_d = 1;
    flat.m_b = flat.m_c = 0;
    flat.m_ox = 0, flat.m_oy = 0;
    return flat.Image(x0 / m_u, y0 / m_u, x1 / m_u, y1 / m_u, turnedRaster);
  }
  const double wPx = std::fabs(r - l) / 0.75, hPx = std::fabs(b - t) / 0.75;
  const double k = std::min({1.0, wPx / raster.width, hPx / raster.height, 1024.0 / std::max(raster.width, raster.height)});
  const Raster scaled = k < 1 ? ScaleRaster(raster, int(std::ceil(raster.width * k)), int(std::ceil(raster.height * k))) : raster;
  if (scaled.pixels.empty()) return;
  const std::size_t stride = (std::size_t(scaled.width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> rows(stride * scaled.height, 0);
  for (int y = 0; y < scaled.height; ++y) {
    uint8_t* out = rows.data() + stride * std::size_t(scaled.height - 1 - y);
    for (int x = 0; x < scaled.width; ++x) {
      const uint32_t v = scaled.pixels[std::size_t(y) * scaled.width + x];
      const uint32_t white = 255 - (v >> 24);  // premultiplied: over white adds what is left
      out[3 * x] = uint8_t(std::min<uint32_t>(255, (v & 0xFF) + white));
      out[3 * x + 1] = uint8_t(std::min<uint32_t>(255, ((v >> 8) & 0xFF) + white));
      out[3 * x + 2] = uint8_t(std::min<uint32_t>(255, ((v >> 16) & 0xFF) + white));
    }
  }
  m_w.StretchDib(X(l), Y(t), X(r) - X(l), Y(b) - Y(t), scaled.width, scaled.height, rows);
}

void Painter::Ellipse(double l, double t, double r, double b, const Stroke& s, const Paint& f) {
  if (turned()) return Polygon(EllipseArc(l, t, r, b, 0, 360, 64), s, f);
  Use(s, f);
  m_w.Ellipse(X(l), Y(t), X(r), Y(b));
}

void Painter::RoundRect(double l, double t, double r, double b, double cw, double ch, const Stroke& s,
                        const Paint& f) {
  if (turned()) {
    const double rx = std::min(std::fabs(cw) / 2, std::fabs(r - l) / 2), ry = std::min(std::fabs(ch) / 2, std::fabs(b - t) / 2);
    const double x0 = std::min(l, r), y0 = std::min(t, b), x1 = std::max(l, r), y1 = std::max(t, b);
    Points pts;
    for (const auto& [ccx, ccy, a0] : {std::tuple{x1 - rx, y0 + ry, 0.0}, std::tuple{x0 + rx, y0 + ry, 90.0},
                                       std::tuple{x0 + rx, y1 - ry, 180.0}, std::tuple{x1 - rx, y1 - ry, 270.0}}) {
      const Points corner = EllipseArc(ccx - rx, ccy - ry, ccx + rx, ccy + ry, a0, a0 + 90, 8);
      pts.insert(pts.end(), corner.begin(), corner.end());
    }
    return Polygon(pts, s, f);
  }
  Use(s, f);
  m_w.RoundRect(X(l), Y(t), X(r), Y(b), L(cw), L(ch));
}

void Painter::Polygon(const std::vector<std::pair<double, double>>& pts, const Stroke& s, const Paint& f) {
  Use(s, f);
  std::vector<WmfPoint> p;
  p.reserve(pts.size());
  for (const auto& [x, y] : pts) p.push_back(At(x, y));
  m_w.Polygon(p);
}

void Painter::Polyline(const std::vector<std::pair<double, double>>& pts, const Stroke& s) {
  Use(s, Paint{false, 0});
  std::vector<WmfPoint> p;
  p.reserve(pts.size());
  for (const auto& [x, y] : pts) p.push_back(At(x, y));
  m_w.Polyline(p);
}

namespace {
// A point far out on the radial at deg (counter-clockwise, y down) from the box's centre.
WmfPoint Radial(const Painter& p, double l, double t, double r, double b, double deg) {
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double rx = std::max(std::fabs(r - l) / 2, 0.5), ry = std::max(std::fabs(b - t) / 2, 0.5);
  const double a = deg * kPi / 180;
  return {p.X(cx + std::cos(a) * rx), p.Y(cy - std::sin(a) * ry)};
}
}  // namespace

void Painter::Arc(double l, double t, double r, double b, double startDeg, double endDeg, const Stroke& s) {
  if (turned()) return Polyline(EllipseArc(l, t, r, b, startDeg, endDeg < startDeg ? endDeg + 360 : endDeg, 48), s);
  Use(s, Paint{false, 0});
  m_w.Arc(X(l), Y(t), X(r), Y(b), Radial(*this, l, t, r, b, startDeg), Radial(*this, l, t, r, b, endDeg));
}

void Painter::Pie(double l, double t, double r, double b, double startDeg, double endDeg, const Stroke& s,
                  const Paint& f) {
  if (turned()) {
    Points pts = EllipseArc(l, t, r, b, startDeg, endDeg < startDeg ? endDeg + 360 : endDeg, 48);
    pts.emplace_back((l + r) / 2, (t + b) / 2);
    return Polygon(pts, s, f);
  }
  Use(s, f);
  m_w.Pie(X(l), Y(t), X(r), Y(b), Radial(*this, l, t, r, b, startDeg), Radial(*this, l, t, r, b, endDeg));
}

double Painter::TextWidth(std::u16string_view text, const TextStyle& style) {
  fonts::FontSpec spec;
  spec.name = style.face;
  spec.sizePt = style.sizePt;
  spec.bold = style.bold;
  spec.italic = style.italic;
  return fonts::FontMetrics::Default().TextWidthPt(spec, text);
}

void Painter::Text(double x, double y, std::u16string_view text, const TextStyle& styleIn, int align) {
  if (text.empty()) return;
  // A turned painter turns the text with it (never mirrors it): the angle its x axis takes.
  TextStyle style = styleIn;
  style.charset = WmfWriter::CharsetFor(text);
  if (turned()) {
    const double deg = std::atan2(m_b, m_a) * 180 / kPi;  // clockwise, y down
    style.escapementTenths = static_cast<int>(std::lround(style.escapementTenths - deg * 10)) % 3600;
  }
  const std::string key = "f" + std::to_string(L(style.sizePt)) + (style.bold ? "b" : "") +
                          (style.italic ? "i" : "") + (style.underline ? "u" : "") + "/" +
                          std::to_string(style.escapementTenths) + "/" + std::to_string(style.charset) + "/" +
                          WmfWriter::EncodeAnsi(style.face);
  const int font = Object(key, kFont, nullptr, nullptr, &style);
  if (font != m_cache->font) {
    m_w.SelectObject(font);
    m_cache->font = font;
  }
  if (style.color != m_cache->textColor) {
    m_w.SetTextColor(style.color);
    m_cache->textColor = style.color;
  }
  m_w.SetTextAlign(align);
  const WmfPoint at = At(x, y);
  m_w.TextOut(at.x, at.y, text, style.charset);
}

}  // namespace qg::picture
