#include "companion/metafile_image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/output_file.h"

namespace qg::companion {

namespace {

constexpr std::size_t kMaxMetafileBytes = 64u << 20;
constexpr int kMaxSide = 4096;
constexpr double kPixelsPerPoint = 192.0 / 72.0;

// The metafile played onto a 32-bit bitmap filled with background; empty when it cannot be.
std::vector<uint32_t> Play(const std::vector<BYTE>& bytes, bool emf, int w, int h, COLORREF background) {
  std::vector<uint32_t> out;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = qg_win::MakeBitmapInfoHeader32(w, -h);
  void* bits = nullptr;
  HBITMAP bmp = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!bmp) {
    if (dc) DeleteDC(dc);
    return out;
  }
  HGDIOBJ old = SelectObject(dc, bmp);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  bool played = false;
  if (emf) {
    played = qg_win::PlayEnhMetafileBits(dc, bytes.data(), bytes.size(), &all);
  } else {
    // The add-in's metafiles set their window; the viewport is the bitmap.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, w, h, nullptr);
    played = qg_win::PlayMetafileBits(dc, bytes.data(), bytes.size());
  }
  if (played) out.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + std::size_t(w) * h);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return out;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string MetafileToPng(const std::string& path, double widthPt, double heightPt, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return {};
  }
  std::vector<BYTE> bytes;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buf, buf + in.gcount());
    if (bytes.size() > kMaxMetafileBytes) {
      *error = path + ": larger than 64 MB";
      return {};
    }
  }
  const bool emf = bytes.size() >= 44 && bytes[0] == 1 && std::memcmp(&bytes[40], " EMF", 4) == 0;
  if (!std::isfinite(widthPt) || !std::isfinite(heightPt) || widthPt <= 0 || heightPt <= 0) {
    *error = path + ": the shape has no area";
    return {};
  }
  double w = widthPt * kPixelsPerPoint, h = heightPt * kPixelsPerPoint;
  const double k = std::min(1.0, kMaxSide / std::max(w, h));
  const int pw = std::max(1, int(w * k)), ph = std::max(1, int(h * k));
  // Played on white and on black: where the two differ the metafile drew nothing (or drew it
  // translucent), which gives each pixel's coverage.
  const std::vector<uint32_t> white = Play(bytes, emf, pw, ph, RGB(255, 255, 255));
  const std::vector<uint32_t> black = Play(bytes, emf, pw, ph, RGB(0, 0, 0));
  if (white.empty() || black.empty()) {
    *error = path + ": not a metafile that can be played";
    return {};
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    *error = path + ": too large to draw";
    return {};
  }
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < ph; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + std::size_t(stride) * y);
    for (int x = 0; x < pw; ++x) {
      const uint32_t wv = white[std::size_t(y) * pw + x], bv = black[std::size_t(y) * pw + x];
      uint32_t alpha = 0;
      for (int shift : {0, 8, 16}) alpha = std::max(alpha, 255 - (((wv >> shift) & 0xFF) - ((bv >> shift) & 0xFF)));
      alpha = std::min<uint32_t>(alpha, 255);
      // Premultiplied: the colour drawn on black is the colour times its coverage.
      row[x] = (alpha << 24) | (bv & 0xFFFFFF);
    }
  }
  cairo_surface_mark_dirty(s);
  std::vector<uint8_t> png;
  const bool encoded = cairo_surface_write_to_png_stream(s, Append, &png) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  const std::string out = path + ".png";
  // Put in place now, whatever import's pictures are held on this thread: the drawing being built
  // links it.
  qg_win::DeferredOutputs now;
  if (!encoded || qg_win::WriteFileAtomically(out, png.data(), png.size()) != 0 || now.Commit() != 0) {
    *error = out + ": cannot be written";
    return {};
  }
  return out;
}

}  // namespace qg::companion
