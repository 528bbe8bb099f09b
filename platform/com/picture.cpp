// OleLoadPicture for Windows bitmap files.
#include "platform/com/picture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace {

// Limits of a bitmap this reader takes: larger sides are refused rather than allocated.
constexpr uint32_t kMaxSide = 32768;
// Cap on the bytes read when the caller gives no positive size: 256 << 20 is 268,435,456. A
// positive lSize is used instead.
constexpr ULONGLONG kMaxBytes = 256ull << 20;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER; later headers are longer
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// Builds the value from little-endian bytes, so neither alignment nor the host's byte order
// matters: 36 00 00 00 in hex gives 54. Widening each byte before the shift keeps a high p[3] out
// of the sign bit of int.
uint32_t U32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }

// Pixels to HIMETRIC at 96 pixels per inch, rounded.
LONG HiMetric(uint32_t pixels) { return static_cast<LONG>((pixels * 2540ull + 48) / 96); }

struct BitmapInfo {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Checks a bitmap file's headers against its bytes; false when they do not describe a bitmap
// that fits.
bool ReadBitmapInfo(const std::vector<BYTE>& b, BitmapInfo* info) {
  if (b.size() < kFileHeaderSize + kInfoHeaderSize || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t offBits = U32(&b[10]);
  const uint32_t headerSize = U32(&b[14]);
  // The sum is taken in 64 bits because a headerSize near 2^32 would wrap in 32 and pass as small.
  if (headerSize < kInfoHeaderSize || kFileHeaderSize + ULONGLONG(headerSize) > b.size()) return false;
  const int32_t width = static_cast<int32_t>(U32(&b[18]));
  const int32_t height = static_cast<int32_t>(U32(&b[22]));  // negative: rows top-down
  const uint16_t planes = U16(&b[26]);
  const uint16_t bits = U16(&b[28]);
  const uint32_t compression = U32(&b[30]);
  // INT32_MIN is refused here because negating it on the next line would overflow.
  if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN) return false;
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
  if (uint32_t(width) > kMaxSide || rows > kMaxSide) return false;
  switch (bits) {
    case 1: case 4: case 8: case 24:
      if (compression != BI_RGB) return false;
      break;
    case 16: case 32:
      if (compression != BI_RGB && compression != BI_BITFIELDS) return false;
      break;
    default: return false;
  }
  // Each row is padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
  // 3 words, so 12 bytes for 9 bytes of pixels.
  const ULONGLONG stride = ((ULONGLONG(width) * bits + 31) / 32) * 4;
  // The pixels may not start inside the headers. At the largest sides and 32 bits, stride * rows
  // is 131072 * 32768 = 2^32, which is why stride is 64 bits wide.
  if (offBits < kFileHeaderSize + headerSize || offBits + stride * rows > b.size()) return false;
  info->width = uint32_t(width);
  info->height = rows;
  return true;
}

// Keeps only the two converted sizes; the pixels are checked but not stored. IPictureDisp comes
// first in the list, so it is the base through which the object's IUnknown is reached.
class Picture final : public ComObject<Picture, IPictureDisp, IPicture> {
 public:
  // For example, 32 pixels become (32 * 2540 + 48) / 96 = 847.
  explicit Picture(const BitmapInfo& info) : m_width(HiMetric(info.width)), m_height(HiMetric(info.height)) {}

  HRESULT get_Type(SHORT* type) override {
    if (!type) return E_POINTER;
    *type = PICTYPE_BITMAP;
    return S_OK;
  }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
    if (!width) return E_POINTER;
    *width = m_width;
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
    if (!height) return E_POINTER;
    *height = m_height;
    return S_OK;
  }

  HRESULT GetTypeInfoCount(UINT* pctinfo) override { return Dispatch().GetTypeInfoCount(pctinfo); }
  HRESULT GetTypeInfo(UINT i, LCID lcid, ITypeInfo** ppTInfo) override { return Dispatch().GetTypeInfo(i, lcid, ppTInfo); }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT cNames, LCID lcid, DISPID* ids) override {
    return Dispatch().GetIDsOfNames(riid, names, cNames, lcid, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    return Dispatch().Invoke(this, id, riid, lcid, flags, params, result, excepInfo, argErr);
  }

 private:
  // The table is built on the first call and shared by all pictures, so its handlers capture
  // nothing and get their picture as an argument, which is why Invoke passes this.
  static const Dispatcher& Dispatch() {
    static const Dispatcher d(u"Picture", {
        {u"Type", DISPID_PICT_TYPE, DispatchKind::PropertyGet,
         DispatchOn<Picture>([](Picture&, const DispatchArgs&, VARIANT* r) {
           r->vt = VT_I2;
           r->iVal = PICTYPE_BITMAP;
           return S_OK;
         })},
        {u"Width", DISPID_PICT_WIDTH, DispatchKind::PropertyGet,
         DispatchOn<Picture>([](Picture& p, const DispatchArgs&, VARIANT* r) {
           // A side of 32768 pixels is 866987 HIMETRIC, too large for VT_I2.
           r->vt = VT_I4;
           r->lVal = p.m_width;
           return S_OK;
         })},
        {u"Height", DISPID_PICT_HEIGHT, DispatchKind::PropertyGet,
         DispatchOn<Picture>([](Picture& p, const DispatchArgs&, VARIANT* r) {
           r->vt = VT_I4;
           r->lVal = p.m_height;
           return S_OK;
         })},
    });
    return d;
  }

  LONG m_width;
  LONG m_height;
};

}  // namespace

HRESULT OleLoadPicture(IStream* lpstream, LONG lSize, BOOL /*fRunmode*/, REFIID riid, void** ppvObj) {
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  if (!lpstream) return E_POINTER;
  try {
    std::vector<BYTE> bytes;
    ULONGLONG limit = lSize > 0 ? ULONGLONG(lSize) : kMaxBytes;
    BYTE chunk[4096];
    while (bytes.size() < limit) {
      ULONG got = 0;
      // Never asks for more than the limit leaves: an lSize of 5000 is read as 4096 and then 904
      // bytes, so the stream is not moved past the picture.
      const ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, limit - bytes.size()));
      // A short read does not end the loop, only a failure or an empty read does. Either way the
      // bytes gathered so far go to the header check, which decides the result.
      if (FAILED(lpstream->Read(chunk, want, &got)) || got == 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    BitmapInfo info;
    if (!ReadBitmapInfo(bytes, &info)) return CTL_E_INVALIDPICTURE;
    CComPtr<Picture> picture = MakeCom<Picture>(info);
    // QueryInterface takes the caller's reference and the local pointer then drops its own, so a
    // refused riid destroys the picture here.
    return picture->QueryInterface(riid, ppvObj);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
