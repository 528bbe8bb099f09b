/*
 * Decodes the pictures of a workbook into premultiplied ARGB rasters, reshapes them and encodes
 * them as PNG. PictureClipboardImages passes a file through unchanged where it can and otherwise
 * goes through ShownPicture, which decodes with DecodePicture, then crops, then flips.
 * DecodePicture checks the declared size of raster formats before gdk-pixbuf decodes them, while
 * librsvg and GDI draw SVGs and metafiles at a requested pixel size. Decoding failures come back
 * as an empty optional with a sentence in *error; the Cairo helpers report theirs as an empty
 * raster or empty bytes.
 */
#include "host/picture/picture_image.h"
// Before glib: it defines TRUE and FALSE as macros, which would rename the Windows stand-in's
// BOOL constants of the same names.
#include "platform/win/gdi.h"

// Before glib's headers: they define TRUE and FALSE as macros unless these are defined already.
#include "platform/win/gdi.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qg::picture {

namespace {

// These readers check no bounds, so callers test the length first. They work byte by byte, so the
// offset needs no alignment.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

std::string Upper(const std::string& s) {
  std::string u = s;
  // toupper is undefined for negative values other than EOF, which a plain char above 127 may be,
  // hence the cast.
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The JPEG frame's size from its first SOFn marker.
bool JpegSize(const std::vector<uint8_t>& b, int* w, int* h) {
  // The walk starts behind the two-byte start marker and goes from segment to segment without
  // looking into their contents.
  std::size_t i = 2;
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return false;
    const uint8_t m = b[i + 1];
    // Extra FF bytes may fill the space before a marker, so one is skipped and the next byte
    // tried.
    if (m == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone with no length field; reading one would take the following data
    // for a length.
    if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
      i += 2;
      continue;
    }
    // The length counts its own two bytes, so less than 2 is damage. Together with the marker a
    // segment of length 16 moves i on by 18.
    const std::size_t len = Be16(&b[i + 2]);
    if (len < 2) return false;
    // C4, C8 and CC lie within the range of frame markers but do not start a frame.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // Marker, length, precision, height and width take 2 + 2 + 1 + 2 + 2 = 9 bytes.
      if (i + 9 > b.size()) return false;
      *h = Be16(&b[i + 5]);
      *w = Be16(&b[i + 7]);
      return true;
    }
    i += 2 + len;
  }
  return false;
}

// The first image's size from a TIFF's first directory (tags 256 and 257).
bool TiffSize(const std::vector<uint8_t>& b, int* w, int* h) {
  if (b.size() < 8) return false;
  // The first two bytes give the byte order for all later numbers, which u16 and u32 then apply.
  const bool le = b[0] == 'I' && b[1] == 'I';
  if (!le && !(b[0] == 'M' && b[1] == 'M')) return false;
  auto u16 = [&](std::size_t o) { return le ? Le16(&b[o]) : Be16(&b[o]); };
  auto u32 = [&](std::size_t o) { return le ? Le32(&b[o]) : Be32(&b[o]); };
  if (u16(2) != 42) return false;
  const std::size_t ifd = u32(4);
  // The entry count at ifd must be readable; the subtraction cannot wrap, as at least 8 bytes are
  // known to be there.
  if (ifd > b.size() - 2) return false;
  const std::size_t n = u16(ifd);
  long width = -1, height = -1;
  for (std::size_t k = 0; k < n; ++k) {
    // Entries of 12 bytes follow the two-byte count, so with the directory at 8 the second entry
    // is at 22.
    const std::size_t e = ifd + 2 + 12 * k;
    if (e + 12 > b.size()) return false;
    const uint16_t tag = u16(e), type = u16(e + 2);
    // A value of type 3 fills only the first two bytes of its field. Read as four in a big-endian
    // file, 100 would come out as 6553600.
    const long v = type == 3 ? long(u16(e + 8)) : long(u32(e + 8));
    if (tag == 256) width = v;
    if (tag == 257) height = v;
  }
  // Both tags must have turned up, in whatever order; the outputs are untouched until then.
  if (width < 0 || height < 0) return false;
  *w = int(std::min<long>(width, INT32_MAX));
  *h = int(std::min<long>(height, INT32_MAX));
  return true;
}

// Pixels of a gdk-pixbuf image (straight RGBA or RGB) as premultiplied ARGB.
Raster FromPixbuf(GdkPixbuf* pb) {
  Raster r;
  r.width = gdk_pixbuf_get_width(pb);
  r.height = gdk_pixbuf_get_height(pb);
  const int channels = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  r.pixels.resize(std::size_t(r.width) * r.height);
  for (int y = 0; y < r.height; ++y) {
    // Rows are stepped by the rowstride because gdk-pixbuf may pad them.
    const guchar* row = px + std::size_t(stride) * y;
    for (int x = 0; x < r.width; ++x) {
      const guchar* p = row + std::size_t(channels) * x;
      const uint32_t a = alpha ? p[3] : 255;
      // Each colour is scaled by alpha, as Cairo's ARGB32 expects: 200 at alpha 128 becomes 100.
      const uint32_t red = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
      r.pixels[std::size_t(y) * r.width + x] = (a << 24) | (red << 16) | (g << 8) | b;
    }
  }
  return r;
}

// Relies on DecodePicture having checked that the bytes exist and that the declared size is within
// the limit.
std::optional<Raster> DecodeRaster(const model::Picture& pic, std::string* error) {
  const std::vector<uint8_t>& bytes = *pic.bytes;
  const char* type = pic.format == "jpeg" ? "jpeg" : pic.format.c_str();
  GError* err = nullptr;
  // The loader is made for the named format, so data of another format fails instead of being
  // recognised by its content.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &err);
  if (!loader) {
    if (err) g_error_free(err);
    *error = "the " + Upper(pic.format) + " format cannot be read on this machine";
    return std::nullopt;
  }
  bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &err);
  // A loader has to be closed before it is released, even after a failed write. In that case err
  // may already hold the write's error, and a GError must not be set twice, so close gets null;
  // the final && keeps the failure.
  ok = gdk_pixbuf_loader_close(loader, ok ? &err : nullptr) && ok;
  // The pixbuf belongs to the loader, so its pixels are copied out before the loader is released
  // below.
  GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<Raster> out;
  if (pb) out = FromPixbuf(pb);
  else *error = "the " + Upper(pic.format) + " data cannot be read" + (err && err->message ? std::string(" (") + err->message + ")" : "");
  if (err) g_error_free(err);
  g_object_unref(loader);
  return out;
}

// Owns one Cairo surface and releases it on each way out of a function. It must not be copied,
// since both copies would destroy the same surface.
struct SurfaceRaster {
  cairo_surface_t* surface = nullptr;
  ~SurfaceRaster() {
    if (surface) cairo_surface_destroy(surface);
  }
};

Raster FromSurface(cairo_surface_t* s) {
  // Cairo may hold back drawing, so the surface is flushed before its memory is read.
  cairo_surface_flush(s);
  Raster r;
  r.width = cairo_image_surface_get_width(s);
  r.height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  r.pixels.resize(std::size_t(r.width) * r.height);
  // Copied row by row because the surface's stride is Cairo's choice and need not equal four bytes
  // a pixel.
  for (int y = 0; y < r.height; ++y)
    std::memcpy(&r.pixels[std::size_t(y) * r.width], data + std::size_t(stride) * y, std::size_t(r.width) * 4);
  return r;
}

// Fits a drawn size into kMaxDrawnSide a side, proportions kept.
void Fit(int* w, int* h) {
  *w = std::max(*w, 1);
  *h = std::max(*h, 1);
  // The factor is at most 1, so sizes only shrink: a longer side of twice the limit halves both.
  // The shorter side is kept at one pixel or more.
  const double k = std::min(1.0, double(kMaxDrawnSide) / std::max(*w, *h));
  *w = std::max(1, int(*w * k));
  *h = std::max(1, int(*h * k));
}

std::optional<Raster> DecodeSvg(const model::Picture& pic, int w, int h, std::string* error) {
  GError* err = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(pic.bytes->data(), pic.bytes->size(), &err);
  if (!handle) {
    *error = "the SVG data cannot be read" + (err && err->message ? std::string(" (") + err->message + ")" : "");
    if (err) g_error_free(err);
    return std::nullopt;
  }
  // Drawn over the picture's frame, as Excel stretches it: its own size scaled to the frame.
  gdouble dw = 0, dh = 0;
  // The negated tests also catch NaN. An SVG without a usable size of its own takes the frame's,
  // or 96 where that is not given either.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &dw, &dh) || !(dw > 0) || !(dh > 0) || !std::isfinite(dw * dh))
    dw = w > 0 ? w : 96, dh = h > 0 ? h : 96;
  // Without a frame the SVG's own size is used, capped before the conversion because a double too
  // large for int is undefined there.
  if (w <= 0 || h <= 0) w = int(std::min(dw, 1e6)), h = int(std::min(dh, 1e6));
  Fit(&w, &h);
  SurfaceRaster sr{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)};
  cairo_t* cr = cairo_create(sr.surface);
  // The two axes scale independently: a 100 x 50 SVG in a 200 x 200 frame is scaled by 2 and 4.
  // The viewport therefore stays in the SVG's own units.
  cairo_scale(cr, w / dw, h / dh);
  RsvgRectangle viewport{0, 0, dw, dh};
  const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &err);
  // The context and the handle are released before the result is tested, so the failure path has
  // only the error left to free.
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!ok) {
    *error = "the SVG picture cannot be drawn" + (err && err->message ? std::string(" (") + err->message + ")" : "");
    if (err) g_error_free(err);
    return std::nullopt;
  }
  return FromSurface(sr.surface);
}

// A metafile's own size in pixels at 96 per inch: the EMF frame, the placeable WMF box.
bool MetafileSize(const model::Picture& pic, int* w, int* h) {
  const std::vector<uint8_t>& b = *pic.bytes;
  if (pic.format == "emf") {
    ENHMETAHEADER hdr{};
    // The frame is in hundredths of a millimetre, 2540 to the inch, so a width of 5080 gives 192
    // pixels.
    if (!qg_win::ReadEnhMetafileHeader(b.data(), b.size(), &hdr)) return false;
    *w = int(std::lround(std::fabs(double(hdr.rclFrame.right) - hdr.rclFrame.left) / 2540.0 * 96));
    *h = int(std::lround(std::fabs(double(hdr.rclFrame.bottom) - hdr.rclFrame.top) / 2540.0 * 96));
    return true;
  }
  // A placeable WMF starts with a 22-byte header holding its box as signed 16-bit numbers and its
  // units per inch. A plain WMF has no size here, and the caller falls back to 96 x 96.
  if (b.size() >= 22 && Le32(b.data()) == 0x9AC6CDD7) {
    // Zero units per inch would divide by zero, so 1440 is taken; a box 2880 units wide is then
    // 192 pixels.
    const int inch = Le16(&b[14]) ? Le16(&b[14]) : 1440;
    *w = int(std::lround(std::abs(int16_t(Le16(&b[10])) - int16_t(Le16(&b[6]))) * 96.0 / inch));
    *h = int(std::lround(std::abs(int16_t(Le16(&b[12])) - int16_t(Le16(&b[8]))) * 96.0 / inch));
    return true;
  }
  return false;
}

std::optional<Raster> DecodeMetafile(const model::Picture& pic, int w, int h, std::string* error) {
  const std::vector<uint8_t>& b = *pic.bytes;
  const bool emf = pic.format == "emf";
  ENHMETAHEADER hdr{};
  if (emf ? !qg_win::ReadEnhMetafileHeader(b.data(), b.size(), &hdr) : b.size() < 18) {
    *error = "the " + Upper(pic.format) + " data cannot be read";
    return std::nullopt;
  }
  if (w <= 0 || h <= 0) {
    if (!MetafileSize(pic, &w, &h)) w = 96, h = 96;
  }
  Fit(&w, &h);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  // The negative height makes the bitmap top-down, so its rows come in the order Raster uses.
  bi.bmiHeader = qg_win::MakeBitmapInfoHeader32(w, -h);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc || !bmp) {
    if (dc) DeleteDC(dc);
    *error = "the " + Upper(pic.format) + " picture cannot be drawn";
    return std::nullopt;
  }
  // The former bitmap is kept, because ours has to be selected out of the device context before it
  // can be deleted.
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  // A metafile paints only its own shapes, so the bitmap is made white first; the result is
  // opaque.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (emf) {
    qg_win::PlayEnhMetafileBits(dc, b.data(), b.size(), &all);
  } else {
    // Window and viewport extents count only in a scalable mapping mode, so the mode is set before
    // them.
    SetMapMode(dc, MM_ANISOTROPIC);
    if (b.size() >= 22 && Le32(b.data()) == 0x9AC6CDD7) {
      const int l = int16_t(Le16(&b[6])), t = int16_t(Le16(&b[8])), r = int16_t(Le16(&b[10])), bt = int16_t(Le16(&b[12]));
      SetWindowOrgEx(dc, l, t, nullptr);
      // A box without width or height cannot serve as a window extent, so the extent is then left
      // to the metafile's own records.
      if (r != l && bt != t) SetWindowExtEx(dc, r - l, bt - t, nullptr);
    }
    SetViewportExtEx(dc, w, h, nullptr);
    qg_win::PlayMetafileBits(dc, b.data(), b.size());
  }
  Raster r;
  r.width = w;
  r.height = h;
  r.pixels.resize(std::size_t(w) * h);
  const auto* src = static_cast<const uint32_t*>(bits);
  // GDI does not keep the alpha byte meaningful, so it is forced to 255.
  for (std::size_t i = 0; i < r.pixels.size(); ++i) r.pixels[i] = 0xFF000000u | (src[i] & 0xFFFFFF);
  // The pixel memory belongs to the bitmap, so it goes only after the copy above.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return r;
}

// Cairo calls this repeatedly with pieces of the PNG; closure is the vector that collects them.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Reads the size from the header without decoding pixels. The outputs are written only on success,
// and 32-bit sizes are capped so they cannot turn negative as int.
bool ImageHeaderSize(const std::vector<uint8_t>& b, const std::string& format, int* w, int* h) {
  if (format == "png") {
    if (b.size() < 24 || std::memcmp(b.data(), "\x89PNG", 4) != 0) return false;
    *w = int(std::min<uint32_t>(Be32(&b[16]), INT32_MAX));
    *h = int(std::min<uint32_t>(Be32(&b[20]), INT32_MAX));
    return true;
  }
  if (format == "gif") {
    if (b.size() < 10 || std::memcmp(b.data(), "GIF8", 4) != 0) return false;
    *w = Le16(&b[6]);
    *h = Le16(&b[8]);
    return true;
  }
  if (format == "bmp") {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t header = Le32(&b[14]);
    // The 12-byte header has 16-bit sizes at 18 and 20; the longer ones hold 32-bit sizes at 18
    // and 22.
    if (header == 12) {
      *w = Le16(&b[18]);
      *h = Le16(&b[20]);
    } else {
      // A negative height marks a top-down bitmap, so its magnitude counts. INT32_MIN has no
      // positive counterpart, and abs would overflow on it.
      const int32_t hh = int32_t(Le32(&b[22]));
      *w = int(std::min<uint32_t>(Le32(&b[18]), INT32_MAX));
      *h = hh == INT32_MIN ? INT32_MAX : std::abs(hh);
    }
    return true;
  }
  if (format == "jpeg") return JpegSize(b, w, h);
  if (format == "tiff") return TiffSize(b, w, h);
  return false;
}

// widthPx and heightPx matter only to the drawn formats (svg, emf, wmf), where 0 asks for the
// picture's own size. Raster formats come back in their stored size.
std::optional<Raster> DecodePicture(const model::Picture& pic, int widthPx, int heightPx, std::string* error) {
  std::string scratch;
  // With a local string in place of a null pointer, the helpers can write to *error
  // unconditionally.
  if (!error) error = &scratch;
  if (!pic.bytes || pic.bytes->empty()) {
    *error = "the picture's data is missing from the workbook";
    return std::nullopt;
  }
  const std::string& f = pic.format;
  if (f == "svg") return DecodeSvg(pic, widthPx, heightPx, error);
  if (f == "emf" || f == "wmf") return DecodeMetafile(pic, widthPx, heightPx, error);
  if (f == "png" || f == "jpeg" || f == "gif" || f == "bmp" || f == "tiff") {
    int w = 0, h = 0;
    if (!ImageHeaderSize(*pic.bytes, f, &w, &h) || w <= 0 || h <= 0) {
      *error = "the " + Upper(f) + " data cannot be read";
      return std::nullopt;
    }
    // Judged from the header before decoding, since a small file can declare an enormous image.
    // The product is taken in double because two ints could overflow.
    if (double(w) * h > kMaxPicturePixels) {
      *error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
               std::to_string(int(kMaxPicturePixels / 1e6)) + " million";
      return std::nullopt;
    }
    return DecodeRaster(pic, error);
  }
  *error = "the picture's format is not known";
  return std::nullopt;
}

std::vector<uint8_t> EncodePng(const Raster& r) {
  std::vector<uint8_t> out;
  // Cairo will read width x height pixels from the vector's memory, so a shorter vector is
  // refused; empty bytes mean failure.
  if (r.width <= 0 || r.height <= 0 || r.pixels.size() < std::size_t(r.width) * r.height) return out;
  // The pixels are Cairo's own layout (rows of 4-byte pixels, no padding): encoded in place.
  SurfaceRaster sr{cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(r.pixels.data())), CAIRO_FORMAT_ARGB32, r.width, r.height,
      r.width * 4)};
  if (cairo_surface_status(sr.surface) != CAIRO_STATUS_SUCCESS) return out;
  // A failed write may have delivered some pieces already, so they are dropped.
  if (cairo_surface_write_to_png_stream(sr.surface, AppendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  return out;
}

// Works in place and needs width x height pixels. Rows are reversed for a horizontal flip and
// swapped in pairs for a vertical one: of 5 rows, 0 and 4 and then 1 and 3 trade places while the
// middle one stays. Both together are a half turn.
void FlipRaster(Raster& r, bool horizontal, bool vertical) {
  const std::size_t w = std::size_t(r.width);
  if (horizontal)
    for (int y = 0; y < r.height; ++y) std::reverse(r.pixels.begin() + y * w, r.pixels.begin() + (y + 1) * w);
  if (vertical)
    for (int y = 0; y < r.height / 2; ++y)
      std::swap_ranges(r.pixels.begin() + y * w, r.pixels.begin() + (y + 1) * w, r.pixels.begin() + (r.height - 1 - y) * w);
}

// The source surface borrows the pixels of r without copying them. When Cairo cannot make a
// surface the raster comes back empty, which Painter::Image checks before drawing.
Raster ScaleRaster(const Raster& r, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == r.width && height == r.height) return r;
  Raster out;
  SurfaceRaster src{cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(r.pixels.data())), CAIRO_FORMAT_ARGB32, r.width, r.height,
      r.width * 4)};
  SurfaceRaster dst{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)};
  if (cairo_surface_status(src.surface) != CAIRO_STATUS_SUCCESS || cairo_surface_status(dst.surface) != CAIRO_STATUS_SUCCESS)
    return out;
  cairo_t* cr = cairo_create(dst.surface);
  cairo_scale(cr, double(width) / r.width, double(height) / r.height);
  cairo_set_source_surface(cr, src.surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Past the border the edge pixels are repeated; otherwise the filter would blend in transparency
  // and leave a faded rim.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  return FromSurface(dst.surface);
}

// A source point (x, y) goes to (ax x + ay y + ox, bx x + by y + oy). Whatever the moved raster
// does not cover stays transparent.
Raster TransformRaster(const Raster& r, int width, int height, double ax, double bx, double ay, double by, double ox,
                       double oy) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  SurfaceRaster src{cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(r.pixels.data())), CAIRO_FORMAT_ARGB32, r.width, r.height,
      r.width * 4)};
  SurfaceRaster dst{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)};
  if (cairo_surface_status(src.surface) != CAIRO_STATUS_SUCCESS || cairo_surface_status(dst.surface) != CAIRO_STATUS_SUCCESS)
    return {};
  cairo_t* cr = cairo_create(dst.surface);
  cairo_matrix_t m;
  cairo_matrix_init(&m, ax, bx, ay, by, ox, oy);
  cairo_matrix_t inv = m;
  // The inverse serves only as a test: a singular matrix would put the Cairo context into an error
  // state, so nothing is painted and the result is transparent.
  if (cairo_matrix_invert(&inv) == CAIRO_STATUS_SUCCESS) {
    cairo_set_matrix(cr, &m);
    cairo_set_source_surface(cr, src.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  return FromSurface(dst.surface);
}

namespace {
// A pixel at 96 an inch is 0.75 pt, so 72 pt gives 96. Sizes that are zero, negative or not finite
// give 0, which the decoders take as no size given.
const auto PixelsOf = [](double pt) { return std::isfinite(pt) && pt > 0 ? int(std::min(pt / 0.75, 1e6)) : 0; };
}  // namespace

Raster CropRaster(const Raster& r, const model::PictureCrop& crop) {
  // Crops are fractions of a side, with NaN or infinity taken as none. A negative one adds space
  // instead of cutting.
  auto side = [](double v) { return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0; };
  const double l = side(crop.left), t = side(crop.top), rt = side(crop.right), b = side(crop.bottom);
  // On 200 columns, left 0.25 and right -0.1 give x0 = 50 and x1 = 220: 170 columns, the last 20
  // of them transparent.
  const int x0 = int(std::lround(l * r.width)), y0 = int(std::lround(t * r.height));
  // At least one column and one row remain, even when the crops meet or cross.
  const int x1 = std::max(x0 + 1, int(std::lround((1 - rt) * r.width)));
  const int y1 = std::max(y0 + 1, int(std::lround((1 - b) * r.height)));
  // Padding never takes the picture past the pixel limit: then it stays as it is.
  if (double(x1 - x0) * double(y1 - y0) > kMaxPicturePixels) return r;
  Raster out;
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.pixels.assign(std::size_t(out.width) * out.height, 0);
  // Only the overlap with the source is copied; the padding keeps the zeros it was filled with.
  for (int y = std::max(y0, 0); y < std::min(y1, r.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, r.width); ++x)
      out.pixels[std::size_t(y - y0) * out.width + (x - x0)] = r.pixels[std::size_t(y) * r.width + x];
  return out;
}

std::optional<Raster> ShownPicture(const model::Picture& picture, double widthPt, double heightPt, bool flipH,
                                   bool flipV, std::string* error, const model::PictureCrop& crop) {
  const model::Picture* pic = &picture;
  if (pic->format == "svg" && pic->fallback && pic->fallback->bytes && !pic->fallback->bytes->empty()) pic = pic->fallback.get();
  // A drawn format (SVG, metafile) is drawn at the size of its whole image, then cut.
  const double keepW = std::max(1 - crop.left - crop.right, 0.01), keepH = std::max(1 - crop.top - crop.bottom, 0.01);
  // The size asked for is that of the uncropped picture: 150 pt with a quarter cut on both sides
  // means keepW 0.5, 300 pt and 400 pixels, of which 200 remain after the crop.
  std::optional<Raster> raster = DecodePicture(*pic, PixelsOf(widthPt / keepW), PixelsOf(heightPt / keepH), error);
  // Crop sides refer to the picture as stored, so the cut comes before the flip; the other way
  // round, left and right would change places.
  if (raster && crop.Any()) raster = CropRaster(*raster, crop);
  if (raster) FlipRaster(*raster, flipH, flipV);
  return raster;
}

// Returns the images in the order they are offered: an unchanged JPEG or GIF comes first as its
// own file, followed by a PNG made from it.
std::vector<EncodedImage> PictureClipboardImages(const model::Picture& picture, double widthPt, double heightPt,
                                                 bool flipH, bool flipV, std::string* error,
                                                 const model::PictureCrop& crop) {
  std::vector<EncodedImage> out;
  const model::Picture* pic = &picture;
  // An SVG's fallback image is what Excel made of it.
  if (pic->format == "svg" && pic->fallback && pic->fallback->bytes && !pic->fallback->bytes->empty()) pic = pic->fallback.get();
  const bool flipped = flipH || flipV || crop.Any();  // the file itself no longer shows it
  const bool passThrough = pic->format == "jpeg" || pic->format == "gif";
  if (passThrough && !flipped && pic->bytes && !pic->bytes->empty())
    out.push_back({pic->format == "jpeg" ? u"JFIF" : u"GIF", *pic->bytes});
  // An unchanged PNG is handed over byte for byte without being decoded, so its data is not
  // checked here.
  if (pic->format == "png" && !flipped && pic->bytes && !pic->bytes->empty()) {
    out.push_back({u"PNG", *pic->bytes});
    return out;
  }
  std::optional<Raster> raster = ShownPicture(*pic, widthPt, heightPt, flipH, flipV, error, crop);
  if (!raster) {
    // A JPEG or GIF is offered as its own file even when no PNG can be made of it.
    if (!out.empty() && error) error->clear();
    return out;
  }
  std::vector<uint8_t> png = EncodePng(*raster);
  if (png.empty()) {
    if (error) *error = "the picture cannot be encoded as PNG";
    return {};
  }
  out.push_back({u"PNG", std::move(png)});
  return out;
}

}  // namespace qg::picture
