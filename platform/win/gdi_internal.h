// What the metafile players of this folder share with the device contexts of gdi.cpp.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

#include "platform/win/gdi.h"

namespace qg_win::detail {

inline constexpr double kPi = 3.14159265358979323846;

// The context's logical-to-device mapping (device = logical * s + o) and its bitmap's size.
struct DeviceMapping {
  double sx = 1, sy = 1, ox = 0, oy = 0;
  int width = 0, height = 0;
};

// Calls draw with a Cairo context over the bitmap selected into the memory context hdc, in
// device pixels with y down (the bitmap's row order and the context's clip already applied), and
// the context's mapping. True without a call for an information context; false for a handle
// that is not a context.
bool WithDeviceCairo(HDC hdc, const std::function<void(cairo_t*, const DeviceMapping&)>& draw);

// Painting shared by the device contexts and the enhanced-metafile player, in cr's current
// space. SetColor makes a COLORREF cr's source. EllipsePath adds the ellipse of a box to the path
// (nothing for an empty box). RoundRectPath adds the box (x0, y0)-(x1, y1), x0 <= x1 and
// y0 <= y1, with corners of the radii rx, ry (a plain rectangle when either is 0). SetPenDash sets the dashes of a pen style (PS_DASH, PS_DOT,
// PS_DASHDOT, PS_DASHDOTDOT; none otherwise) in units of u, the line width. HatchPath adds the
// lines of a hatch style (HS_*), 8 units apart, across the box (x1, y1)-(x2, y2) to the path.
void SetColor(cairo_t* cr, COLORREF c);
void EllipsePath(cairo_t* cr, double l, double t, double r, double b);
void RoundRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double rx, double ry);
void SetPenDash(cairo_t* cr, DWORD penStyle, double u);
void HatchPath(cairo_t* cr, int hatch, double x1, double y1, double x2, double y2);
// Where a text `advance` wide in a font of extents fe starts, from its reference point, for the
// TA_* alignment align: *ox along the baseline, *oy down to the baseline.
void TextOffset(UINT align, double advance, const cairo_font_extents_t& fe, double* ox, double* oy);

// Little-endian fields of a block of bytes (a record, a bitmap header), read with bounds checks:
// a read past its end gives 0.
class ByteReader {
 public:
  ByteReader(const BYTE* p, std::size_t size) : m_p(p), m_size(size) {}
  std::size_t size() const { return m_size; }
  bool Has(std::size_t offset, std::size_t bytes) const { return offset <= m_size && bytes <= m_size - offset; }
  DWORD U(std::size_t o) const { return Has(o, 4) ? static_cast<DWORD>(m_p[o] | (m_p[o + 1] << 8) | (m_p[o + 2] << 16) | (static_cast<DWORD>(m_p[o + 3]) << 24)) : 0; }
  LONG L(std::size_t o) const { return static_cast<LONG>(U(o)); }
  WORD W(std::size_t o) const { return Has(o, 2) ? static_cast<WORD>(m_p[o] | (m_p[o + 1] << 8)) : 0; }
  SHORT S(std::size_t o) const { return static_cast<SHORT>(W(o)); }
  float F(std::size_t o) const {
    const DWORD u = U(o);
    float f;
    std::memcpy(&f, &u, 4);
    return std::isfinite(f) ? f : 0.0f;
  }
  const BYTE* At(std::size_t o) const { return m_p + o; }

 private:
  const BYTE* m_p;
  std::size_t m_size;
};

// A device-independent bitmap (its BITMAPINFO of cbBmi bytes, its pixels of cbBits bytes) as a
// Cairo image: 1, 4, 8, 16, 24 and 32 bits per pixel, BI_RGB or BI_BITFIELDS, either row order.
// Null when malformed, when the pixels are fewer than the header says, or when it has more than
// 64 Mi pixels.
cairo_surface_t* DibSurface(const BYTE* bmi, std::size_t cbBmi, const BYTE* bits, std::size_t cbBits);

// StretchDIBits of a decoded bitmap: its source rectangle over the destination rectangle
// (logical units of hdc). The source height drawn, 0 for a bad handle or an empty source.
int StretchSurface(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                   int srcHeight, cairo_surface_t* img);

}  // namespace qg_win::detail
