// The Cairo painting that the device contexts of gdi.cpp and the enhanced-metafile player share:
// colours, ellipses, rounded rectangles, pen dashes, hatch lines and where a text starts.
#include <cmath>

#include "platform/win/gdi_internal.h"

namespace qg_win::detail {

void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
  const double rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, (l + r) / 2, (t + b) / 2);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double rx, double ry) {
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + kPi / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(x1 - rx, y0 + ry, -kPi / 2);
  corner(x1 - rx, y1 - ry, 0);
  corner(x0 + rx, y1 - ry, kPi / 2);
  corner(x0 + rx, y0 + ry, kPi);
  cairo_close_path(cr);
}

void SetPenDash(cairo_t* cr, DWORD penStyle, double u) {
  double d[6];
  int n = 0;
  switch (penStyle & 0x0F) {
    case PS_DASH: d[0] = 6 * u; d[1] = 2 * u; n = 2; break;
    case PS_DOT: d[0] = u; d[1] = u; n = 2; break;
    case PS_DASHDOT: d[0] = 3 * u; d[1] = 2 * u; d[2] = u; d[3] = 2 * u; n = 4; break;
    case PS_DASHDOTDOT: d[0] = 3 * u; d[1] = u; d[2] = u; d[3] = u; d[4] = u; d[5] = u; n = 6; break;
    default: break;
  }
  cairo_set_dash(cr, d, n, 0);
}

void HatchPath(cairo_t* cr, int hatch, double x1, double y1, double x2, double y2) {
  const double span = (x2 - x1) + (y2 - y1);
  for (double d = -span; d <= span; d += 8) {
    if (hatch == HS_HORIZONTAL || hatch == HS_CROSS) {
      cairo_move_to(cr, x1, y1 + d + 0.5);
      cairo_line_to(cr, x2, y1 + d + 0.5);
    }
    if (hatch == HS_VERTICAL || hatch == HS_CROSS) {
      cairo_move_to(cr, x1 + d + 0.5, y1);
      cairo_line_to(cr, x1 + d + 0.5, y2);
    }
    if (hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS) {
      cairo_move_to(cr, x1 + d, y1);
      cairo_line_to(cr, x1 + d + span, y1 + span);
    }
    if (hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS) {
      cairo_move_to(cr, x1 + d, y1);
      cairo_line_to(cr, x1 + d - span, y1 + span);
    }
  }
}

void TextOffset(UINT align, double advance, const cairo_font_extents_t& fe, double* ox, double* oy) {
  *ox = 0;
  if ((align & TA_CENTER) == TA_CENTER) *ox = -advance / 2;
  else if (align & TA_RIGHT) *ox = -advance;
  if ((align & TA_BASELINE) == TA_BASELINE) *oy = 0;
  else if (align & TA_BOTTOM) *oy = -fe.descent;
  else *oy = fe.ascent;
}

}  // namespace qg_win::detail
