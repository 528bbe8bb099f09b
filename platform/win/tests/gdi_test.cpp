// Device contexts, DIB sections, mapping modes, drawing primitives and the BMP file helper.
#include "platform/win/gdi.h"

#include <gtest/gtest.h>

#include "platform/win/tests/gdi_test_support.h"

using gdi_test::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST(GdiContext, OnlyTheDisplayIsAnInformationContext) {
  HDC ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 32);
  EXPECT_TRUE(DeleteDC(ic));
  EXPECT_FALSE(DeleteDC(ic));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreateICW(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(HDC(CreateICW(nullptr, u"display", nullptr, nullptr)), nullptr);
}

TEST(GdiContext, UnknownHandlesFailWithoutTouchingMemory) {
  HDC bogus = reinterpret_cast<HDC>(0x1234);
  EXPECT_EQ(SetMapMode(bogus, MM_TEXT), 0);
  EXPECT_FALSE(Rectangle(bogus, 0, 0, 1, 1));
  EXPECT_EQ(SelectObject(bogus, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x5678)));
  EXPECT_FALSE(PlayMetaFile(bogus, nullptr));
}

TEST(GdiDib, RejectsFormatsOtherThan32BitRgb) {
  BITMAPINFO bi{};
  bi.bmiHeader = qg_win::MakeBitmapInfoHeader32(10, 10);
  void* bits = reinterpret_cast<void*>(1);
  bi.bmiHeader.biBitCount = 24;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biWidth = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  bi.bmiHeader.biWidth = 20000;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiDib, ABitmapIsSelectedIntoOneContextAndNotDeletedMeanwhile) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = qg_win::MakeBitmapInfoHeader32(4, 4);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(a, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  HGDIOBJ old = SelectObject(a, bmp);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(SelectObject(b, bmp), nullptr);
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_EQ(SelectObject(a, old), bmp);
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteDC(a);
  DeleteDC(b);
}

// Row order: the top of the image is the last memory row of a bottom-up DIB, the first of a
// top-down one; drawing the top-left quadrant must land there in both.
class GdiRowOrder : public ::testing::TestWithParam<bool> {};

TEST_P(GdiRowOrder, TopLeftQuadrantLandsOnTheImagesTopRows) {
  const bool topDown = GetParam();
  Canvas c(8, 4, topDown);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 4, 2};
  FillRect(c.dc(), &r, red);
  DeleteObject(red);
  EXPECT_EQ(c.At(0, 0), kRed);
  EXPECT_EQ(c.At(3, 1), kRed);
  EXPECT_EQ(c.At(4, 0), kWhite);
  EXPECT_EQ(c.At(0, 2), kWhite);
  // Raw memory: the first memory row is the image's top row only for top-down bitmaps.
  const BYTE* first = c.bits();
  EXPECT_EQ(first[1], topDown ? 0 : 255);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, GdiRowOrder, ::testing::Bool());

TEST(GdiMapping, AnisotropicStretchesWindowOntoViewport) {
  Canvas c(400, 200);
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  ASSERT_TRUE(SetWindowExtEx(c.dc(), 1000, 1000, nullptr));
  ASSERT_TRUE(SetViewportExtEx(c.dc(), 400, 200, nullptr));
  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT r{500, 500, 1000, 1000};
  FillRect(c.dc(), &r, blue);
  DeleteObject(blue);
  EXPECT_EQ(c.Count(kBlue, 200, 100, 400, 200), 200 * 100);
  EXPECT_EQ(c.Count(kBlue, 0, 0, 400, 200), 200 * 100);
}

TEST(GdiMapping, WindowOriginShiftsAndIsotropicKeepsUnitsSquare) {
  Canvas c(200, 100);
  SetMapMode(c.dc(), MM_ISOTROPIC);
  SetWindowExtEx(c.dc(), 100, 100, nullptr);
  SetViewportExtEx(c.dc(), 200, 100, nullptr);  // x would be 2, y 1: both become 1
  SetWindowOrgEx(c.dc(), 50, 0, nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{50, 0, 60, 10};
  FillRect(c.dc(), &r, red);
  DeleteObject(red);
  EXPECT_EQ(c.Count(kRed, 0, 0, 200, 100), 100);
  EXPECT_EQ(c.At(5, 5), kRed);
}

TEST(GdiMapping, ExtentsAreIgnoredInFixedModes) {
  Canvas c(10, 10);
  SetMapMode(c.dc(), MM_TEXT);
  SIZE old{};
  EXPECT_TRUE(SetWindowExtEx(c.dc(), 1000, 1000, &old));
  EXPECT_EQ(old.cx, 1);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 5, 5};
  FillRect(c.dc(), &r, red);
  DeleteObject(red);
  EXPECT_EQ(c.Count(kRed, 0, 0, 10, 10), 25);
}

TEST(GdiDraw, RectangleFillsWithTheBrushAndOutlinesWithThePen) {
  Canvas c(40, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  HPEN blue = CreatePen(PS_SOLID, 2, kBlue);
  HGDIOBJ oldBrush = SelectObject(c.dc(), red);
  HGDIOBJ oldPen = SelectObject(c.dc(), blue);
  ASSERT_TRUE(Rectangle(c.dc(), 10, 10, 30, 30));
  EXPECT_EQ(c.At(20, 20), kRed);
  EXPECT_EQ(c.At(10, 20), kBlue);
  EXPECT_EQ(c.At(5, 5), kWhite);
  EXPECT_FALSE(DeleteObject(red));  // still selected
  SelectObject(c.dc(), oldBrush);
  SelectObject(c.dc(), oldPen);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(blue));
}

TEST(GdiDraw, NullBrushAndNullPenDrawNothing) {
  Canvas c(20, 20);
  SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  Rectangle(c.dc(), 2, 2, 18, 18);
  Ellipse(c.dc(), 2, 2, 18, 18);
  EXPECT_EQ(c.CountNot(kWhite), 0);
}

TEST(GdiDraw, EllipseAndPieCoverTheirArea) {
  Canvas c(100, 100);
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(c.dc(), red);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  Ellipse(c.dc(), 0, 0, 100, 100);
  EXPECT_EQ(c.At(50, 50), kRed);
  EXPECT_EQ(c.At(2, 2), kWhite);  // outside the circle, inside its box
  // pi r^2 = 7854 pixels, give or take the anti-aliased rim.
  EXPECT_NEAR(c.CountNot(kWhite), 7854, 200);

  Canvas p(100, 100);
  SelectObject(p.dc(), red);
  SelectObject(p.dc(), GetStockObject(NULL_PEN));
  // From the right (0 degrees) counter-clockwise to the top (90 degrees): the top-right quarter.
  Pie(p.dc(), 0, 0, 100, 100, 100, 50, 50, 0);
  EXPECT_EQ(p.At(75, 25), kRed);
  EXPECT_EQ(p.At(25, 25), kWhite);
  EXPECT_EQ(p.At(75, 75), kWhite);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  SelectObject(p.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(GdiDraw, PolygonFillModes) {
  // A pentagram: the centre is outside under ALTERNATE, inside under WINDING.
  const POINT star[5] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(100, 100);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc(), red);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SetPolyFillMode(c.dc(), mode);
    ASSERT_TRUE(Polygon(c.dc(), star, 5));
    EXPECT_EQ(c.At(50, 50) == kRed, mode == WINDING) << mode;
    EXPECT_EQ(c.At(50, 10), kRed);
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
  }
}

TEST(GdiDraw, TextLeavesInkInTheTextColourNearItsPosition) {
  Canvas c(200, 60);
  LOGFONTW lf{};
  lf.lfHeight = -24;
  lf.lfWeight = FW_BOLD;
  std::u16string face = u"Liberation Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(c.dc(), font);
  SetTextColor(c.dc(), kBlue);
  SetBkMode(c.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutW(c.dc(), 10, 10, u"HELLO", 5));
  EXPECT_GT(c.Count(kBlue, 10, 10, 120, 40), 50);
  EXPECT_EQ(c.Count(kBlue, 130, 0, 200, 60), 0);
  EXPECT_EQ(c.Count(kBlue, 0, 40, 200, 60), 0);
  SelectObject(c.dc(), old);
  DeleteObject(font);
}

TEST(GdiDraw, SaveAndRestoreBringBackMappingAndObjects) {
  Canvas c(10, 10);
  HBRUSH red = CreateSolidBrush(kRed);
  const int level = SaveDC(c.dc());
  EXPECT_EQ(level, 1);
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(c.dc(), 1, 1, nullptr);
  SetViewportExtEx(c.dc(), 10, 10, nullptr);
  HGDIOBJ old = SelectObject(c.dc(), red);
  EXPECT_TRUE(RestoreDC(c.dc(), -1));
  EXPECT_EQ(GetMapMode(c.dc()), MM_TEXT);
  EXPECT_EQ(SelectObject(c.dc(), old), old);  // the brush in place again is the original one
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_FALSE(RestoreDC(c.dc(), -1));
}

TEST(GdiDraw, ClipRectangleLimitsDrawing) {
  Canvas c(20, 20);
  IntersectClipRect(c.dc(), 0, 0, 10, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 20, 20};
  FillRect(c.dc(), &r, red);
  DeleteObject(red);
  EXPECT_EQ(c.Count(kRed, 0, 0, 20, 20), 200);
}

TEST(GdiBitmapFile, HeadersAndSizeOfA32BitFile) {
  std::vector<BYTE> pixels(400 * 200 * 4, 0xFF);
  const std::vector<BYTE> file = qg_win::MakeBitmapFile32(400, 200, pixels.data(), pixels.size());
  ASSERT_EQ(file.size(), 320054u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  auto u32 = [&](std::size_t i) { return file[i] | (file[i + 1] << 8) | (file[i + 2] << 16) | (file[i + 3] << 24); };
  auto u16 = [&](std::size_t i) { return file[i] | (file[i + 1] << 8); };
  EXPECT_EQ(u32(2), 320054);
  EXPECT_EQ(u32(6), 0);
  EXPECT_EQ(u32(10), 54);
  EXPECT_EQ(u32(14), 40);
  EXPECT_EQ(u32(18), 400);
  EXPECT_EQ(u32(22), 200);
  EXPECT_EQ(u16(26), 1);
  EXPECT_EQ(u16(28), 32);
  for (std::size_t i = 30; i < 54; i += 4) EXPECT_EQ(u32(i), 0) << i;
  EXPECT_TRUE(qg_win::MakeBitmapFile32(400, 200, pixels.data(), pixels.size() - 1).empty());
  EXPECT_TRUE(qg_win::MakeBitmapFile32(0, 200, pixels.data(), pixels.size()).empty());
}

}  // namespace
