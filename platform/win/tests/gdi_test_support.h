// Helpers of the GDI tests: a memory context over a 32-bit DIB, pixel reads in image
// coordinates, and a small builder of metafile records.
#pragma once

#include "platform/win/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace gdi_test {

// A memory context with a white DIB of w x h pixels selected (rows bottom-up unless topDown).
class Canvas {
 public:
  Canvas(LONG w, LONG h, bool topDown = false) : m_w(w), m_h(h), m_topDown(topDown) {
    m_ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
    m_dc = CreateCompatibleDC(m_ic);
    BITMAPINFO bi{};
    bi.bmiHeader = qg_win::MakeBitmapInfoHeader32(w, topDown ? -h : h);
    m_bmp = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_old = SelectObject(m_dc, m_bmp);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT r{0, 0, w, h};
    FillRect(m_dc, &r, white);
    DeleteObject(white);
  }
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bmp);
    DeleteDC(m_dc);
    DeleteDC(m_ic);
  }
  HDC dc() const { return m_dc; }
  BYTE* bits() const { return m_bits; }
  // The colour of the pixel at image column x, row y (row 0 at the top).
  COLORREF At(LONG x, LONG y) const {
    const LONG row = m_topDown ? y : m_h - 1 - y;
    const BYTE* p = m_bits + (static_cast<std::size_t>(row) * m_w + x) * 4;
    return RGB(p[2], p[1], p[0]);
  }
  // Pixels of the given colour inside the box [x0, x1) x [y0, y1).
  int Count(COLORREF c, LONG x0, LONG y0, LONG x1, LONG y1) const {
    int n = 0;
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) n += At(x, y) == c;
    return n;
  }
  int CountNot(COLORREF c) const { return m_w * m_h - Count(c, 0, 0, m_w, m_h); }

 private:
  LONG m_w, m_h;
  bool m_topDown;
  HDC m_ic = nullptr, m_dc = nullptr;
  HBITMAP m_bmp = nullptr;
  HGDIOBJ m_old = nullptr;
  BYTE* m_bits = nullptr;
};

// Builds the bytes of a WMF: the header, the records added, and the EOF record.
class WmfBuilder {
 public:
  WmfBuilder& Record(WORD function, std::initializer_list<int> words) {
    return Raw(function, std::vector<WORD>(words.begin(), words.end()));
  }
  WmfBuilder& Raw(WORD function, const std::vector<WORD>& words) {
    Put32(static_cast<DWORD>(3 + words.size()));
    Put16(function);
    for (WORD w : words) Put16(w);
    m_maxRecord = std::max<DWORD>(m_maxRecord, static_cast<DWORD>(3 + words.size()));
    return *this;
  }
  // Raw bytes appended to the body as they are (to build broken records).
  WmfBuilder& Bytes(const std::vector<BYTE>& b) {
    m_body.insert(m_body.end(), b.begin(), b.end());
    return *this;
  }
  static std::vector<WORD> Color(COLORREF c) { return {static_cast<WORD>(c & 0xFFFF), static_cast<WORD>(c >> 16)}; }
  WmfBuilder& Window(int x, int y, int w, int h) {
    Record(0x020B, {y, x});
    return Record(0x020C, {h, w});
  }
  WmfBuilder& Brush(COLORREF c, WORD style = 0) {
    auto col = Color(c);
    return Raw(0x02FC, {style, col[0], col[1], 0});
  }
  WmfBuilder& Pen(COLORREF c, int width = 1, WORD style = 0) {
    auto col = Color(c);
    return Raw(0x02FA, {style, static_cast<WORD>(width), 0, col[0], col[1]});
  }
  WmfBuilder& Select(int index) { return Record(0x012D, {index}); }
  WmfBuilder& Delete(int index) { return Record(0x01F0, {index}); }
  WmfBuilder& Rect(int l, int t, int r, int b) { return Record(0x041B, {b, r, t, l}); }
  WmfBuilder& Ellipse(int l, int t, int r, int b) { return Record(0x0418, {b, r, t, l}); }

  std::vector<BYTE> Build(bool withEof = true) const {
    std::vector<BYTE> body = m_body;
    if (withEof) {
      const BYTE eof[6] = {3, 0, 0, 0, 0, 0};
      body.insert(body.end(), eof, eof + 6);
    }
    std::vector<BYTE> out;
    auto p16 = [&](WORD v) {
      out.push_back(static_cast<BYTE>(v));
      out.push_back(static_cast<BYTE>(v >> 8));
    };
    auto p32 = [&](DWORD v) {
      p16(static_cast<WORD>(v));
      p16(static_cast<WORD>(v >> 16));
    };
    p16(1);
    p16(9);
    p16(0x0300);
    p32(static_cast<DWORD>((18 + body.size()) / 2));
    p16(8);
    p32(m_maxRecord);
    p16(0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

 private:
  void Put16(WORD v) {
    m_body.push_back(static_cast<BYTE>(v));
    m_body.push_back(static_cast<BYTE>(v >> 8));
  }
  void Put32(DWORD v) {
    Put16(static_cast<WORD>(v));
    Put16(static_cast<WORD>(v >> 16));
  }
  std::vector<BYTE> m_body;
  DWORD m_maxRecord = 3;
};

}  // namespace gdi_test
