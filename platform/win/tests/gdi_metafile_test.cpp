// PlayMetaFile over metafile records, well-formed and broken.
#include <gtest/gtest.h>

#include <random>

#include "platform/win/gdi.h"
#include "platform/win/tests/gdi_test_support.h"

using gdi_test::Canvas;
using gdi_test::WmfBuilder;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);

BOOL Play(const Canvas& c, const std::vector<BYTE>& bits) {
  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data());
  if (!mf) return qg_win::PlayMetafileBits(c.dc(), bits.data(), bits.size());
  BOOL ok = PlayMetaFile(c.dc(), mf);
  DeleteMetaFile(mf);
  return ok;
}

// The frame of a chart picture: anisotropic mapping of a 1000 x 500 window onto the bitmap.
Canvas* Anisotropic(Canvas* c, int w, int h) {
  SetMapMode(c->dc(), MM_ANISOTROPIC);
  SetViewportExtEx(c->dc(), w, h, nullptr);
  return c;
}

TEST(GdiMetafile, WindowRecordsMapTheDrawingOntoTheViewport) {
  Canvas c(400, 200);
  Anisotropic(&c, 400, 200);
  WmfBuilder b;
  b.Window(0, 0, 1000, 500).Brush(kRed).Select(0).Pen(kRed).Select(1);
  b.Rect(500, 250, 1000, 500);
  ASSERT_TRUE(Play(c, b.Build()));
  EXPECT_EQ(c.At(300, 150), kRed);
  EXPECT_EQ(c.At(100, 50), kWhite);
  EXPECT_NEAR(c.Count(kRed, 0, 0, 400, 200), 200 * 100, 800);
}

TEST(GdiMetafile, PlayRestoresTheContextAndFreesItsObjects) {
  Canvas c(50, 50);
  HGDIOBJ before = SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  WmfBuilder b;
  b.Brush(kRed).Select(0).Record(0x0103, {MM_ANISOTROPIC}).Window(0, 0, 10, 10);
  ASSERT_TRUE(Play(c, b.Build()));
  EXPECT_EQ(GetMapMode(c.dc()), MM_TEXT);
  EXPECT_EQ(SelectObject(c.dc(), before), GetStockObject(WHITE_BRUSH));
}

TEST(GdiMetafile, ObjectTableReusesTheLowestFreeSlot) {
  Canvas c(30, 10);
  WmfBuilder b;
  b.Brush(kRed).Brush(kGreen).Delete(0).Brush(kRed);  // the new red brush takes slot 0
  b.Select(1).Rect(0, 0, 10, 10).Select(0).Rect(10, 0, 20, 10);
  b.Select(7).Rect(20, 0, 30, 10);  // no object 7: the red brush stays selected
  ASSERT_TRUE(Play(c, b.Build()));
  EXPECT_EQ(c.At(5, 5), kGreen);
  EXPECT_EQ(c.At(15, 5), kRed);
  EXPECT_EQ(c.At(25, 5), kRed);
}

TEST(GdiMetafile, PolygonPolylineEllipseAndText) {
  Canvas c(200, 100);
  WmfBuilder b;
  b.Brush(kGreen).Select(0).Pen(kGreen).Select(1);
  b.Record(0x0324, {3, 0, 0, 100, 0, 0, 100});  // triangle in the top-left corner
  b.Ellipse(120, 20, 180, 80);
  auto col = WmfBuilder::Color(kRed);
  b.Raw(0x0209, {col[0], col[1]});  // SetTextColor
  b.Record(0x0102, {TRANSPARENT});
  // CreateFontIndirect: height -20, weight 700, face "Arial".
  b.Raw(0x02FB, {static_cast<WORD>(-20), 0, 0, 0, 700, 0, 0, 0, 0, 'A' | ('r' << 8), 'i' | ('a' << 8), 'l', 0});
  b.Select(2);
  b.Raw(0x0521, {4, 'T' | ('E' << 8), 'X' | ('T' << 8), 70, 110});  // TextOut "TEXT" at (110, 70)
  ASSERT_TRUE(Play(c, b.Build()));
  EXPECT_EQ(c.At(10, 10), kGreen);
  EXPECT_EQ(c.At(90, 90), kWhite);
  EXPECT_EQ(c.At(150, 50), kGreen);
  EXPECT_GT(c.Count(kRed, 100, 60, 200, 100), 20);
}

TEST(GdiMetafile, ExtTextOutWithOpaqueRectangle) {
  Canvas c(100, 40);
  auto bk = WmfBuilder::Color(kGreen);
  WmfBuilder b;
  b.Raw(0x0201, {bk[0], bk[1]});
  b.Raw(0x0A32, {5, 5, 2, ETO_OPAQUE, 0, 0, 50, 30, 'O' | ('K' << 8)});
  ASSERT_TRUE(Play(c, b.Build()));
  EXPECT_GT(c.Count(kGreen, 0, 0, 50, 30), 1000);
  EXPECT_EQ(c.Count(kGreen, 50, 0, 100, 40), 0);
}

TEST(GdiMetafile, UnknownRecordsAreSkipped) {
  Canvas c(20, 20);
  WmfBuilder b;
  b.Record(0x0F43, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});  // StretchDIB: not drawn
  b.Record(0x0626, {1, 2});                               // Escape
  b.Record(0x7777, {});
  b.Brush(kRed).Select(0).Rect(0, 0, 20, 20);
  ASSERT_TRUE(Play(c, b.Build()));
  EXPECT_EQ(c.At(10, 10), kRed);
}

TEST(GdiMetafile, PlaceableHeaderIsAccepted) {
  Canvas c(20, 20);
  WmfBuilder b;
  b.Brush(kRed).Select(0).Rect(0, 0, 20, 20);
  std::vector<BYTE> bits = b.Build();
  std::vector<BYTE> placeable = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 20, 0, 20, 0, 0x60, 0, 0, 0, 0, 0, 0, 0};
  placeable.insert(placeable.end(), bits.begin(), bits.end());
  EXPECT_TRUE(qg_win::PlayMetafileBits(c.dc(), placeable.data(), placeable.size()));
  EXPECT_EQ(c.At(10, 10), kRed);
}

// Broken records: the play stops at the fault, what came before stays drawn, nothing is read
// past the data.
struct BrokenCase {
  const char* name;
  std::vector<BYTE> tail;
  friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
};

class GdiMetafileBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(GdiMetafileBroken, StopsAtTheFaultKeepingWhatWasDrawn) {
  Canvas c(20, 20);
  WmfBuilder b;
  b.Brush(kRed).Select(0).Rect(0, 0, 10, 20);
  b.Bytes(GetParam().tail);
  const std::vector<BYTE> bits = b.Build(false);
  EXPECT_FALSE(qg_win::PlayMetafileBits(c.dc(), bits.data(), bits.size()));
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(15, 5), kWhite);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GdiMetafileBroken,
    ::testing::Values(BrokenCase{"ZeroSize", {0, 0, 0, 0, 0x1B, 0x04}},
                      BrokenCase{"SizeBeyondTheEnd", {0xFF, 0xFF, 0, 0, 0x1B, 0x04, 1, 0}},
                      BrokenCase{"ShortRecordHeader", {7, 0, 0}},
                      BrokenCase{"PolygonCountBeyondTheRecord", {5, 0, 0, 0, 0x24, 0x03, 0xFF, 0x7F, 0, 0}},
                      BrokenCase{"TextLengthBeyondTheRecord", {5, 0, 0, 0, 0x21, 0x05, 0xFF, 0x00, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdiMetafile, HeaderIsChecked) {
  Canvas c(4, 4);
  const std::vector<BYTE> notWmf = {3, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(qg_win::PlayMetafileBits(c.dc(), notWmf.data(), notWmf.size()));
  EXPECT_FALSE(qg_win::PlayMetafileBits(c.dc(), notWmf.data(), 10));
  EXPECT_FALSE(qg_win::PlayMetafileBits(c.dc(), nullptr, 0));
}

TEST(GdiMetafile, RandomDamageNeverCrashes) {
  WmfBuilder b;
  b.Window(0, 0, 100, 100).Brush(kRed).Pen(kGreen, 3).Select(0).Select(1);
  b.Record(0x0324, {4, 0, 0, 50, 0, 50, 50, 0, 50});
  b.Record(0x0538, {2, 3, 3, 0, 0, 10, 0, 0, 10, 20, 20, 30, 20, 20, 30});
  b.Raw(0x0A32, {5, 5, 3, ETO_CLIPPED, 0, 0, 50, 30, 'a' | ('b' << 8), 'c', 1, 2, 3});
  b.Record(0x0817, {0, 0, 100, 100, 100, 100, 0, 0});
  const std::vector<BYTE> good = b.Build();
  std::mt19937 rng(12345);
  Canvas c(64, 64);
  Anisotropic(&c, 64, 64);
  for (int round = 0; round < 400; ++round) {
    std::vector<BYTE> bits = good;
    const int hits = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < hits; ++i) bits[18 + rng() % (bits.size() - 18)] = static_cast<BYTE>(rng());
    if (round % 7 == 0) bits.resize(18 + rng() % (bits.size() - 18));
    qg_win::PlayMetafileBits(c.dc(), bits.data(), bits.size());
  }
  SUCCEED() << "400 damaged metafiles played";
  EXPECT_EQ(GetMapMode(c.dc()), MM_ANISOTROPIC);
}

}  // namespace

TEST(GdiMetafile, BitmapRecordsDrawTheirPixels) {
  // A 2 x 1 DIB of 24 bits (blue, red), bottom-up: BITMAPINFOHEADER, then one row of 8 bytes.
  std::vector<WORD> dib = {40, 0, 2, 0, 1, 0, 1, 24, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  dib.insert(dib.end(), {0x00FF, 0x0000, 0xFF00, 0x0000});  // B G R | B G R | padding
  struct Case {
    const char* what;
    WORD function;
    std::vector<WORD> head;  // the words before the DIB
  };
  const std::vector<Case> cases = {
      // rop, usage, srcH, srcW, ySrc, xSrc, dstH, dstW, yDst, xDst
      {"STRETCHDIB", 0x0F43, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 100, 200, 0, 0}},
      // rop, srcH, srcW, ySrc, xSrc, dstH, dstW, yDst, xDst
      {"DIBSTRETCHBLT", 0x0B41, {0x0020, 0x00CC, 1, 2, 0, 0, 100, 200, 0, 0}},
      // rop, ySrc, xSrc, height, width, yDst, xDst (the window is the bitmap's own size here)
      {"DIBBITBLT", 0x0940, {0x0020, 0x00CC, 0, 0, 1, 2, 0, 0}},
  };
  for (const Case& k : cases) {
    std::vector<WORD> words = k.head;
    words.insert(words.end(), dib.begin(), dib.end());
    gdi_test::WmfBuilder b;
    if (k.function == 0x0940) b.Window(0, 0, 2, 1);
    else b.Window(0, 0, 200, 100);
    b.Raw(k.function, words);
    const std::vector<BYTE> wmf = b.Build();
    gdi_test::Canvas c(100, 50);
    SetMapMode(c.dc(), MM_ANISOTROPIC);
    SetViewportExtEx(c.dc(), 100, 50, nullptr);
    ASSERT_TRUE(qg_win::PlayMetafileBits(c.dc(), wmf.data(), wmf.size())) << k.what;
    EXPECT_EQ(c.At(20, 25), RGB(0, 0, 255)) << k.what;
    EXPECT_EQ(c.At(80, 25), RGB(255, 0, 0)) << k.what;
    // The same record claiming more rows than it holds draws nothing.
    std::vector<WORD> lying = words;
    lying[k.head.size() + 4] = 500;  // biHeight
    gdi_test::WmfBuilder bad;
    bad.Window(0, 0, 200, 100).Raw(k.function, lying);
    const std::vector<BYTE> badWmf = bad.Build();
    gdi_test::Canvas d(100, 50);
    qg_win::PlayMetafileBits(d.dc(), badWmf.data(), badWmf.size());
    EXPECT_EQ(d.CountNot(RGB(255, 255, 255)), 0) << k.what;
  }
}
