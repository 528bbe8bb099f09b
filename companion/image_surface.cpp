#include "companion/image_surface.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace qg::companion {

namespace {

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Limits for untrusted files: 16,384 pixels a side.
constexpr std::int64_t kMaxSide = 16384;

cairo_surface_t* LoadBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return nullptr;
  const std::uint32_t offset = U32(b, 10), headerSize = U32(b, 14);
  if (headerSize < 40) return nullptr;
  const std::int32_t width = static_cast<std::int32_t>(U32(b, 18));
  const std::int32_t rawHeight = static_cast<std::int32_t>(U32(b, 22));
  const std::uint16_t bits = U16(b, 28);
  const std::uint32_t compression = U32(b, 30);
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32))) return nullptr;
  const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t(3);
  if (offset > b.size() || b.size() - offset < stride * static_cast<std::size_t>(height)) return nullptr;

  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, static_cast<int>(height));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  unsigned char* dst = cairo_image_surface_get_data(s);
  const int dstStride = cairo_image_surface_get_stride(s);
  for (std::int64_t y = 0; y < height; ++y) {
    const unsigned char* row = &b[offset + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y)];
    auto* out = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
    for (std::int32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + static_cast<std::size_t>(x) * (bits / 8);
      out[x] = 0xFF000000u | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// A JPEG, GIF or any other format gdk-pixbuf knows, its size checked before it is decoded.
cairo_surface_t* LoadWithPixbuf(const std::string& path) {
  int width = 0, height = 0;
  if (!gdk_pixbuf_get_file_info(path.c_str(), &width, &height)) return nullptr;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  GError* err = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), &err);
  if (err) g_error_free(err);
  if (!pb) return nullptr;
  // JPEG files may ask to be shown turned (their orientation tag): as viewers show them.
  GdkPixbuf* turned = gdk_pixbuf_apply_embedded_orientation(pb);
  g_object_unref(pb);
  if (!turned) return nullptr;
  const int w = gdk_pixbuf_get_width(turned), h = gdk_pixbuf_get_height(turned);
  const int channels = gdk_pixbuf_get_n_channels(turned), stride = gdk_pixbuf_get_rowstride(turned);
  const bool alpha = gdk_pixbuf_get_has_alpha(turned);
  cairo_surface_t* s = nullptr;
  if (gdk_pixbuf_get_bits_per_sample(turned) == 8 && channels >= (alpha ? 4 : 3))
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    if (s) cairo_surface_destroy(s);
    g_object_unref(turned);
    return nullptr;
  }
  // Straight RGB(A) bytes to Cairo's premultiplied native-endian ARGB words.
  cairo_surface_flush(s);
  unsigned char* dst = cairo_image_surface_get_data(s);
  const int dstStride = cairo_image_surface_get_stride(s);
  const guchar* px = gdk_pixbuf_read_pixels(turned);
  for (int y = 0; y < h; ++y) {
    const guchar* row = px + std::size_t(stride) * std::size_t(y);
    auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * std::size_t(dstStride));
    for (int x = 0; x < w; ++x) {
      const guchar* p = row + std::size_t(channels) * std::size_t(x);
      const std::uint32_t a = alpha ? p[3] : 255;
      out[x] = a << 24 | (p[0] * a / 255) << 16 | (p[1] * a / 255) << 8 | (p[2] * a / 255);
    }
  }
  cairo_surface_mark_dirty(s);
  g_object_unref(turned);
  return s;
}

}  // namespace

cairo_surface_t* LoadImageSurface(const std::string& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) return png;
  cairo_surface_destroy(png);
  if (cairo_surface_t* bmp = LoadBmp(path)) return bmp;
  return LoadWithPixbuf(path);
}

}  // namespace qg::companion
