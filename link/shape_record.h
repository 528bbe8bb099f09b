// The shape record: one drawing object of the worksheet as the add-in sends it to the companion.
//
// A wire format of 5072 bytes, little-endian, like the cell record: 32-bit integers, IEEE doubles
// on 8-byte boundaries, two flag bytes, UTF-16LE strings terminated inside their fields. The add-in
// zeroes the record before it reads a shape, so every field the shape's kind does not set is zero.
// Every offset below is pinned by a static_assert.
//
// Lengths are points relative to the top-left corner of the imported range, y downwards; colours
// 0x00BBGGRR; enumerations are Office's and Excel's values (MsoTriState -1 true, 0 false).
#pragma once

#include <bit>
#include <cstddef>

#include "platform/com/types.h"

static_assert(std::endian::native == std::endian::little,
              "the link records are sent as they lie in memory: little-endian hosts only");

// Sizes of the string fields in UTF-16 units, terminator included.
inline constexpr std::size_t kPicturePathUnits = 260;
inline constexpr std::size_t kShapeFontNameUnits = 128;
inline constexpr std::size_t kShapeTextUnits = 2048;

// The size of a shape record in bytes, also carried in its cbSize field.
inline constexpr DWORD kShapeRecordSize = 5072;

// nFormControlType of a form list box: the wire carries 13, not XlFormControl's xlListBox (6).
inline constexpr LONG kListBoxFormControlType = 13;

struct ShapeRecord {
  DWORD cbSize;               // kShapeRecordSize
  DWORD nReserved;            // always 0
  double dLeft;               // left edge relative to the range's left edge
  double dTop;                // top edge relative to the range's top edge; larger is lower
  double dWidth;              // width
  double dHeight;             // height
  double dRotation;           // degrees, the negative of Excel's clockwise Rotation
  double dFontSize;           // font size of the first text character
  double dLineWeight;         // line weight, points
  double dLineTransparency;   // 0 opaque to 1
  double dFillTransparency;   // 0 opaque to 1
  double dAdjust1;            // first adjustment value
  double dAdjust2;            // second adjustment value
  LONG nLineVisible;          // MsoTriState
  DWORD crLineColor;          // line colour
  LONG nLineDashStyle;        // MsoLineDashStyle
  LONG nBeginArrowStyle;      // MsoArrowheadStyle at the start
  LONG nBeginArrowLength;     // MsoArrowheadLength
  LONG nBeginArrowWidth;      // MsoArrowheadWidth
  LONG nEndArrowStyle;        // MsoArrowheadStyle at the end
  LONG nEndArrowLength;       // MsoArrowheadLength
  LONG nEndArrowWidth;        // MsoArrowheadWidth
  DWORD crFillColor;          // fill colour
  LONG nFillVisible;          // MsoTriState
  LONG nVerticalFlip;         // MsoTriState
  LONG nHorizontalFlip;       // MsoTriState
  LONG nType;                 // MsoShapeType
  LONG nAutoShapeType;        // MsoAutoShapeType; -2 for none
  LONG nFormControlType;      // XlFormControl (list box sent as kListBoxFormControlType)
  LONG nValue;                // control value, or the text orientation
  LONG nMax;                  // scroll bar maximum
  LONG nMin;                  // scroll bar minimum
  LONG nHAlign;               // XlHAlign
  LONG nVAlign;               // XlVAlign
  LONG nUnderline;            // XlUnderlineStyle of the first text character
  LONG crFontColor;           // colour of the first text character, 0x00BBGGRR
  LONG nConnector;            // MsoTriState: the shape is a connector
  LONG nConnectorType;        // MsoConnectorType
  BYTE bBold;                 // first text character bold
  BYTE bItalic;               // first text character italic
  WCHAR szPicturePath[kPicturePathUnits];   // image file that shows the shape, or empty
  WCHAR szFontName[kShapeFontNameUnits];    // font of the first text character
  WCHAR szText[kShapeTextUnits];            // the shape's text, or a drop-down's chosen entry
  WORD wReserved;                           // always 0
};

static_assert(sizeof(ShapeRecord) == kShapeRecordSize);
static_assert(offsetof(ShapeRecord, cbSize) == 0);
static_assert(offsetof(ShapeRecord, nReserved) == 4);
static_assert(offsetof(ShapeRecord, dLeft) == 8);
static_assert(offsetof(ShapeRecord, dTop) == 16);
static_assert(offsetof(ShapeRecord, dWidth) == 24);
static_assert(offsetof(ShapeRecord, dHeight) == 32);
static_assert(offsetof(ShapeRecord, dRotation) == 40);
static_assert(offsetof(ShapeRecord, dFontSize) == 48);
static_assert(offsetof(ShapeRecord, dLineWeight) == 56);
static_assert(offsetof(ShapeRecord, dLineTransparency) == 64);
static_assert(offsetof(ShapeRecord, dFillTransparency) == 72);
static_assert(offsetof(ShapeRecord, dAdjust1) == 80);
static_assert(offsetof(ShapeRecord, dAdjust2) == 88);
static_assert(offsetof(ShapeRecord, nLineVisible) == 96);
static_assert(offsetof(ShapeRecord, crLineColor) == 100);
static_assert(offsetof(ShapeRecord, nLineDashStyle) == 104);
static_assert(offsetof(ShapeRecord, nBeginArrowStyle) == 108);
static_assert(offsetof(ShapeRecord, nBeginArrowLength) == 112);
static_assert(offsetof(ShapeRecord, nBeginArrowWidth) == 116);
static_assert(offsetof(ShapeRecord, nEndArrowStyle) == 120);
static_assert(offsetof(ShapeRecord, nEndArrowLength) == 124);
static_assert(offsetof(ShapeRecord, nEndArrowWidth) == 128);
static_assert(offsetof(ShapeRecord, crFillColor) == 132);
static_assert(offsetof(ShapeRecord, nFillVisible) == 136);
static_assert(offsetof(ShapeRecord, nVerticalFlip) == 140);
static_assert(offsetof(ShapeRecord, nHorizontalFlip) == 144);
static_assert(offsetof(ShapeRecord, nType) == 148);
static_assert(offsetof(ShapeRecord, nAutoShapeType) == 152);
static_assert(offsetof(ShapeRecord, nFormControlType) == 156);
static_assert(offsetof(ShapeRecord, nValue) == 160);
static_assert(offsetof(ShapeRecord, nMax) == 164);
static_assert(offsetof(ShapeRecord, nMin) == 168);
static_assert(offsetof(ShapeRecord, nHAlign) == 172);
static_assert(offsetof(ShapeRecord, nVAlign) == 176);
static_assert(offsetof(ShapeRecord, nUnderline) == 180);
static_assert(offsetof(ShapeRecord, crFontColor) == 184);
static_assert(offsetof(ShapeRecord, nConnector) == 188);
static_assert(offsetof(ShapeRecord, nConnectorType) == 192);
static_assert(offsetof(ShapeRecord, bBold) == 196);
static_assert(offsetof(ShapeRecord, bItalic) == 197);
static_assert(offsetof(ShapeRecord, szPicturePath) == 198);
static_assert(offsetof(ShapeRecord, szFontName) == 718);
static_assert(offsetof(ShapeRecord, szText) == 974);
static_assert(offsetof(ShapeRecord, wReserved) == 5070);

