#include "companion/preview.h"

#include "companion/image_surface.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "companion/aci.h"
#include "companion/text.h"

namespace qg::companion {
namespace {

// Capital height per em of common fonts: a CAD text of height h has capitals h high.
constexpr double kCapPerEm = 0.7;
// The capital height texts are measured at when the picture's extents are worked out.
constexpr double kMeasurePixels = 64;
const char* kCjkFamily = "Noto Sans CJK JP";

// world = M * local, M = [a c e; b d f].
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Vec2 ApplyVector(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine Rotation(double deg) {
    const double r = deg * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
  static Affine Scale(double k) { return {k, 0, 0, k, 0, 0}; }
  double ScaleFactor() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

struct Rgb {
  double r, g, b;
};

class Renderer {
 public:
  // With `textBox`, texts are measured into it (in screen pixels) rather than drawn: a text runs
  // on past its insertion point, which is all the drawing's extents know of it. A text that
  // cannot reach out of `inside` (a generous bound of its size tells) is not measured.
  Renderer(const Drawing& d, cairo_t* cr, Affine toScreen, double unitsPerMm, Bounds* textBox = nullptr,
           const Bounds* inside = nullptr)
      : m_d(d), m_cr(cr), m_toScreen(toScreen), m_unitsPerMm(unitsPerMm), m_textBox(textBox), m_inside(inside) {}

  void Draw(const EntityList& ents, const Affine& m, int depth) {
    ents.ForEach([&](const auto& x) {
      using T = std::decay_t<decltype(x)>;
      constexpr bool kHoldsText = std::is_same_v<T, MTextEntity> || std::is_same_v<T, TextEntity> ||
                                  std::is_same_v<T, InsertEntity>;
      if (kHoldsText || !m_textBox) DrawOne(x, m, depth);
    });
  }

 private:
  Rgb ColorOf(StyleId id) const {
    const EntityStyle& st = m_d.StyleOf(id);
    int aci = st.color;
    if (aci == kAciByLayer) {
      aci = kAciWhite;
      for (const Layer& l : m_d.layers)
        if (l.name == st.layer) aci = l.color;
    }
    if (aci == kAciWhite || aci == kAciByBlock) return {0, 0, 0};
    const std::uint32_t rgb = IsTrueColor(aci) ? TrueColorRgb(aci) : AciToRgb(aci, 0);
    return {(rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
  }

  void Stroke(StyleId id, const Affine& m) {
    const EntityStyle& st = m_d.StyleOf(id);
    const Rgb c = ColorOf(id);
    cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
    const int lw = st.lineweight < 0 ? 25 : st.lineweight;
    const double px = (m_toScreen * m).ScaleFactor() * m_unitsPerMm * lw / 100.0;
    cairo_set_line_width(m_cr, std::clamp(px, 1.0, 40.0));
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(m_cr, nullptr, 0, 0);
    for (const Linetype& l : m_d.linetypes) {
      if (l.name != st.linetype || l.pattern.empty()) continue;
      std::vector<double> dashes;
      const double k = (m_toScreen * m).ScaleFactor() * st.linetypeScale;
      for (double v : l.pattern) dashes.push_back(std::max(std::fabs(v) * k, 1.0));
      if (dashes.size() % 2) dashes.push_back(dashes.back());
      cairo_set_dash(m_cr, dashes.data(), int(dashes.size()), 0);
    }
    cairo_stroke(m_cr);
  }

  void Path(std::span<const Vec2> pts, const Affine& m, bool closed) {
    const Affine t = m_toScreen * m;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Vec2 p = t.Apply(pts[i]);
      if (i == 0)
        cairo_move_to(m_cr, p.x, p.y);
      else
        cairo_line_to(m_cr, p.x, p.y);
    }
    if (closed) cairo_close_path(m_cr);
  }

  void DrawOne(const LineEntity& e, const Affine& m, int) {
    const Vec2 pts[] = {e.a, e.b};
    Path(pts, m, false);
    Stroke(e.style, m);
  }
  void DrawOne(const PolylineEntity& e, const Affine& m, int) {
    Path(m_d.Points(e.points), m, e.closed);
    Stroke(e.style, m);
  }
  void DrawOne(const EllipseEntity& e, const Affine& m, int) {
    const Vec2 minor{-e.majorAxis.y * e.ratio, e.majorAxis.x * e.ratio};
    std::vector<Vec2> pts;
    double end = e.end;
    while (end <= e.start) end += 2 * M_PI;
    for (int k = 0; k <= 96; ++k) {
      const double t = e.start + (end - e.start) * k / 96;
      pts.push_back(e.center + e.majorAxis * std::cos(t) + minor * std::sin(t));
    }
    Path(pts, m, false);
    Stroke(e.style, m);
  }
  void DrawOne(const ArcEntity& e, const Affine& m, int) {
    std::vector<Vec2> pts;
    double end = e.endDeg;
    while (end <= e.startDeg) end += 360;
    for (int k = 0; k <= 64; ++k) {
      const double t = (e.startDeg + (end - e.startDeg) * k / 64) * M_PI / 180;
      pts.push_back(e.center + Vec2{std::cos(t), std::sin(t)} * e.radius);
    }
    Path(pts, m, false);
    Stroke(e.style, m);
  }

  void DrawOne(const HatchEntity& e, const Affine& m, int) {
    const Rgb c = ColorOf(e.style);
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    for (const PoolRange& loop : m_d.Loops(e.loops)) Path(m_d.Points(loop), m, true);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    const HatchPattern* pattern =
        !e.solid && e.pattern < m_d.patterns.size() ? &m_d.patterns[e.pattern] : nullptr;
    if (!pattern) {
      cairo_set_source_rgba(m_cr, c.r, c.g, c.b, 1 - std::clamp(e.transparency, 0.0, 1.0));
      cairo_fill(m_cr);
      cairo_restore(m_cr);
      return;
    }
    // Pattern: the pattern lines clipped to the boundary.
    double x0, y0, x1, y1;
    cairo_path_extents(m_cr, &x0, &y0, &x1, &y1);
    cairo_clip(m_cr);
    cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
    cairo_set_line_width(m_cr, 1);
    const Affine t = m_toScreen * m;
    const double diag = std::hypot(x1 - x0, y1 - y0);
    const Vec2 center{(x0 + x1) / 2, (y0 + y1) / 2};
    for (const HatchPatternLine& l : pattern->lines) {
      const Vec2 dir = t.ApplyVector(Rotate(Vec2{1, 0}, l.angle));
      const double dl = std::hypot(dir.x, dir.y);
      if (dl <= 0) continue;
      const Vec2 d = dir * (1 / dl), n{-d.y, d.x};
      const Vec2 off = t.ApplyVector(l.offset);
      const double spacing = std::fabs(off.x * n.x + off.y * n.y);
      if (spacing < 0.5) continue;
      const Vec2 o = t.Apply(l.origin);
      const double c0 = (center.x - o.x) * n.x + (center.y - o.y) * n.y;
      const bool dots = !l.dashes.empty() && std::all_of(l.dashes.begin(), l.dashes.end(),
                                                          [](double v) { return v <= 0; });
      std::vector<double> dash;
      for (double v : l.dashes) dash.push_back(std::max(std::fabs(v) * t.ScaleFactor(), 1.0));
      if (dash.size() % 2) dash.push_back(dash.back());
      const int kmin = int(std::floor((c0 - diag) / spacing)), kmax = int(std::ceil((c0 + diag) / spacing));
      for (int k = kmin; k <= kmax && k - kmin < 4000; ++k) {
        const Vec2 base = o + n * (k * spacing) + d * ((center.x - o.x) * d.x + (center.y - o.y) * d.y);
        cairo_move_to(m_cr, base.x - d.x * diag, base.y - d.y * diag);
        cairo_line_to(m_cr, base.x + d.x * diag, base.y + d.y * diag);
      }
      if (dots) {
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        const double gaps[] = {0.0, std::max(std::fabs(l.dashes.back()) * t.ScaleFactor(), 2.0)};
        cairo_set_dash(m_cr, gaps, 2, 0);
      } else if (!dash.empty()) {
        cairo_set_dash(m_cr, dash.data(), int(dash.size()), 0);
      } else {
        cairo_set_dash(m_cr, nullptr, 0, 0);
      }
      cairo_stroke(m_cr);
    }
    cairo_restore(m_cr);
  }

  void DrawOne(const ImageEntity& e, const Affine& m, int) {
    const Affine t = m_toScreen * m;
    const Vec2 p0 = t.Apply(e.insert);
    const Vec2 ux = t.ApplyVector(e.u), vy = t.ApplyVector(e.v);
    cairo_surface_t* img = nullptr;
    if (e.imageDef >= 0 && std::size_t(e.imageDef) < m_d.imageDefs.size()) {
      const std::string& src = m_d.imageDefs[std::size_t(e.imageDef)].sourcePath;
      img = LoadImageSurface(src);
    }
    if (img) {
      const int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
      cairo_save(m_cr);
      // Pixel (i, j), j down from the top, lands at insert + u * i * sx + v * (H - j) * sy.
      const double sx = double(e.widthPx) / iw, sy = double(e.heightPx) / ih;
      cairo_matrix_t mat;
      cairo_matrix_init(&mat, ux.x * sx, ux.y * sx, -vy.x * sy, -vy.y * sy,
                        p0.x + vy.x * e.heightPx, p0.y + vy.y * e.heightPx);
      cairo_transform(m_cr, &mat);
      cairo_set_source_surface(m_cr, img, 0, 0);
      cairo_rectangle(m_cr, 0, 0, iw, ih);
      cairo_fill(m_cr);
      cairo_restore(m_cr);
      cairo_surface_destroy(img);
      return;
    }
    const Vec2 a = p0, b = p0 + ux * e.widthPx, c = b + vy * e.heightPx, d = p0 + vy * e.heightPx;
    cairo_set_source_rgb(m_cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(m_cr, 1);
    cairo_move_to(m_cr, a.x, a.y);
    cairo_line_to(m_cr, b.x, b.y);
    cairo_line_to(m_cr, c.x, c.y);
    cairo_line_to(m_cr, d.x, d.y);
    cairo_close_path(m_cr);
    cairo_move_to(m_cr, a.x, a.y);
    cairo_line_to(m_cr, c.x, c.y);
    cairo_move_to(m_cr, b.x, b.y);
    cairo_line_to(m_cr, d.x, d.y);
    cairo_stroke(m_cr);
  }

  void DrawOne(const InsertEntity& e, const Affine& m, int depth) {
    const Block* b = m_d.FindBlock(e.block);
    if (!b || depth > 8) return;
    const Affine child = m * Affine::Translate(e.at) * Affine::Rotation(e.rotation) *
                         Affine::Scale(e.scale) * Affine::Translate(Vec2{-b->base.x, -b->base.y});
    Draw(b->entities, child, depth + 1);
  }

  // ----- text ------------------------------------------------------------------------------

  struct Style {
    std::string font;
    bool bold = false, italic = false, underline = false, strike = false;
    double scale = 1;   // height factor
    double raise = 0;   // baseline shift in heights
  };
  struct Item {
    std::string ch;  // one character, UTF-8
    Style st;
    bool space = false, breakAfter = false;
  };

  // Parses MTEXT content into lines of styled characters.
  static std::vector<std::vector<Item>> ParseMText(const std::string& content, Style base) {
    std::vector<std::vector<Item>> lines(1);
    std::vector<Style> stack;
    Style st = base;
    const std::vector<char32_t> cp = CodePoints(content);
    const auto put = [&](char32_t c, const Style& s) {
      Item it;
      AppendUtf8(it.ch, c);
      it.st = s;
      it.space = c == U' ';
      it.breakAfter = c == U' ' || c >= 0x2E80;
      lines.back().push_back(std::move(it));
    };
    const auto readTo = [&](std::size_t& i) {
      std::string arg;
      while (i < cp.size() && cp[i] != U';') AppendUtf8(arg, cp[i++]);
      return arg;
    };
    for (std::size_t i = 0; i < cp.size(); ++i) {
      const char32_t c = cp[i];
      if (c == U'{') {
        stack.push_back(st);
      } else if (c == U'}') {
        if (!stack.empty()) {
          st = stack.back();
          stack.pop_back();
        }
      } else if (c == U'\\' && i + 1 < cp.size()) {
        const char32_t k = cp[++i];
        switch (k) {
          case U'P': lines.emplace_back(); break;
          case U'~': put(U' ', st); break;
          case U'L': st.underline = true; break;
          case U'l': st.underline = false; break;
          case U'K': st.strike = true; break;
          case U'k': st.strike = false; break;
          case U'O': case U'o': break;
          case U'f': case U'F': {
            ++i;
            const std::string arg = readTo(i);
            const std::size_t bar = arg.find('|');
            st.font = arg.substr(0, bar);
            st.bold = arg.find("|b1") != std::string::npos;
            st.italic = arg.find("|i1") != std::string::npos;
            break;
          }
          case U'H': {
            ++i;
            const std::string arg = readTo(i);
            const double v = std::atof(arg.c_str());
            if (v > 0) st.scale = arg.find('x') != std::string::npos ? st.scale * v : v / base.scale;
            break;
          }
          case U'S': {
            ++i;
            std::string arg = readTo(i);
            const std::size_t caret = arg.find_first_of("^/#");
            const std::string top = arg.substr(0, caret), bottom = caret == std::string::npos ? "" : arg.substr(caret + 1);
            Style s2 = st;
            s2.scale *= 0.7;
            if (!top.empty()) {
              s2.raise = 0.45;
              for (char32_t t : CodePoints(top)) put(t, s2);
            }
            if (!bottom.empty()) {
              s2.raise = -0.2;
              for (char32_t t : CodePoints(bottom)) put(t, s2);
            }
            break;
          }
          case U'A': case U'C': case U'Q': case U'T': case U'W': case U'p': {
            ++i;
            readTo(i);
            break;
          }
          default: put(k, st); break;  // \\ \{ \} and unknown codes: the character itself
        }
      } else {
        put(c, st);
      }
    }
    return lines;
  }

  void SelectFont(const Style& s, bool cjk, double size) {
    const std::string family = cjk ? kCjkFamily : (s.font.empty() ? "Liberation Sans" : s.font);
    cairo_select_font_face(m_cr, family.c_str(),
                           s.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           s.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(m_cr, size);
  }

  double Advance(const Item& it, double em) {
    const bool cjk = !it.ch.empty() && static_cast<unsigned char>(it.ch[0]) >= 0xE2;
    SelectFont(it.st, cjk, em * it.st.scale);
    cairo_text_extents_t ext;
    cairo_text_extents(m_cr, it.ch.c_str(), &ext);
    return ext.x_advance;
  }

  void DrawText(const std::string& content, Style base, Vec2 insert, double height, double width,
                Attach attach, double rotation, double spacing, StyleId st,
                const Affine& m) {
    const Affine t = m_toScreen * m;
    const double k = t.ScaleFactor();
    double h = height * k;  // capital height in pixels
    // A text is measured at one size whatever its size on the screen (a screen pixel is `unit`
    // of that size's): its box grows with its height.
    double unit = 1;
    if (m_textBox) {
      if (!(h > 0) || !std::isfinite(h)) return;
      unit = h / kMeasurePixels;
      h = kMeasurePixels;
    } else if (h < 0.5) {
      return;
    }
    const double em = h / kCapPerEm;
    const double wrapW = width * k / unit;
    // Lines, wrapped to the reference width.
    std::vector<std::vector<Item>> parsed = ParseMText(content, base);
    const Vec2 p = t.Apply(insert);
    const Vec2 xdir = t.ApplyVector(Rotate(Vec2{1, 0}, rotation));
    const double angle = std::atan2(xdir.y, xdir.x), ca = std::cos(angle), sa = std::sin(angle);
    const int a = int(attach) - 1, row = a / 3, col = a % 3;
    // The block's corners on the screen, from its box in layout pixels at the attachment point.
    const auto corners = [&](double left, double top, double width, double height, auto&& add) {
      for (const double lx : {left, left + width})
        for (const double ly : {top, top + height}) {
          const double cx = lx * unit, cy = ly * unit;
          add(Vec2{p.x + cx * ca - cy * sa, p.y + cx * sa + cy * ca});
        }
    };
    if (m_textBox && m_inside && m_inside->any) {
      // No glyph is wider than 1.3 em; wrapping gives at most a line per character.
      std::size_t longest = 0, count = 0;
      double most = 1;
      for (const auto& line : parsed) {
        longest = std::max(longest, line.size());
        count += line.size();
        for (const Item& it : line) most = std::max(most, it.st.scale);
      }
      const double wide = std::max(wrapW, double(longest) * em * 1.3 * most);
      const double lines = double(parsed.size()) + (wrapW > 0 ? double(count) : 0);
      const double high = 3 * h * most + lines * h * 5.0 / 3.0 * std::max(spacing, 1.0);
      bool within = true;
      corners(col == 0 ? 0 : col == 1 ? -wide / 2 : -wide, (row == 0 ? 0 : row == 1 ? -high / 2 : -high) - h, wide,
              high + 2 * h, [&](Vec2 q) { within = within && m_inside->Contains(q); });
      if (within) return;
    }
    std::vector<std::vector<Item>> lines;
    for (auto& line : parsed) {
      if (wrapW <= 0) {
        lines.push_back(std::move(line));
        continue;
      }
      std::vector<Item> cur;
      double w = 0;
      std::size_t lastBreak = 0;
      for (Item& it : line) {
        const double a = Advance(it, em);
        if (w + a > wrapW && !cur.empty()) {
          std::vector<Item> rest;
          if (lastBreak > 0 && lastBreak < cur.size()) {
            rest.assign(cur.begin() + std::ptrdiff_t(lastBreak), cur.end());
            cur.resize(lastBreak);
          }
          lines.push_back(std::move(cur));
          cur = std::move(rest);
          w = 0;
          for (const Item& r : cur) w += Advance(r, em);
          lastBreak = 0;
        }
        cur.push_back(it);
        w += a;
        if (it.breakAfter) lastBreak = cur.size();
      }
      lines.push_back(std::move(cur));
    }
    std::vector<double> widths;
    double maxW = 0;
    for (const auto& line : lines) {
      double w = 0;
      for (const Item& it : line) w += Advance(it, em);
      widths.push_back(w);
      maxW = std::max(maxW, w);
    }
    const double colW = wrapW > 0 ? wrapW : maxW;
    const double step = h * 5.0 / 3.0 * spacing;
    // MTEXT is placed by its lines' cap-height box (the first cap top to the last baseline), as
    // CAD programs place it; the descenders hang below it.
    const double capBlock = h + (double(lines.size()) - 1) * step;
    const double blockH = capBlock + h / 3;
    const double left = col == 0 ? 0 : col == 1 ? -colW / 2 : -colW;
    const double top = row == 0 ? 0 : row == 1 ? -capBlock / 2 : -capBlock;
    if (m_textBox) {
      // The block, turned with the text. A line longer than the wrap width (one long word) runs
      // past it.
      corners(left, top, std::max(colW, maxW), blockH, [&](Vec2 q) { m_textBox->Add(q); });
      return;
    }
    cairo_save(m_cr);
    cairo_translate(m_cr, p.x, p.y);
    cairo_rotate(m_cr, angle);
    const Rgb c = ColorOf(st);
    cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
    for (std::size_t li = 0; li < lines.size(); ++li) {
      double x = left + (col == 0 ? 0 : col == 1 ? (colW - widths[li]) / 2 : colW - widths[li]);
      const double baseline = top + h + double(li) * step;
      for (const Item& it : lines[li]) {
        const double adv = Advance(it, em);  // also selects the font
        const double y = baseline - it.st.raise * h;
        cairo_move_to(m_cr, x, y);
        cairo_show_text(m_cr, it.ch.c_str());
        if (it.st.underline || it.st.strike) {
          const double ly = it.st.underline ? y + h * 0.15 : y - h * 0.4;
          cairo_set_line_width(m_cr, std::max(1.0, h * 0.07));
          cairo_move_to(m_cr, x, ly);
          cairo_line_to(m_cr, x + adv, ly);
          cairo_stroke(m_cr);
        }
        x += adv;
      }
    }
    cairo_restore(m_cr);
  }

  void DrawOne(const MTextEntity& e, const Affine& m, int) {
    DrawText(std::string(m_d.Text(e.content)), Style{}, e.insert, e.height, e.width, e.attach, e.rotation, e.lineSpacing,
             e.style, m);
  }

  void DrawOne(const TextEntity& e, const Affine& m, int) {
    // TEXT alignment to an MTEXT attachment; the baseline counts as the bottom.
    const int row = e.vjust == 3 ? 0 : e.vjust == 2 ? 1 : 2;
    std::string esc;
    for (char ch : m_d.Text(e.text)) {
      if (ch == '\\' || ch == '{' || ch == '}') esc += '\\';
      esc += ch;
    }
    DrawText(esc, Style{}, (e.hjust || e.vjust) ? e.align : e.insert, e.height, 0,
             Attach(1 + row * 3 + std::clamp(int(e.hjust), 0, 2)), e.rotation, 1, e.style, m);
  }

  const Drawing& m_d;
  cairo_t* m_cr;
  Affine m_toScreen;
  double m_unitsPerMm;
  Bounds* m_textBox;
  const Bounds* m_inside;
};

double UnitsPerMm(int insUnits) {
  switch (insUnits) {
    case 2: return 1 / 304.8;
    case 4: return 1;
    case 5: return 0.1;
    case 6: return 0.001;
    default: return 1 / 25.4;  // inches, and unitless drawings (72 points per unit by default)
  }
}

}  // namespace

bool WritePreviewPng(const Drawing& d, qg_win::OutputFile& out, std::string* error, const PreviewOptions& options) {
  Vec2 lo{0, 0}, hi{1, 1};
  if (!DrawingExtents(d, &lo, &hi)) hi = {1, 1};
  const int margin = std::max(0, options.marginPixels);
  const int avail = std::max(16, options.maxPixels - 2 * margin);
  // Screen: x right, y down, the extents' top-left at the margin.
  const auto screenOf = [&](double scale) {
    return Affine{scale, 0, 0, -scale, margin - lo.x * scale, margin + hi.y * scale};
  };
  const auto scaleOf = [&] { return avail / std::max({hi.x - lo.x, hi.y - lo.y, 1e-9}); };
  {
    // The texts' reach, measured at the scale of the extents; texts keep their size in drawing
    // units, so the picture's scale does not change what they cover there.
    const double scale = scaleOf();
    const Affine toScreen = screenOf(scale);
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(probe);
    Bounds box, inside;
    inside.Add(toScreen.Apply(lo));
    inside.Add(toScreen.Apply(hi));
    Renderer(d, cr, toScreen, UnitsPerMm(d.insUnits), &box, &inside).Draw(d.modelSpace, Affine{}, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
    if (box.any) {
      const Vec2 a{(box.lo.x - toScreen.e) / scale, (toScreen.f - box.hi.y) / scale};
      const Vec2 b{(box.hi.x - toScreen.e) / scale, (toScreen.f - box.lo.y) / scale};
      lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
      hi = {std::max(hi.x, b.x), std::max(hi.y, b.y)};
    }
  }
  const double w = std::max(hi.x - lo.x, 1e-9), h = std::max(hi.y - lo.y, 1e-9);
  const double scale = scaleOf();
  const int pw = std::max(16, int(std::ceil(w * scale)) + 2 * margin);
  const int ph = std::max(16, int(std::ceil(h * scale)) + 2 * margin);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const Affine toScreen = screenOf(scale);
  Renderer r(d, cr, toScreen, UnitsPerMm(d.insUnits));
  r.Draw(d.modelSpace, Affine{}, 0);
  cairo_destroy(cr);

  // The PNG goes through the output file, never to a name cairo would open itself.
  const cairo_status_t st = cairo_surface_write_to_png_stream(
      surface,
      [](void* file, const unsigned char* data, unsigned int n) {
        return static_cast<qg_win::OutputFile*>(file)->Write(data, n) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
      },
      &out);
  cairo_surface_destroy(surface);
  if (st == CAIRO_STATUS_SUCCESS) return true;
  if (error) *error = out.Error().empty() ? out.Path() + ": " + cairo_status_to_string(st) : out.Error();
  return false;
}

bool WritePreviewPng(const Drawing& drawing, const std::string& path, std::string* error,
                     const PreviewOptions& options) {
  qg_win::OutputFile out;
  if (!out.Open(path)) {
    if (error) *error = out.Error();
    return false;
  }
  if (!WritePreviewPng(drawing, out, error, options)) return false;
  if (out.Commit()) return true;
  if (error) *error = out.Error();
  return false;
}

}  // namespace qg::companion
