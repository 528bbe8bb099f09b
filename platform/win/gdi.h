// GDI: device contexts, bitmaps, pens, brushes and fonts, and the playing of Windows metafiles.
//
// Only what drawing a clipboard metafile into a bitmap needs. A device context here is either an
// information context for the display (CreateICW "DISPLAY": 96 pixels per inch, 32 bits per
// pixel, nothing is drawn on it) or a memory context (CreateCompatibleDC) that draws into the
// 32-bit DIB section selected into it. Drawing goes through Cairo onto the DIB's own pixels
// (blue, green, red, fourth byte per pixel), top-down or bottom-up as the DIB was created.
//
// Coordinates follow GDI: a logical point (x, y) reaches the device at
//   (x - windowOrg.x) * viewportExt.cx / windowExt.cx + viewportOrg.x
// and likewise for y; MM_TEXT maps one unit to one pixel, the metric and English modes use the
// display's 96 pixels per inch with y upwards, MM_ISOTROPIC keeps the units square and
// MM_ANISOTROPIC takes the extents as given.
//
// Handles are checked: a handle that is not one of ours (or was deleted) makes a call fail with
// ERROR_INVALID_HANDLE instead of touching memory.
#pragma once

#include "platform/com/types.h"
#include "platform/win/clipboard.h"
#include "platform/win/error.h"

#include <cstddef>
#include <vector>

using COLORREF = DWORD;  // 0x00BBGGRR

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct SIZE {
  LONG cx;
  LONG cy;
};
using LPSIZE = SIZE*;

struct HDC__;
using HDC = HDC__*;
using HGDIOBJ = void*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HFONT__;
using HFONT = HFONT__*;

// ---- bitmaps ------------------------------------------------------------------------------

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

// The BMP file header: 14 bytes on disk (packed to 2).
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
  DWORD biSize;  // 40
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom-up; negative: top-down
  WORD biPlanes;  // 1
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// A DIB section of 32 bits per pixel, BI_RGB, width and height non-zero (height's sign gives
// the row order); *ppvBits receives its pixels (4 x width x |height| bytes, zeroed). Null with
// ERROR_INVALID_PARAMETER for other formats or sizes over 16384 x 16384 pixels. hdc, hSection and
// offset are accepted and not used.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset);

// ---- device contexts ----------------------------------------------------------------------

// An information context. Only the display is known ("DISPLAY" as driver or device name,
// compared without case); null with ERROR_INVALID_PARAMETER otherwise.
HDC CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const void* pdm);
// A memory context compatible with hdc (or with the display when hdc is null); a 1 x 1 bitmap
// is selected into it until another is selected.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int BITSPIXEL = 12;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
// LOGPIXELSX/Y 96, BITSPIXEL 32, HORZRES/VERTRES the size of the selected bitmap (the display:
// 1920 x 1080); 0 for other indexes.
int GetDeviceCaps(HDC hdc, int index);

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Returns the previous mode, 0 for an unknown mode or handle. Setting a fixed mode resets the
// extents to that mode's; MM_ISOTROPIC and MM_ANISOTROPIC keep the current extents.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
// The extents are taken only in MM_ISOTROPIC and MM_ANISOTROPIC (TRUE without effect in other
// modes, as GDI does); a zero extent fails. The previous value goes to *old when given.
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
int SetBkMode(HDC hdc, int mode);  // previous mode, 0 on failure
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF SetTextColor(HDC hdc, COLORREF color);

// Selects a bitmap, pen, brush or font and returns the one it replaces (null on failure). A
// bitmap can be selected into one memory context at a time.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Deletes a bitmap, pen, brush or font. FALSE while it is selected into a context.
BOOL DeleteObject(HGDIOBJ h);

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

// Stock objects (never deleted; DeleteObject on them succeeds and does nothing).
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int index);

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x is the width; y is not used
  COLORREF lopnColor;
};

// Brush styles and hatches.
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;

// lfHeight < 0: the character height (em) in logical units; > 0: the cell height (ascent plus
// descent); 0: 12 points. lfEscapement: tenths of a degree, counter-clockwise.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HFONT CreateFontIndirectW(const LOGFONTW* font);

// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
int SetPolyFillMode(HDC hdc, int mode);

// Text alignment flags.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC hdc, UINT align);  // previous flags; GDI_ERROR on failure
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// ExtTextOut options.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// Saves the context's state (mapping, colours, modes, selected objects, clip); returns the new
// level (1 for the first save), 0 on failure.
int SaveDC(HDC hdc);
// Restores the state saved at level `saved`, or |saved| levels back when negative.
BOOL RestoreDC(HDC hdc, int saved);
// Narrows the clip region to the rectangle (logical units). SIMPLEREGION, or ERROR (0).
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// Fills the rectangle (left and top included, right and bottom excluded, logical units) with
// the brush; the current pen is not used.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Polyline(HDC hdc, const POINT* points, int count);

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
// The elliptic arc of the box from the radial through (xStart, yStart) counter-clockwise (as seen
// on the device) to the radial through (xEnd, yEnd); Pie closes it to the centre, Chord with a
// straight line, both filled with the brush.
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// counts[i] points per polygon; the fill mode joins them.
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons);
// Text in the selected font and the text colour at (x, y) as the text alignment says; in
// OPAQUE background mode the text's box is first filled with the background colour.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
// As TextOutW, with ETO_OPAQUE (fill rect with the background colour), ETO_CLIPPED (clip to
// rect) and dx (the advance of each character in logical units; null for the font's).
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);

// Raster operations of StretchDIBits: SRCCOPY draws the bitmap; the others are taken as it.
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Draws the source rectangle of a DIB (1, 4, 8, 16, 24 or 32 bits per pixel, BI_RGB or
// BI_BITFIELDS, its colour table after the header) stretched over the destination rectangle
// (logical units; a negative width or height mirrors it). The pixel data must hold the rows the
// header gives. The number of scan lines drawn (the source height), 0 for a bitmap that cannot
// be read or a bad handle.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Plays the metafile's records into the context (a memory context with a bitmap, or an
// information context, which draws nothing). The context's state is saved before and restored
// after, so objects the metafile selects or leaves behind do not stay selected. The bytes are
// read defensively: a record whose size is 0, too small or runs past the end stops the play
// (what was drawn stays); unknown records are skipped; object indexes, counts and string lengths
// are checked against the record. TRUE when the play reached the EOF record or the end of the
// data, FALSE for a bad handle or a malformed record.
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf);

namespace qg_win {

// Plays WMF bytes (with or without a placeable header) into hdc, as PlayMetaFile does.
BOOL PlayMetafileBits(HDC hdc, const BYTE* bits, std::size_t size);

// The 14 + 40 header bytes of a BMP file for 32-bit pixels of width x height (height positive:
// rows bottom-up), then the pixel bytes: a complete file of 54 + 4 x width x |height| bytes. An
// empty vector when pixels holds fewer than 4 x width x |height| bytes or a size is not positive.
std::vector<BYTE> MakeBitmapFile32(LONG width, LONG height, const BYTE* pixels, std::size_t pixelBytes);

// The information header of a 32-bit BI_RGB bitmap of width x height.
BITMAPINFOHEADER MakeBitmapInfoHeader32(LONG width, LONG height);

}  // namespace qg_win

// ---- enhanced metafiles -------------------------------------------------------------------

// The fields of an enhanced metafile's header record (EMR_HEADER) that placing it needs.
using RECTL = RECT;
using SIZEL = SIZE;

struct ENHMETAHEADER {
  DWORD iType;       // 1
  DWORD nSize;       // bytes of the header record
  RECTL rclBounds;   // the picture's bounds in device units of the reference device
  RECTL rclFrame;    // the picture frame in 0.01 millimetres
  DWORD dSignature;  // " EMF"
  DWORD nVersion;
  DWORD nBytes;      // bytes of the whole metafile
  DWORD nRecords;
  WORD nHandles;     // entries of the handle table, 0 included
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;       // the reference device in pixels
  SIZEL szlMillimeters;  // and in millimetres
};
static_assert(sizeof(ENHMETAHEADER) == 88);

namespace qg_win {

// The header of EMF bytes; false when they do not start with a well-formed EMR_HEADER.
bool ReadEnhMetafileHeader(const BYTE* bits, std::size_t size, ENHMETAHEADER* header);

// Plays EMF bytes into hdc so that the picture frame fills rect (logical units of hdc), as
// PlayEnhMetaFile does. The records are read as defensively as PlayMetafileBits reads WMF
// records: a record whose size is below 8, not a multiple of 4 or past the end stops the play;
// unknown records are skipped; counts, offsets, object indexes and bitmap sizes are checked
// against their record. EMF+ comments are skipped (their EMF twins are played). TRUE when the
// play reached EMR_EOF or the end of the data.
BOOL PlayEnhMetafileBits(HDC hdc, const BYTE* bits, std::size_t size, const RECT* rect);

}  // namespace qg_win
