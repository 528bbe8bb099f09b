// Painter: drawing in points onto a WmfWriter, with pens, brushes and fonts that are created,
// selected and deleted around each primitive, and text measured with the machine's fonts.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_metrics.h"
#include "host/picture/picture_image.h"
#include "host/picture/wmf_writer.h"

namespace qg::picture {

struct Stroke {
  bool visible = true;
  uint32_t color = 0;     // 0x00BBGGRR
  double widthPt = 0.75;  // 0: a hairline
  int style = kPenSolid;
};

struct Paint {
  bool visible = true;
  uint32_t color = 0xFFFFFF;
};

struct TextStyle {
  std::u16string face = u"Calibri";
  double sizePt = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  uint32_t color = 0;
  int escapementTenths = 0;  // counter-clockwise
  uint8_t charset = 0;       // the font's charset (WmfWriter::CharsetFor of the text)
};

// The pens, brushes and fonts made so far, by what they are, and the ones selected: a picture
// creates each once and selects it when it changes.
struct PaintCache {
  std::vector<std::pair<std::string, int>> objects;  // key -> handle index
  int pen = -1, brush = -1, font = -1;
  uint32_t textColor = 0xFFFFFFFF;
};

class Painter {
 public:
  Painter(WmfWriter& w, double unitsPerPoint, double originX = 0, double originY = 0)
      : m_w(w), m_u(unitsPerPoint), m_ox(originX), m_oy(originY), m_cache(std::make_shared<PaintCache>()) {}

  WmfWriter& writer() { return m_w; }
  double unitsPerPoint() const { return m_u; }
  // A painter whose origin is moved by (dx, dy) points.
  Painter Offset(double dx, double dy) const {
    Painter p = *this;
    p.m_ox += m_a * dx + m_c * dy;
    p.m_oy += m_b * dx + m_d * dy;
    return p;
  }
  // A painter for a member of a group: its box of w x h points at (dx, dy), flipped about its
  // centre (flipH, flipV) and then turned clockwise by rotationDeg about it, as Excel places a
  // turned or flipped member. Shapes drawn through a turned painter become polygons (ellipses,
  // rounded corners and arcs as polylines along them), texts turn with it, images are turned
  // into their bounding box.
  Painter Turned(double dx, double dy, double w, double h, double rotationDeg, bool flipH, bool flipV) const;
  // Whether the painter turns or mirrors what it draws.
  bool turned() const { return m_b != 0 || m_c != 0 || m_a != 1 || m_d != 1; }

  // Logical units of a point for a painter that does not turn.
  int X(double pt) const { return static_cast<int>(std::lround((pt * m_a + m_ox) * m_u)); }
  int Y(double pt) const { return static_cast<int>(std::lround((pt * m_d + m_oy) * m_u)); }
  // Logical units of a point (x, y).
  WmfPoint At(double x, double y) const {
    return {static_cast<int>(std::lround((m_ox + m_a * x + m_c * y) * m_u)),
            static_cast<int>(std::lround((m_oy + m_b * x + m_d * y) * m_u))};
  }
  int L(double pt) const { return static_cast<int>(std::lround(pt * m_u)); }

  void Rectangle(double l, double t, double r, double b, const Stroke& s, const Paint& f);
  void Ellipse(double l, double t, double r, double b, const Stroke& s, const Paint& f);
  void RoundRect(double l, double t, double r, double b, double cornerW, double cornerH, const Stroke& s,
                 const Paint& f);
  void Polygon(const std::vector<std::pair<double, double>>& pts, const Stroke& s, const Paint& f);
  void Polyline(const std::vector<std::pair<double, double>>& pts, const Stroke& s);
  void Line(double x1, double y1, double x2, double y2, const Stroke& s) { Polyline({{x1, y1}, {x2, y2}}, s); }
  // Counter-clockwise (y down) from the radial at startDeg to endDeg, angles of the box's ellipse
  // measured counter-clockwise from the x axis.
  void Arc(double l, double t, double r, double b, double startDeg, double endDeg, const Stroke& s);
  void Pie(double l, double t, double r, double b, double startDeg, double endDeg, const Stroke& s, const Paint& f);

  // The pixels stretched over the box, on white where they are transparent (a metafile has no
  // transparency), at most 96 pixels an inch and 1024 a side.
  void Image(double l, double t, double r, double b, const Raster& raster);

  // Text with its reference point at (x, y) and the alignment flags of WmfWriter.
  void Text(double x, double y, std::u16string_view text, const TextStyle& style, int align);
  // Width of a text in points in that style.
  static double TextWidth(std::u16string_view text, const TextStyle& style);

 private:
  // Selects the pen and brush (made on first use).
  void Use(const Stroke& s, const Paint& f);
  int Object(const std::string& key, int kind, const Stroke* s, const Paint* f, const TextStyle* t);

  WmfWriter& m_w;
  double m_u;
  double m_ox, m_oy;
  // The linear part of the point map (x' = a x + c y, y' = b x + d y), identity unless turned.
  double m_a = 1, m_b = 0, m_c = 0, m_d = 1;
  std::shared_ptr<PaintCache> m_cache;
};

}  // namespace qg::picture
