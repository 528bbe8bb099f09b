// The enhanced-metafile player: records built here from the format's published layouts, played
// into a bitmap and read back pixel by pixel; and hostile records that must stop the play.
#include <cstring>
#include <vector>

#include "platform/win/tests/gdi_test_support.h"

namespace {

// A builder of EMF records: each record is its type, its size and 32-bit fields.
class Emf {
 public:
  // A header whose frame is w x h hundredths of a millimetre on a reference device of 96 dpi
  // (so 1 mm = 96 / 25.4 pixels), with room for `handles` objects.
  Emf(LONG frameW, LONG frameH, WORD handles = 4) {
    std::vector<DWORD> f(20, 0);
    // rclBounds (device), rclFrame (0.01 mm).
    f[4] = 0, f[5] = 0, f[6] = DWORD(frameW), f[7] = DWORD(frameH);
    f[8] = 0x464D4520;
    f[9] = 0x10000;
    f[12] = handles;
    f[16] = 960, f[17] = 960;  // szlDevice: pixels
    f[18] = 254, f[19] = 254;  // szlMillimeters
    Add(1, f);
  }
  Emf& Add(DWORD type, const std::vector<DWORD>& fields) {
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + 8 + fields.size() * 4);
    Put(at, type);
    Put(at + 4, DWORD(8 + fields.size() * 4));
    for (std::size_t i = 0; i < fields.size(); ++i) Put(at + 8 + 4 * i, fields[i]);
    return *this;
  }
  std::vector<BYTE> Finish() {
    Add(14, {0, 0x10, 0x14});
    // nBytes and nRecords of the header.
    Put(48, DWORD(m_bytes.size()));
    return m_bytes;
  }
  std::vector<BYTE>& bytes() { return m_bytes; }

 private:
  void Put(std::size_t at, DWORD v) { std::memcpy(&m_bytes[at], &v, 4); }
  std::vector<BYTE> m_bytes;
};

constexpr DWORD kSelect = 37, kCreateBrush = 39, kCreatePen = 38, kRectangle = 43, kPolygon16 = 86,
                kSetMapMode = 17, kSetWindowExt = 9, kSetViewportExt = 11, kWorldTransform = 35, kStretchDib = 81,
                kBeginPath = 59, kEndPath = 60, kFillPath = 62, kMoveTo = 27, kLineTo = 54, kNullPen = 0x80000008;

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// A red brush at slot 1 and the null pen, selected.
void RedBrush(Emf& e) {
  e.Add(kCreateBrush, {1, BS_SOLID, RGB(255, 0, 0), 0});
  e.Add(kSelect, {1});
  e.Add(kSelect, {kNullPen});
}

}  // namespace

TEST(EnhMetafile, HeaderIsReadAndCheckedForItsSignature) {
  Emf e(2540, 1270);
  std::vector<BYTE> bits = e.Finish();
  ENHMETAHEADER h{};
  ASSERT_TRUE(qg_win::ReadEnhMetafileHeader(bits.data(), bits.size(), &h));
  EXPECT_EQ(h.rclFrame.right, 2540);
  EXPECT_EQ(h.szlDevice.cx, 960);
  bits[40] = 'X';  // not " EMF"
  EXPECT_FALSE(qg_win::ReadEnhMetafileHeader(bits.data(), bits.size(), &h));
  EXPECT_FALSE(qg_win::ReadEnhMetafileHeader(bits.data(), 40, &h));
}

TEST(EnhMetafile, TheFrameFillsTheRectangle) {
  // A frame of 10 x 10 mm = 37.8 x 37.8 reference pixels; the left half filled red, in MM_TEXT
  // reference pixels. Played into 100 x 50 pixels, the red half is the left 50 columns.
  Emf e(1000, 1000);
  RedBrush(e);
  e.Add(kRectangle, {0, 0, 19, 38});  // 19 of 37.8 pixels: about the left half
  std::vector<BYTE> bits = e.Finish();
  gdi_test::Canvas c(100, 50);
  RECT r{0, 0, 100, 50};
  ASSERT_TRUE(qg_win::PlayEnhMetafileBits(c.dc(), bits.data(), bits.size(), &r));
  EXPECT_EQ(c.At(10, 25), RGB(255, 0, 0));
  EXPECT_EQ(c.At(45, 45), RGB(255, 0, 0));
  EXPECT_EQ(c.At(55, 25), RGB(255, 255, 255));
  EXPECT_EQ(c.At(90, 10), RGB(255, 255, 255));
}

TEST(EnhMetafile, MappingModeWorldTransformAndPaths) {
  struct Case {
    const char* what;
    std::vector<std::vector<DWORD>> records;  // type first
    LONG redX, redY, whiteX, whiteY;          // pixels of a 100 x 100 picture
  };
  // A frame of 10 x 10 mm; the anisotropic window of 1000 x 1000 units fills it.
  const std::vector<std::vector<DWORD>> page = {
      {kSetMapMode, MM_ANISOTROPIC}, {kSetWindowExt, 1000, 1000}, {kSetViewportExt, 38, 38}};
  std::vector<Case> cases = {
      {"a polygon in the bottom-right quarter", {{kPolygon16, 0, 0, 0, 0, 3, (600 & 0xFFFF) | (600u << 16),
                                                  (1000 & 0xFFFF) | (600u << 16), (1000 & 0xFFFF) | (1000u << 16)}},
       95, 70, 20, 20},
      {"the world transform moves a rectangle by half the picture",
       {{kWorldTransform, FloatBits(1), 0, 0, FloatBits(1), FloatBits(500), FloatBits(0)}, {kRectangle, 0, 0, 400, 1000}},
       70, 50, 20, 50},
      {"a path filled",
       {{kBeginPath}, {kMoveTo, 0, 0}, {kLineTo, 1000, 0}, {kLineTo, 1000, 300}, {kLineTo, 0, 300}, {kEndPath},
        {kFillPath, 0, 0, 0, 0}},
       50, 10, 50, 80},
  };
  for (const Case& k : cases) {
    Emf e(1000, 1000);
    RedBrush(e);
    for (const auto& r : page) e.Add(r[0], std::vector<DWORD>(r.begin() + 1, r.end()));
    for (const auto& r : k.records) e.Add(r[0], std::vector<DWORD>(r.begin() + 1, r.end()));
    std::vector<BYTE> bits = e.Finish();
    gdi_test::Canvas c(100, 100);
    RECT rect{0, 0, 100, 100};
    EXPECT_TRUE(qg_win::PlayEnhMetafileBits(c.dc(), bits.data(), bits.size(), &rect)) << k.what;
    EXPECT_EQ(c.At(k.redX, k.redY), RGB(255, 0, 0)) << k.what;
    EXPECT_EQ(c.At(k.whiteX, k.whiteY), RGB(255, 255, 255)) << k.what;
  }
}

TEST(EnhMetafile, StretchDibitsDrawsTheBitmap) {
  // A 2 x 1 bitmap of 24 bits (blue, green), bottom-up, stretched over the whole picture.
  Emf e(1000, 1000);
  std::vector<DWORD> f(18, 0);
  // rclBounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi, offBits, cbBits, usage,
  // rop, cxDest, cyDest.
  f[4] = 0, f[5] = 0, f[6] = 0, f[7] = 0, f[8] = 2, f[9] = 1;
  f[10] = 80, f[11] = 40, f[12] = 120, f[13] = 8, f[14] = 0, f[15] = 0x00CC0020, f[16] = 38, f[17] = 38;
  std::vector<DWORD> info = {40, 2, 1, 1 | (24u << 16), 0, 0, 0, 0, 0, 0};
  f.insert(f.end(), info.begin(), info.end());
  f.push_back(0x000000FF);  // blue: B G R = FF 00 00, then green's B = 00
  f.push_back(0x000000FF);  // green's G R = FF 00, then the row's two bytes of padding
  e.Add(kStretchDib, f);
  std::vector<BYTE> bits = e.Finish();
  gdi_test::Canvas c(100, 100);
  RECT rect{0, 0, 100, 100};
  ASSERT_TRUE(qg_win::PlayEnhMetafileBits(c.dc(), bits.data(), bits.size(), &rect));
  EXPECT_EQ(c.At(10, 50), RGB(0, 0, 255));
  EXPECT_EQ(c.At(90, 50), RGB(0, 255, 0));
}

TEST(EnhMetafile, HostileRecordsStopThePlayWithoutReadingPastThem) {
  struct Case {
    const char* what;
    std::vector<DWORD> record;  // type first
    bool stops;                 // the play stops there (else the record is skipped)
  };
  const std::vector<Case> cases = {
      {"a polygon claiming a billion points", {kPolygon16, 0, 0, 0, 0, 1000000000}, true},
      {"a poly-polygon whose counts run past the record", {91, 0, 0, 0, 0, 2, 4, 3, 3}, true},
      {"a bitmap of 100000 x 100000 pixels",
       {kStretchDib, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 80, 40, 120, 8, 0, 0xCC0020, 38, 38, 40, 100000, 100000,
        1 | (24u << 16), 0, 0, 0, 0, 0, 0, 0, 0},
       false},
      {"text whose string lies past the record", {84, 0, 0, 0, 0, 1, 0, 0, 0, 0, 500, 4000, 0, 0, 0, 0, 0, 0}, true},
      {"an object index far beyond the table", {kCreatePen, 70000, PS_SOLID, 1, 0, 0}, false},
  };
  for (const Case& k : cases) {
    Emf e(1000, 1000);
    RedBrush(e);
    e.Add(k.record[0], std::vector<DWORD>(k.record.begin() + 1, k.record.end()));
    e.Add(kRectangle, {0, 0, 38, 38});
    std::vector<BYTE> bits = e.Finish();
    gdi_test::Canvas c(40, 40);
    RECT rect{0, 0, 40, 40};
    EXPECT_EQ(qg_win::PlayEnhMetafileBits(c.dc(), bits.data(), bits.size(), &rect), k.stops ? FALSE : TRUE) << k.what;
    // The rectangle after the record is drawn only when the play went on.
    EXPECT_EQ(c.At(20, 20), k.stops ? RGB(255, 255, 255) : RGB(255, 0, 0)) << k.what;
  }
  // A record whose size runs past the end, or is not a multiple of 4: the play stops there,
  // what came before it stays drawn.
  Emf e(1000, 1000);
  RedBrush(e);
  e.Add(kRectangle, {0, 0, 19, 38});
  std::vector<BYTE> bits = e.Finish();
  const std::size_t eof = bits.size() - 20;
  bits[eof + 4] = 0xF0;  // EMR_EOF's size: 240 bytes, past the end
  gdi_test::Canvas c(100, 100);
  RECT rect{0, 0, 100, 100};
  EXPECT_FALSE(qg_win::PlayEnhMetafileBits(c.dc(), bits.data(), bits.size(), &rect));
  EXPECT_EQ(c.At(10, 50), RGB(255, 0, 0));
  bits[eof + 4] = 21;
  EXPECT_FALSE(qg_win::PlayEnhMetafileBits(c.dc(), bits.data(), bits.size(), &rect));
}

TEST(EnhMetafile, HatchedBrushesDrawTheirLines) {
  // A horizontal hatch in red over a transparent background: red lines, white between them.
  for (int mode : {TRANSPARENT, OPAQUE}) {
    Emf e(1000, 1000);
    e.Add(18, {DWORD(mode)});                             // EMR_SETBKMODE
    e.Add(25, {RGB(0, 255, 0)});                          // EMR_SETBKCOLOR
    e.Add(kCreateBrush, {1, BS_HATCHED, RGB(255, 0, 0), HS_HORIZONTAL});
    e.Add(kSelect, {1});
    e.Add(kSelect, {kNullPen});
    e.Add(kRectangle, {0, 0, 38, 38});
    std::vector<BYTE> bits = e.Finish();
    gdi_test::Canvas c(40, 40);
    RECT rect{0, 0, 40, 40};
    ASSERT_TRUE(qg_win::PlayEnhMetafileBits(c.dc(), bits.data(), bits.size(), &rect));
    EXPECT_GT(c.Count(RGB(255, 0, 0), 0, 0, 40, 40), 40) << mode;
    EXPECT_GT(c.Count(mode == OPAQUE ? RGB(0, 255, 0) : RGB(255, 255, 255), 0, 0, 40, 40), 400) << mode;
  }
}
