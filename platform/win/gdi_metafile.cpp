// PlayMetaFile: the records of a Windows metafile replayed as GDI calls on a device context.
//
// The bytes come from the clipboard or from a file, so nothing in them is trusted: every record
// is checked against the end of the data before it is read, every parameter count against the
// record's size, every object index against the metafile's handle table.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/codepages.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_internal.h"

namespace {

// Record functions (the low byte is the function, the high byte the parameter count in words
// for most records, which is not relied on).
enum : WORD {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_REALIZEPALETTE = 0x0035,
  META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETRELABS = 0x0105,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_SETTEXTCHAREXTRA = 0x0108,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_ROUNDRECT = 0x061C,
  META_CREATEREGION = 0x06FF,
  META_ARC = 0x0817,
  META_PIE = 0x081A,
  META_CHORD = 0x0830,
  META_EXTTEXTOUT = 0x0A32,
  META_DIBBITBLT = 0x0940,
  META_DIBSTRETCHBLT = 0x0B41,
  META_STRETCHDIB = 0x0F43,
};

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kMaxObjects = 65535;

inline constexpr BYTE RUSSIAN_CHARSET = 204;

// Text bytes in the code page of the font's charset: Windows-1251 for the Russian charset, the
// bytes themselves for the symbol charset, Windows-1252 otherwise.
std::u16string DecodeAnsi(const BYTE* p, std::size_t n, BYTE charset) {
  std::u16string s;
  s.reserve(n);
  const int page = charset == RUSSIAN_CHARSET ? qg::codepage::kCyrillic : qg::codepage::kWestern;
  for (std::size_t i = 0; i < n; ++i) s += charset == SYMBOL_CHARSET ? char16_t(p[i]) : qg::codepage::ToUnicode(p[i], page);
  return s;
}

// A record's parameters: 16-bit words after the 6-byte record header.
class Params {
 public:
  Params(const BYTE* p, std::size_t words) : m_p(p), m_words(words) {}
  std::size_t size() const { return m_words; }
  bool Has(std::size_t n) const { return n <= m_words; }
  SHORT S(std::size_t i) const { return static_cast<SHORT>(W(i)); }
  WORD W(std::size_t i) const { return i < m_words ? static_cast<WORD>(m_p[2 * i] | (m_p[2 * i + 1] << 8)) : 0; }
  DWORD D(std::size_t i) const { return W(i) | (static_cast<DWORD>(W(i + 1)) << 16); }
  const BYTE* Bytes(std::size_t wordIndex) const { return m_p + 2 * wordIndex; }
  std::size_t BytesFrom(std::size_t wordIndex) const { return wordIndex <= m_words ? 2 * (m_words - wordIndex) : 0; }

 private:
  const BYTE* m_p;
  std::size_t m_words;
};

class Player {
 public:
  explicit Player(HDC hdc) : m_hdc(hdc) {}
  ~Player() {
    for (const Slot& slot : m_table) {
      if (slot.handle) DeleteObject(slot.handle);
    }
  }

  // One record; false stops the play.
  bool Play(WORD function, const Params& p);

 private:
  // Puts an object into the lowest free slot of the handle table, as GDI fills it. An object
  // that could not be made (or has no use here) still takes its slot, so later indexes stay right.
  void Add(HGDIOBJ h) {
    for (auto& slot : m_table) {
      if (!slot.used) {
        slot = {h, true};
        return;
      }
    }
    if (m_table.size() >= kMaxObjects) {
      if (h) DeleteObject(h);
      return;
    }
    m_table.push_back({h, true});
  }

  HGDIOBJ At(WORD index) const { return index < m_table.size() ? m_table[index].handle : nullptr; }

  void Delete(WORD index) {
    if (index >= m_table.size()) return;
    HGDIOBJ h = m_table[index].handle;
    m_table[index] = {};
    if (!h) return;
    if (!DeleteObject(h)) {
      // Still selected: put the default of its kind in and delete it then.
      const int kinds[3] = {BLACK_PEN, WHITE_BRUSH, SYSTEM_FONT};
      for (int k : kinds) {
        HGDIOBJ old = SelectObject(m_hdc, GetStockObject(k));
        if (old && old != h) SelectObject(m_hdc, old);
      }
      DeleteObject(h);
    }
  }

  bool Text(int x, int y, UINT options, const RECT* rect, const BYTE* bytes, std::size_t count, const Params& p,
            std::size_t dxWord);

  HDC m_hdc;
  struct Slot {
    HGDIOBJ handle = nullptr;  // null for an object without a GDI handle here
    bool used = false;
  };
  std::vector<Slot> m_table;
  BYTE m_charset = ANSI_CHARSET;
  std::vector<std::pair<HGDIOBJ, BYTE>> m_fontCharsets;
};

bool Player::Text(int x, int y, UINT options, const RECT* rect, const BYTE* bytes, std::size_t count,
                  const Params& p, std::size_t dxWord) {
  // The bytes are in the charset of the font this metafile selected last.
  std::u16string text = DecodeAnsi(bytes, count, m_charset);
  std::vector<INT> dx;
  if (dxWord && p.Has(dxWord + count)) {
    dx.resize(count);
    for (std::size_t i = 0; i < count; ++i) dx[i] = p.S(dxWord + i);
  }
  ExtTextOutW(m_hdc, x, y, options, rect, text.c_str(), static_cast<UINT>(text.size()), dx.empty() ? nullptr : dx.data());
  return true;
}

bool Player::Play(WORD function, const Params& p) {
  switch (function) {
    case META_SAVEDC: SaveDC(m_hdc); return true;
    case META_RESTOREDC:
      if (p.Has(1)) RestoreDC(m_hdc, p.S(0));
      return true;
    case META_SETBKMODE:
      if (p.Has(1)) SetBkMode(m_hdc, p.W(0));
      return true;
    case META_SETMAPMODE:
      if (p.Has(1)) SetMapMode(m_hdc, p.W(0));
      return true;
    case META_SETPOLYFILLMODE:
      if (p.Has(1)) SetPolyFillMode(m_hdc, p.W(0));
      return true;
    case META_SETTEXTALIGN:
      if (p.Has(1)) SetTextAlign(m_hdc, p.W(0));
      return true;
    case META_SETBKCOLOR:
      if (p.Has(2)) SetBkColor(m_hdc, p.D(0));
      return true;
    case META_SETTEXTCOLOR:
      if (p.Has(2)) SetTextColor(m_hdc, p.D(0));
      return true;
    case META_SETWINDOWORG:
      if (p.Has(2)) SetWindowOrgEx(m_hdc, p.S(1), p.S(0), nullptr);
      return true;
    case META_SETWINDOWEXT:
      if (p.Has(2)) SetWindowExtEx(m_hdc, p.S(1), p.S(0), nullptr);
      return true;
    case META_SETVIEWPORTORG:
      if (p.Has(2)) SetViewportOrgEx(m_hdc, p.S(1), p.S(0), nullptr);
      return true;
    case META_SETVIEWPORTEXT:
      if (p.Has(2)) SetViewportExtEx(m_hdc, p.S(1), p.S(0), nullptr);
      return true;
    case META_MOVETO:
      if (p.Has(2)) MoveToEx(m_hdc, p.S(1), p.S(0), nullptr);
      return true;
    case META_LINETO:
      if (p.Has(2)) LineTo(m_hdc, p.S(1), p.S(0));
      return true;
    case META_INTERSECTCLIPRECT:
      if (p.Has(4)) IntersectClipRect(m_hdc, p.S(3), p.S(2), p.S(1), p.S(0));
      return true;
    case META_RECTANGLE:
      if (p.Has(4)) Rectangle(m_hdc, p.S(3), p.S(2), p.S(1), p.S(0));
      return true;
    case META_ELLIPSE:
      if (p.Has(4)) Ellipse(m_hdc, p.S(3), p.S(2), p.S(1), p.S(0));
      return true;
    case META_ROUNDRECT:
      if (p.Has(6)) RoundRect(m_hdc, p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0));
      return true;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
      if (!p.Has(8)) return true;
      auto fn = function == META_ARC ? Arc : function == META_PIE ? Pie : Chord;
      fn(m_hdc, p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0));
      return true;
    }
    case META_POLYGON:
    case META_POLYLINE: {
      if (!p.Has(1)) return true;
      const std::size_t n = p.W(0);
      if (!p.Has(1 + 2 * n)) return false;
      std::vector<POINT> pts(n);
      for (std::size_t i = 0; i < n; ++i) pts[i] = {p.S(1 + 2 * i), p.S(2 + 2 * i)};
      if (function == META_POLYGON) Polygon(m_hdc, pts.data(), static_cast<int>(n));
      else Polyline(m_hdc, pts.data(), static_cast<int>(n));
      return true;
    }
    case META_POLYPOLYGON: {
      if (!p.Has(1)) return true;
      const std::size_t polys = p.W(0);
      if (!p.Has(1 + polys)) return false;
      std::vector<INT> counts(polys);
      std::size_t total = 0;
      for (std::size_t i = 0; i < polys; ++i) total += counts[i] = p.W(1 + i);
      if (!p.Has(1 + polys + 2 * total)) return false;
      std::vector<POINT> pts(total);
      for (std::size_t i = 0; i < total; ++i) pts[i] = {p.S(1 + polys + 2 * i), p.S(2 + polys + 2 * i)};
      if (polys > 0) PolyPolygon(m_hdc, pts.data(), counts.data(), static_cast<int>(polys));
      return true;
    }
    case META_TEXTOUT: {
      if (!p.Has(1)) return true;
      const std::size_t count = p.W(0);
      const std::size_t strWords = (count + 1) / 2;
      if (!p.Has(1 + strWords + 2)) return false;
      return Text(p.S(2 + strWords), p.S(1 + strWords), 0, nullptr, p.Bytes(1), count, p, 0);
    }
    case META_EXTTEXTOUT: {
      if (!p.Has(4)) return true;
      const int y = p.S(0), x = p.S(1);
      const std::size_t count = p.W(2);
      const UINT options = p.W(3);
      std::size_t at = 4;
      RECT rect{};
      const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      if (hasRect) {
        if (!p.Has(8)) return false;
        rect = {p.S(4), p.S(5), p.S(6), p.S(7)};
        at = 8;
      }
      const std::size_t strWords = (count + 1) / 2;
      if (!p.Has(at + strWords)) return false;
      return Text(x, y, options, hasRect ? &rect : nullptr, p.Bytes(at), count, p, at + strWords);
    }
    case META_STRETCHDIB:
    case META_DIBSTRETCHBLT:
    case META_DIBBITBLT: {
      // Raster operation (2 words), [usage,] source height, width, y, x, destination height,
      // width, y, x, then the DIB: its BITMAPINFO and pixels to the end of the record. DIBBITBLT
      // has one size for both: height, width, then the destination's y, x.
      const bool same = function == META_DIBBITBLT;
      const std::size_t at = function == META_STRETCHDIB ? 3 : 2;
      const std::size_t dibWord = at + (same ? 6 : 8);
      if (!p.Has(dibWord + 20)) return true;  // not even a header (or no bitmap): nothing to draw
      const BYTE* dib = p.Bytes(dibWord);
      const std::size_t dibBytes = p.BytesFrom(dibWord);
      const qg_win::detail::ByteReader header(dib, dibBytes);
      const DWORD headerSize = header.U(0);
      const WORD bits = header.W(14);
      const DWORD compression = header.U(16);
      const DWORD used = header.U(32);  // 0 when the header is too short to hold it
      const std::size_t colours = bits <= 8 ? std::min<std::size_t>(used ? used : (std::size_t(1) << bits), 256) : 0;
      const std::size_t infoBytes = std::size_t(headerSize) + (compression == 3 ? 12 : colours * 4);
      if (headerSize < 40 || infoBytes > dibBytes) return true;
      // Only what the record holds is read: the decoder refuses pixels shorter than the header says.
      const BYTE* pixels = dib + infoBytes;
      const std::size_t pixelBytes = dibBytes - infoBytes;
      cairo_surface_t* img = qg_win::detail::DibSurface(dib, infoBytes, pixels, pixelBytes);
      if (!img) return true;  // a bitmap that cannot be read is left out
      if (same)  // ySrc, xSrc, height, width, yDest, xDest
        qg_win::detail::StretchSurface(m_hdc, p.S(at + 5), p.S(at + 4), p.S(at + 3), p.S(at + 2), p.S(at + 1), p.S(at),
                                       p.S(at + 3), p.S(at + 2), img);
      else
        qg_win::detail::StretchSurface(m_hdc, p.S(at + 7), p.S(at + 6), p.S(at + 5), p.S(at + 4), p.S(at + 3),
                                       p.S(at + 2), p.S(at + 1), p.S(at), img);
      cairo_surface_destroy(img);
      return true;
    }
    case META_CREATEPENINDIRECT: {
      if (!p.Has(5)) {
        Add(nullptr);
        return true;
      }
      LOGPEN pen{p.W(0), {p.S(1), p.S(2)}, p.D(3)};
      Add(CreatePenIndirect(&pen));
      return true;
    }
    case META_CREATEBRUSHINDIRECT: {
      if (!p.Has(4)) {
        Add(nullptr);
        return true;
      }
      LOGBRUSH brush{p.W(0), p.D(1), p.W(3)};
      Add(CreateBrushIndirect(&brush));
      return true;
    }
    case META_CREATEFONTINDIRECT: {
      if (!p.Has(9)) {
        Add(nullptr);
        return true;
      }
      LOGFONTW lf{};
      lf.lfHeight = p.S(0);
      lf.lfWidth = p.S(1);
      lf.lfEscapement = p.S(2);
      lf.lfOrientation = p.S(3);
      lf.lfWeight = p.S(4);
      const BYTE* b = p.Bytes(5);
      lf.lfItalic = b[0];
      lf.lfUnderline = b[1];
      lf.lfStrikeOut = b[2];
      lf.lfCharSet = b[3];
      lf.lfOutPrecision = b[4];
      lf.lfClipPrecision = b[5];
      lf.lfQuality = b[6];
      lf.lfPitchAndFamily = b[7];
      const std::size_t faceBytes = std::min<std::size_t>(p.BytesFrom(9), LF_FACESIZE - 1);
      std::u16string face = DecodeAnsi(p.Bytes(9), strnlen(reinterpret_cast<const char*>(p.Bytes(9)), faceBytes),
                                       lf.lfCharSet);
      std::copy(face.begin(), face.end(), lf.lfFaceName);
      HFONT font = CreateFontIndirectW(&lf);
      if (font) m_fontCharsets.emplace_back(font, lf.lfCharSet);
      Add(font);
      return true;
    }
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEREGION:
      // Objects without a use here still take their slot, so later indexes stay right. A
      // pattern brush paints mid grey.
      if (function == META_CREATEPATTERNBRUSH || function == META_DIBCREATEPATTERNBRUSH)
        Add(CreateSolidBrush(RGB(128, 128, 128)));
      else
        Add(nullptr);
      return true;
    case META_SELECTOBJECT: {
      if (!p.Has(1)) return true;
      HGDIOBJ h = At(p.W(0));
      if (h) {
        SelectObject(m_hdc, h);
        for (const auto& [font, charset] : m_fontCharsets) {
          if (font == h) m_charset = charset;
        }
      }
      return true;
    }
    case META_DELETEOBJECT:
      if (p.Has(1)) {
        HGDIOBJ h = At(p.W(0));
        std::erase_if(m_fontCharsets, [h](const auto& e) { return e.first == h; });
        Delete(p.W(0));
      }
      return true;
    default:
      // Raster operations, palettes, escapes, bitmaps and regions are not drawn.
      return true;
  }
}

}  // namespace

namespace qg_win {

BOOL PlayMetafileBits(HDC hdc, const BYTE* bits, std::size_t size) {
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::size_t at = 0;
  const qg_win::detail::ByteReader r(bits, size);
  if (r.U(0) == kPlaceableKey) {
    if (size < kPlaceableSize) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    at = kPlaceableSize;
  }
  if (size - at < kHeaderSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const WORD type = r.W(at), headerWords = r.W(at + 2);
  if ((type != 1 && type != 2) || headerWords != 9) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  at += kHeaderSize;

  const int saved = SaveDC(hdc);
  if (!saved) return FALSE;
  BOOL result = TRUE;
  {
    Player player(hdc);
    while (at < size) {
      if (size - at < 6) {
        result = FALSE;
        break;
      }
      const DWORD words = r.U(at);
      const WORD function = r.W(at + 4);
      if (function == META_EOF) break;
      if (words < 3 || words > (size - at) / 2) {
        result = FALSE;
        break;
      }
      if (!player.Play(function, Params(bits + at + 6, words - 3))) {
        result = FALSE;
        break;
      }
      at += static_cast<std::size_t>(words) * 2;
    }
    // Put the saved objects back before the player deletes what the metafile made.
    RestoreDC(hdc, saved);
  }
  if (!result) SetLastError(ERROR_INVALID_PARAMETER);
  return result;
}

}  // namespace qg_win

BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf) {
  const UINT size = GetMetaFileBitsEx(hmf, 0, nullptr);
  if (size == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::vector<BYTE> bits(size);
  if (GetMetaFileBitsEx(hmf, size, bits.data()) != size) return FALSE;
  return qg_win::PlayMetafileBits(hdc, bits.data(), bits.size());
}
