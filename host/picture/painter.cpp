#include "host/picture/painter.h"

#include <algorithm>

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

void Painter::Rectangle(double l, double t, double r, double b, const Stroke& s, const Paint& f) {
  Use(s, f);
  m_w.Rectangle(X(l), Y(t), X(r), Y(b));
}

void Painter::Image(double l, double t, double r, double b, const Raster& raster) {
  if (raster.width <= 0 || raster.height <= 0) return;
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
  Use(s, f);
  m_w.Ellipse(X(l), Y(t), X(r), Y(b));
}

void Painter::RoundRect(double l, double t, double r, double b, double cw, double ch, const Stroke& s,
                        const Paint& f) {
  Use(s, f);
  m_w.RoundRect(X(l), Y(t), X(r), Y(b), L(cw), L(ch));
}

void Painter::Polygon(const std::vector<std::pair<double, double>>& pts, const Stroke& s, const Paint& f) {
  Use(s, f);
  std::vector<WmfPoint> p;
  p.reserve(pts.size());
  for (const auto& [x, y] : pts) p.push_back({X(x), Y(y)});
  m_w.Polygon(p);
}

void Painter::Polyline(const std::vector<std::pair<double, double>>& pts, const Stroke& s) {
  Use(s, Paint{false, 0});
  std::vector<WmfPoint> p;
  p.reserve(pts.size());
  for (const auto& [x, y] : pts) p.push_back({X(x), Y(y)});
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
  Use(s, Paint{false, 0});
  m_w.Arc(X(l), Y(t), X(r), Y(b), Radial(*this, l, t, r, b, startDeg), Radial(*this, l, t, r, b, endDeg));
}

void Painter::Pie(double l, double t, double r, double b, double startDeg, double endDeg, const Stroke& s,
                  const Paint& f) {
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

void Painter::Text(double x, double y, std::u16string_view text, const TextStyle& style, int align) {
  if (text.empty()) return;
  const std::string key = "f" + std::to_string(L(style.sizePt)) + (style.bold ? "b" : "") +
                          (style.italic ? "i" : "") + (style.underline ? "u" : "") + "/" +
                          std::to_string(style.escapementTenths) + "/" + WmfWriter::EncodeAnsi(style.face);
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
  m_w.TextOut(X(x), Y(y), text);
}

}  // namespace qg::picture
