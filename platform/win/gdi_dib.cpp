// Device-independent bitmaps decoded for the metafile players and StretchDIBits.
#include <cstdint>

#include "platform/win/gdi_internal.h"

namespace qg_win::detail {

namespace {
// Upper limit on the pixel count, equal to 8192 x 8192. It is a double so that the product it is
// compared with cannot overflow.
constexpr double kMaxBitmapPixels = 64.0 * 1024 * 1024;
}  // namespace

// Validates the header, row data and colour table before creating the surface, then converts each
// pixel to 0x00RRGGBB. The caller owns the returned surface and releases it with
// cairo_surface_destroy; unsupported or truncated input gives null.
cairo_surface_t* DibSurface(const BYTE* bmi, std::size_t cbBmi, const BYTE* bitsData, std::size_t cbBits) {
  if (!bmi || !bitsData || cbBmi < sizeof(BITMAPINFOHEADER)) return nullptr;
  const ByteReader r(bmi, cbBmi);
  const std::size_t offBmi = 0;
  const LONG width = r.L(offBmi + 4), rawHeight = r.L(offBmi + 8);
  const WORD bits = r.W(offBmi + 14);
  const DWORD compression = r.U(offBmi + 16);
  const DWORD headerSize = r.U(offBmi);
  // INT32_MIN is refused because the negation that follows would overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || headerSize < 40 || headerSize > cbBmi) return nullptr;
  const LONG height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (double(width) * height > kMaxBitmapPixels || width > 32767 || height > 32767) return nullptr;
  if (compression != BI_RGB && !(compression == 3 && (bits == 16 || bits == 32))) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 120 bits, so 16 bytes.
  const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
  if (stride * height > cbBits) return nullptr;
  // The colour table follows the header (for 16 and 32 bits with bit fields: three masks).
  const std::size_t tableAt = offBmi + headerSize;
  std::size_t colours = r.U(offBmi + 32);
  // A count of 0 means a full table, for example 16 entries at 4 bits.
  if (bits <= 8 && colours == 0) colours = std::size_t(1) << bits;
  if (bits <= 8 && (colours > 256 || !r.Has(tableAt, colours * 4) || tableAt + colours * 4 > offBmi + cbBmi)) return nullptr;
  DWORD masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  if (compression == 3) {
    // A 40-byte header has its masks directly after it; a longer one holds them inside, at the
    // same offset 40.
    const std::size_t m = headerSize == 40 ? tableAt : offBmi + 40;
    if (!r.Has(m, 12)) return nullptr;
    for (int i = 0; i < 3; ++i) masks[i] = r.U(m + 4 * i);
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  BYTE* dst = cairo_image_surface_get_data(s);
  const int dstStride = cairo_image_surface_get_stride(s);
  auto channel = [](DWORD v, DWORD mask) -> BYTE {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const DWORD m = mask >> shift;
    // Scales the field to 0..255: with mask 0x7C00 the shift is 10 and m is 31, so a field of 16
    // becomes 131.
    return static_cast<BYTE>(((v >> shift) & m) * 255 / m);
  };
  for (LONG y = 0; y < height; ++y) {
    // Output is top-down, so a positive height reads from the last stored row backwards.
    const BYTE* row = bitsData + stride * std::size_t(rawHeight < 0 ? y : height - 1 - y);
    uint32_t* out = reinterpret_cast<uint32_t*>(dst + std::size_t(dstStride) * y);
    for (LONG x = 0; x < width; ++x) {
      BYTE rr = 0, g = 0, b = 0;
      if (bits <= 8) {
        const std::size_t bitAt = std::size_t(x) * bits;
        // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        const unsigned idx = (row[bitAt / 8] >> (8 - bits - bitAt % 8)) & ((1u << bits) - 1);
        // An index beyond a short colour table leaves the pixel black.
        if (idx < colours) {
          const BYTE* q = r.At(tableAt + idx * 4);
          b = q[0], g = q[1], rr = q[2];
        }
      } else if (bits == 24) {
        b = row[3 * x], g = row[3 * x + 1], rr = row[3 * x + 2];
      } else {
        const DWORD v = bits == 16 ? DWORD(row[2 * x] | (row[2 * x + 1] << 8)) : DWORD(row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (DWORD(row[4 * x + 3]) << 24));
        rr = channel(v, masks[0]), g = channel(v, masks[1]), b = channel(v, masks[2]);
      }
      out[x] = (uint32_t(rr) << 16) | (uint32_t(g) << 8) | b;
    }
  }
  // Tells Cairo that the pixels were written directly, pairing with the flush before the writes.
  cairo_surface_mark_dirty(s);
  return s;
}


}  // namespace qg_win::detail
