// Memory streams and OleLoadPicture of bitmap files.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/picture.h"
#include "platform/com/stream.h"

namespace {

void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}

// A bitmap file of width x height pixels at bits per pixel, rows padded to 4 bytes.
std::vector<BYTE> Bitmap(int32_t width, int32_t height, uint16_t bits) {
  const uint32_t stride = ((uint32_t(width < 0 ? 0 : width) * bits + 31) / 32) * 4;
  const uint32_t rows = uint32_t(height < 0 ? -height : height);
  std::vector<BYTE> b(54 + stride * rows);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));
  b[26] = 1;
  b[28] = BYTE(bits);
  return b;
}

HRESULT Load(const std::vector<BYTE>& bytes, REFIID riid, void** out) {
  CComPtr<IStream> stream = AdoptRef(SHCreateMemStream(bytes.data(), UINT(bytes.size())));
  return OleLoadPicture(stream, LONG(bytes.size()), FALSE, riid, out);
}

TEST(MemoryStream, ReadsSeeksAndRefusesWrites) {
  const BYTE data[] = {1, 2, 3, 4, 5};
  CComPtr<IStream> s = AdoptRef(SHCreateMemStream(data, 5));
  ASSERT_TRUE(s);
  BYTE buf[8] = {};
  ULONG got = 99;
  EXPECT_EQ(s->Read(buf, 3, &got), S_OK);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(s->Read(buf, 8, &got), S_FALSE);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(buf[1], 5);
  ULONGLONG pos = 0;
  EXPECT_EQ(s->Seek(-4, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(s->Seek(-2, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Write(data, 1, &got), STG_E_ACCESSDENIED);
  EXPECT_EQ(got, 0u);
  STATSTG st;
  EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.cbSize, 5u);
  EXPECT_EQ(st.type, STGTY_STREAM);
  // A null block gives an empty stream.
  CComPtr<IStream> empty = AdoptRef(SHCreateMemStream(nullptr, 10));
  EXPECT_EQ(empty->Read(buf, 1, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
}

TEST(OleLoadPicture, ABitmapBecomesAPictureSizedInHimetric) {
  struct Case {
    int32_t width, height;
    uint16_t bits;
    LONG himetricWidth, himetricHeight;
  } cases[] = {
      {32, 32, 32, 847, 847},  // the ribbon image
      {3, 2, 24, 79, 53},      // rows of 9 bytes padded to 12
      {96, -48, 8, 2540, 1270},  // top-down rows
      {1, 1, 1, 26, 26},
  };
  for (const Case& c : cases) {
    IPictureDisp* disp = nullptr;
    ASSERT_EQ(Load(Bitmap(c.width, c.height, c.bits), IPictureDisp::iid, reinterpret_cast<void**>(&disp)), S_OK)
        << c.width << "x" << c.height;
    EXPECT_EQ(DispatchGet(disp, u"Width").lVal, c.himetricWidth);
    EXPECT_EQ(DispatchGet(disp, u"height").lVal, c.himetricHeight);
    EXPECT_EQ(DispatchGet(disp, u"Type").iVal, PICTYPE_BITMAP);
    CComPtr<IPicture> picture(disp);
    ASSERT_TRUE(picture);
    OLE_YSIZE_HIMETRIC h = 0;
    EXPECT_EQ(picture->get_Height(&h), S_OK);
    EXPECT_EQ(h, c.himetricHeight);
    disp->Release();
  }
}

TEST(OleLoadPicture, WhatIsNotABitmapThatFitsIsAnInvalidPicture) {
  auto truncated = Bitmap(4, 4, 32);
  truncated.resize(truncated.size() - 1);
  auto badMagic = Bitmap(2, 2, 24);
  badMagic[0] = 'P';
  auto badOffset = Bitmap(2, 2, 24);
  Put32(badOffset, 10, 0xFFFFFFF0u);
  auto compressed = Bitmap(2, 2, 8);
  Put32(compressed, 30, 1);  // BI_RLE8
  auto twoPlanes = Bitmap(2, 2, 24);
  twoPlanes[26] = 2;
  const std::vector<BYTE> cases[] = {
      {}, {'B', 'M'}, truncated, badMagic, badOffset, compressed, twoPlanes,
      Bitmap(2, 2, 7), Bitmap(0, 2, 24), Bitmap(2, 0, 24), Bitmap(40000, 1, 1),
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(Load(cases[i], IPictureDisp::iid, &out), CTL_E_INVALIDPICTURE) << "case " << i;
    EXPECT_EQ(out, nullptr);
  }
  void* out = nullptr;
  EXPECT_EQ(OleLoadPicture(nullptr, 0, FALSE, IPicture::iid, &out), E_POINTER);
  EXPECT_EQ(Load(Bitmap(2, 2, 24), IStream::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
