// WmfWriter: builds a Windows metafile (the standard 16-bit record format) in memory.
//
// A metafile is an 18-byte header followed by records of a 32-bit size in words, a 16-bit
// function and 16-bit parameters, ending with the EOF record. Objects (pens, brushes, fonts)
// live in a handle table: a Create... record puts the object into the lowest free slot, which
// later SelectObject and DeleteObject records name by index; the writer keeps that table so
// callers get the index back. Coordinates are signed 16-bit logical units: the writer clamps
// what does not fit. Text is written in Windows-1252, or in Windows-1251 under a font of the
// Russian charset (characters outside the page become "?").
//
//   WmfWriter w;
//   w.SetWindowOrg(0, 0); w.SetWindowExt(6000, 3000);
//   int pen = w.CreatePen(PS_SOLID, 20, 0x000000); w.SelectObject(pen);
//   w.Rectangle(0, 0, 6000, 3000);
//   std::vector<uint8_t> bytes = w.Finish();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qg::picture {

struct WmfPoint {
  int x = 0;
  int y = 0;
};

// Record functions the writer emits.
enum WmfFunction : uint16_t {
  kMetaEof = 0x0000,
  kMetaSetBkMode = 0x0102,
  kMetaSetMapMode = 0x0103,
  kMetaSetPolyFillMode = 0x0106,
  kMetaSelectObject = 0x012D,
  kMetaSetTextAlign = 0x012E,
  kMetaDeleteObject = 0x01F0,
  kMetaSetBkColor = 0x0201,
  kMetaSetTextColor = 0x0209,
  kMetaSetWindowOrg = 0x020B,
  kMetaSetWindowExt = 0x020C,
  kMetaLineTo = 0x0213,
  kMetaMoveTo = 0x0214,
  kMetaCreatePenIndirect = 0x02FA,
  kMetaCreateFontIndirect = 0x02FB,
  kMetaCreateBrushIndirect = 0x02FC,
  kMetaPolygon = 0x0324,
  kMetaPolyline = 0x0325,
  kMetaEllipse = 0x0418,
  kMetaRectangle = 0x041B,
  kMetaTextOut = 0x0521,
  kMetaRoundRect = 0x061C,
  kMetaArc = 0x0817,
  kMetaPie = 0x081A,
  kMetaExtTextOut = 0x0A32,
  kMetaStretchDib = 0x0F43,
};

// Pen styles, brush styles, text alignment and background modes as GDI numbers them.
inline constexpr int kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4, kPenNull = 5;
inline constexpr int kBrushSolid = 0, kBrushNull = 1, kBrushHatched = 2;
inline constexpr int kAlignLeft = 0, kAlignRight = 2, kAlignCenter = 6;
inline constexpr int kAlignTop = 0, kAlignBottom = 8, kAlignBaseline = 24;
inline constexpr int kBkTransparent = 1, kBkOpaque = 2;
inline constexpr int kMapAnisotropic = 8;
inline constexpr uint8_t kRussianCharset = 204;  // a font's charset whose texts are Windows-1251

// A font as CreateFontIndirect takes it. height < 0: the character height (em) in logical units.
struct WmfFont {
  int height = -12;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;    // 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  uint8_t charset = 0;  // ANSI
  std::u16string face = u"Calibri";
};

class WmfWriter {
 public:
  WmfWriter() = default;

  void SetMapMode(int mode) { Record(kMetaSetMapMode, {W(mode)}); }
  void SetWindowOrg(int x, int y) { Record(kMetaSetWindowOrg, {W(y), W(x)}); }
  void SetWindowExt(int cx, int cy) { Record(kMetaSetWindowExt, {W(cy), W(cx)}); }
  void SetBkMode(int mode) { Record(kMetaSetBkMode, {W(mode)}); }
  void SetTextColor(uint32_t bgr) { Record(kMetaSetTextColor, {U(bgr), U((bgr >> 16) & 0xFF)}); }
  void SetBkColor(uint32_t bgr) { Record(kMetaSetBkColor, {U(bgr), U((bgr >> 16) & 0xFF)}); }
  void SetTextAlign(int align) { Record(kMetaSetTextAlign, {W(align)}); }
  void SetPolyFillMode(int mode) { Record(kMetaSetPolyFillMode, {W(mode)}); }

  // Objects: each returns its index in the handle table.
  int CreatePen(int style, int width, uint32_t bgr);
  int CreateBrush(int style, uint32_t bgr, int hatch = 0);
  int CreateFont(const WmfFont& font);
  void SelectObject(int index) { Record(kMetaSelectObject, {W(index)}); }
  void DeleteObject(int index);

  void MoveTo(int x, int y) { Record(kMetaMoveTo, {W(y), W(x)}); }
  void LineTo(int x, int y) { Record(kMetaLineTo, {W(y), W(x)}); }
  void Rectangle(int l, int t, int r, int b) { Record(kMetaRectangle, {W(b), W(r), W(t), W(l)}); }
  void Ellipse(int l, int t, int r, int b) { Record(kMetaEllipse, {W(b), W(r), W(t), W(l)}); }
  // cw, ch: width and height of the corner ellipse.
  void RoundRect(int l, int t, int r, int b, int cw, int ch) {
    Record(kMetaRoundRect, {W(ch), W(cw), W(b), W(r), W(t), W(l)});
  }
  // Counter-clockwise (as seen with y down) from the radial through start to the one through end.
  void Arc(int l, int t, int r, int b, WmfPoint start, WmfPoint end);
  void Pie(int l, int t, int r, int b, WmfPoint start, WmfPoint end);
  // At most 32767 points are written; fewer than 2 write nothing.
  void Polygon(const std::vector<WmfPoint>& points) { Poly(kMetaPolygon, points); }
  void Polyline(const std::vector<WmfPoint>& points) { Poly(kMetaPolyline, points); }
  // A bitmap of pixelWidth x pixelHeight 24-bit pixels (blue, green, red; rows bottom-up, each
  // padded to 4 bytes) stretched over the box at (x, y) of w x h units (SRCCOPY). Nothing for a
  // bitmap whose rows are not all there or whose record would pass 2^31 words.
  void StretchDib(int x, int y, int w, int h, int pixelWidth, int pixelHeight, const std::vector<uint8_t>& rows);
  // The text's bytes in the code page of charset (0 ANSI, kRussianCharset), which the font
  // selected must have.
  void TextOut(int x, int y, std::u16string_view text, uint8_t charset = 0);
  void ExtTextOut(int x, int y, std::u16string_view text, uint8_t charset = 0);

  // The metafile: header, records, EOF. The writer can go on afterwards; each call gives the
  // records written so far.
  std::vector<uint8_t> Finish() const;
  // The same behind a placeable header: the bounding box in logical units and their number per
  // inch, with its checksum.
  std::vector<uint8_t> FinishPlaceable(int left, int top, int right, int bottom, int unitsPerInch) const;

  // The bytes of a text in the code page of charset ("?" for characters outside it).
  static std::string EncodeAnsi(std::u16string_view text, uint8_t charset = 0);
  // The charset a text can be written in: ANSI (0) when Windows-1252 holds it, else
  // kRussianCharset when Windows-1251 does, else ANSI.
  static uint8_t CharsetFor(std::u16string_view text);

 private:
  // A signed coordinate clamped to 16 bits, and the low 16 bits of an unsigned value.
  static uint16_t W(long long v);
  static uint16_t U(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
  void Record(uint16_t function, std::initializer_list<uint16_t> params);
  void Record(uint16_t function, const std::vector<uint16_t>& params);
  void Poly(uint16_t function, const std::vector<WmfPoint>& points);
  int AddObject();

  std::vector<uint8_t> m_body;
  std::vector<bool> m_slots;  // in use
  uint32_t m_maxRecordWords = 3;
};

}  // namespace qg::picture
