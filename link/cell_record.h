// The cell record: one worksheet cell as the add-in sends it to the companion.
//
// The record is a wire format between two processes: a fixed block of 13064 bytes, little-endian,
// 32-bit integers, IEEE doubles, single flag bytes and UTF-16LE strings terminated inside their
// fields. The add-in zeroes the whole record before it reads a cell, so every field it does not set
// is zero, every unset string is empty and every unit after a terminator is zero. The layout below
// is binding: every offset is pinned by a static_assert, and a change here breaks the companion.
//
// Lengths are Excel points (1/72 inch), positions relative to the top-left corner of the area
// being sent, y growing downwards. Colours are 0x00BBGGRR. Enumerations carry Excel's values.
#pragma once

#include <bit>
#include <cstddef>

#include "platform/com/types.h"

static_assert(std::endian::native == std::endian::little,
              "the link records are sent as they lie in memory: little-endian hosts only");

// One edge of a cell (left, top, right or bottom): 16 bytes.
struct BorderEdge {
  LONG nLineStyle;      // XlLineStyle; -4142 (xlNone) for no line; 0 when no style was read
  LONG nWeight;         // XlBorderWeight
  DWORD crColor;        // line colour, 0x00BBGGRR
  BYTE bFromCondition;  // 1 when a met conditional format set this edge last, else 0
  BYTE bReserved[3];    // always 0
};

// A diagonal of a cell: 12 bytes, the first three fields of a BorderEdge.
struct BorderLine {
  LONG nLineStyle;  // XlLineStyle; -4142 (xlNone) for no line; 0 when no style was read
  LONG nWeight;     // XlBorderWeight
  DWORD crColor;    // line colour, 0x00BBGGRR
};

// Sizes of the string fields in UTF-16 units, terminator included.
inline constexpr std::size_t kAddressUnits = 32;
inline constexpr std::size_t kMergeAddressUnits = 64;
inline constexpr std::size_t kCellTextUnits = 4096;
inline constexpr std::size_t kFormulaUnits = 768;
inline constexpr std::size_t kFontRunsUnits = 1024;
inline constexpr std::size_t kCellFontNameUnits = 256;
inline constexpr std::size_t kAreaAddressUnits = 64;
inline constexpr std::size_t kSheetNameUnits = 128;

// The size of a cell record in bytes, also carried in its cbSize field.
inline constexpr DWORD kCellRecordSize = 13064;

struct CellRecord {
  DWORD cbSize;          // kCellRecordSize
  DWORD nReserved;       // always 0
  double dLeft;          // cell's left edge minus the area's left edge
  double dTop;           // cell's top edge minus the area's top edge; larger is lower
  double dWidth;         // cell width; 0 in a hidden column
  double dHeight;        // cell height; 0 in a hidden row
  double dMergeWidth;    // width of the merge area (the cell's own width when not merged)
  double dMergeHeight;   // height of the merge area
  double dFontSize;      // font size in points
  LONG nOrientation;     // XlOrientation constant or an angle in degrees
  LONG nIndentLevel;     // Excel's IndentLevel
  LONG nHAlign;          // XlHAlign, general alignment already resolved to left or right
  LONG nVAlign;          // XlVAlign
  DWORD crFillColor;     // interior colour
  LONG nFillColorIndex;  // -4142 no fill, -4105 automatic, otherwise the palette index
  LONG nPattern;         // XlPattern
  DWORD crPatternColor;  // pattern colour; 0 when there is none
  LONG nUnderline;       // XlUnderlineStyle
  DWORD crFontColor;     // font colour
  BYTE bWrapText;        // 1 when the cell wraps its text
  BYTE bBold;            // 1 when bold
  BYTE bItalic;          // 1 when italic
  BYTE bStrikethrough;   // 1 when struck through
  BorderEdge edgeLeft;
  BorderEdge edgeTop;
  BorderEdge edgeRight;
  BorderEdge edgeBottom;
  BorderLine diagonalDown;  // top-left to bottom-right
  BorderLine diagonalUp;    // bottom-left to top-right
  WCHAR szAddress[kAddressUnits];            // absolute A1 address, e.g. $C$5
  WCHAR szMergeAddress[kMergeAddressUnits];  // merge area, e.g. $C$5:$D$6, or the own address
  WCHAR szText[kCellTextUnits];              // displayed text, "\", "{", "}" escaped for MTEXT
  WCHAR szFormula[kFormulaUnits];            // A1 formula, when asked for and present
  WCHAR szFontRuns[kFontRunsUnits];          // "name|b%d|i%d|s%d|last" runs joined by ":"
  WCHAR szFontName[kCellFontNameUnits];      // font of the cell (of its first character)
  WCHAR szAreaAddress[kAreaAddressUnits];    // area text given to the table reader; may be empty
  WCHAR szSheetName[kSheetNameUnits];        // the worksheet's name
  DWORD nTextFlags;                          // kTextHasValue | kTextShrinkToFit (0: neither known)
};

// nTextFlags: what the text's layout needs beyond the look. A cell holding a value (an empty
// string included) stops a neighbour's text from overflowing into it, as an empty cell does not.
inline constexpr DWORD kTextHasValue = 0x1;
inline constexpr DWORD kTextShrinkToFit = 0x2;  // Range.ShrinkToFit

static_assert(sizeof(BorderEdge) == 16);
static_assert(offsetof(BorderEdge, nLineStyle) == 0);
static_assert(offsetof(BorderEdge, nWeight) == 4);
static_assert(offsetof(BorderEdge, crColor) == 8);
static_assert(offsetof(BorderEdge, bFromCondition) == 12);
static_assert(offsetof(BorderEdge, bReserved) == 13);

static_assert(sizeof(BorderLine) == 12);
static_assert(offsetof(BorderLine, nLineStyle) == 0);
static_assert(offsetof(BorderLine, nWeight) == 4);
static_assert(offsetof(BorderLine, crColor) == 8);

static_assert(sizeof(CellRecord) == kCellRecordSize);
static_assert(offsetof(CellRecord, cbSize) == 0);
static_assert(offsetof(CellRecord, nReserved) == 4);
static_assert(offsetof(CellRecord, dLeft) == 8);
static_assert(offsetof(CellRecord, dTop) == 16);
static_assert(offsetof(CellRecord, dWidth) == 24);
static_assert(offsetof(CellRecord, dHeight) == 32);
static_assert(offsetof(CellRecord, dMergeWidth) == 40);
static_assert(offsetof(CellRecord, dMergeHeight) == 48);
static_assert(offsetof(CellRecord, dFontSize) == 56);
static_assert(offsetof(CellRecord, nOrientation) == 64);
static_assert(offsetof(CellRecord, nIndentLevel) == 68);
static_assert(offsetof(CellRecord, nHAlign) == 72);
static_assert(offsetof(CellRecord, nVAlign) == 76);
static_assert(offsetof(CellRecord, crFillColor) == 80);
static_assert(offsetof(CellRecord, nFillColorIndex) == 84);
static_assert(offsetof(CellRecord, nPattern) == 88);
static_assert(offsetof(CellRecord, crPatternColor) == 92);
static_assert(offsetof(CellRecord, nUnderline) == 96);
static_assert(offsetof(CellRecord, crFontColor) == 100);
static_assert(offsetof(CellRecord, bWrapText) == 104);
static_assert(offsetof(CellRecord, bBold) == 105);
static_assert(offsetof(CellRecord, bItalic) == 106);
static_assert(offsetof(CellRecord, bStrikethrough) == 107);
static_assert(offsetof(CellRecord, edgeLeft) == 108);
static_assert(offsetof(CellRecord, edgeTop) == 124);
static_assert(offsetof(CellRecord, edgeRight) == 140);
static_assert(offsetof(CellRecord, edgeBottom) == 156);
static_assert(offsetof(CellRecord, diagonalDown) == 172);
static_assert(offsetof(CellRecord, diagonalUp) == 184);
static_assert(offsetof(CellRecord, szAddress) == 196);
static_assert(offsetof(CellRecord, szMergeAddress) == 260);
static_assert(offsetof(CellRecord, szText) == 388);
static_assert(offsetof(CellRecord, szFormula) == 8580);
static_assert(offsetof(CellRecord, szFontRuns) == 10116);
static_assert(offsetof(CellRecord, szFontName) == 12164);
static_assert(offsetof(CellRecord, szAreaAddress) == 12676);
static_assert(offsetof(CellRecord, szSheetName) == 12804);
static_assert(offsetof(CellRecord, nTextFlags) == 13060);

