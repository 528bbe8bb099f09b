// Decoding of the records that arrive in WM_COPYDATA messages.
//
// A record is told by its size: 13064 bytes is a cell record, 5072 a shape record. Anything else,
// or a record whose leading size field disagrees with the byte count, is refused. The decoded
// forms below hold every field with the wire's meaning, sanitised so that the drawing code can
// trust them: strings end at their field's end whatever the terminator says, non-finite or
// absurd numbers become 0 or are clamped, and enumeration values outside Excel's set are replaced
// by the neutral value named at each field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "link/cell_record.h"
#include "link/shape_record.h"

namespace qg::companion {

enum class DecodeStatus {
  kOk,
  kUnknownSize,        // the byte count is neither a cell nor a shape record
  kSizeFieldMismatch,  // cbSize disagrees with the byte count
  kNoData,             // null data
};

// A short English description of a status ("size field 5072 disagrees with 13064 bytes" is built
// by DescribeRejection).
const char* DecodeStatusText(DecodeStatus status);

// One border edge or diagonal, sanitised.
struct Edge {
  int lineStyle = 0;         // XlLineStyle; unknown values become xlNone (-4142)
  int weight = 2;            // XlBorderWeight; unknown values become xlThin (2)
  std::uint32_t color = 0;   // 0x00BBGGRR, high byte cleared
  bool fromCondition = false;

  // True when the edge is a line: a style neither 0 (not read) nor xlNone.
  bool Drawn() const { return lineStyle != 0 && lineStyle != -4142; }
  bool operator==(const Edge&) const = default;
};

// The box of a cell: points from the area's top-left, y down; 0 sizes for hidden columns and rows.
struct CellBox {
  double left = 0, top = 0;
  double width = 0, height = 0;
  double mergeWidth = 0, mergeHeight = 0;

  double right() const { return left + width; }
  double bottom() const { return top + height; }
  // True for a cell of a hidden row or column (nothing of it is drawn).
  bool Hidden() const { return width < 1e-6 || height < 1e-6; }
};

// How a cell looks: every field of a cell record but its box and its strings. Neighbouring cells
// mostly look alike, so an imported table keeps each look once.
struct CellLook {
  double fontSize = 0;                  // points, 0..1638
  int orientation = -4128;              // xlHorizontal, xlUpward, xlDownward, xlVertical or -90..90
  int indentLevel = 0;                  // 0..250
  int hAlign = 1;                       // XlHAlign; unknown values become xlGeneral (1)
  int vAlign = -4107;                   // XlVAlign; unknown values become xlBottom (-4107)
  std::uint32_t fillColor = 0;
  int fillColorIndex = -4142;           // -4142 no fill, -4105 automatic, else a palette index
  int pattern = 0;                      // XlPattern; unknown values become xlPatternSolid (1)
  std::uint32_t patternColor = 0;
  int underline = -4142;                // XlUnderlineStyle; 0 and unknown values become xlNone
  std::uint32_t fontColor = 0;
  bool wrapText = false, bold = false, italic = false, strikethrough = false;
  // From nTextFlags: the cell holds a value (an empty string included); it shrinks its text.
  bool hasValue = false, shrinkToFit = false;
  Edge edgeLeft, edgeTop, edgeRight, edgeBottom;
  Edge diagonalDown, diagonalUp;

  bool operator==(const CellLook&) const = default;
};

// A whole decoded cell record.
struct CellData : CellBox, CellLook {
  std::u16string address, mergeAddress, text, formula, fontRuns, fontName, areaAddress, sheetName;
};

struct ShapeData {
  double left = 0, top = 0, width = 0, height = 0;  // points, width and height >= 0
  double rotation = 0;                              // degrees counter-clockwise
  double fontSize = 0, lineWeight = 0;
  double lineTransparency = 0, fillTransparency = 0;  // 0..1
  double adjust1 = 0, adjust2 = 0;
  int lineVisible = 0;
  std::uint32_t lineColor = 0;
  int lineDashStyle = 1;                            // MsoLineDashStyle; unknown becomes solid (1)
  int beginArrowStyle = 1, beginArrowLength = 2, beginArrowWidth = 2;  // unknown: none, medium
  int endArrowStyle = 1, endArrowLength = 2, endArrowWidth = 2;
  std::uint32_t fillColor = 0;
  int fillVisible = 0, verticalFlip = 0, horizontalFlip = 0;
  int type = 0, autoShapeType = -2, formControlType = 0;
  int value = 0, max = 0, min = 0;
  int hAlign = -4131, vAlign = -4160;               // unknown become xlLeft and xlTop
  int underline = -4142;
  std::uint32_t fontColor = 0;
  int connector = 0, connectorType = 1;             // unknown connector types become straight
  bool bold = false, italic = false;
  std::u16string picturePath, fontName, text;

  bool HasLine() const { return lineVisible == -1; }
  bool HasFill() const { return fillVisible == -1; }
  bool FlipH() const { return horizontalFlip == -1; }
  bool FlipV() const { return verticalFlip == -1; }
};

using DecodedRecord = std::variant<std::monostate, CellData, ShapeData>;

// Decodes a cell record of exactly kCellRecordSize bytes.
DecodeStatus DecodeCellRecord(const void* bytes, std::size_t size, CellData* out);
// Checks the size of a cell record and decodes its box and look only (no strings); the record
// may lie at any address.
DecodeStatus DecodeCellFields(const void* bytes, std::size_t size, CellBox* box, CellLook* look);
// Decodes a shape record of exactly kShapeRecordSize bytes.
DecodeStatus DecodeShapeRecord(const void* bytes, std::size_t size, ShapeData* out);
// Decodes either kind by its size; *out is std::monostate when the record is refused.
DecodeStatus DecodeRecord(const void* bytes, std::size_t size, DecodedRecord* out);

// The number of UTF-16 units of a string field of `units` units lying at `field` (any
// alignment): up to the first NUL or the field's end.
std::size_t RecordStringUnits(const void* field, std::size_t units);
// The string of such a field.
void ReadRecordString(const void* field, std::size_t units, std::u16string* out);

// The leading 32-bit size field of a record, 0 when fewer than 4 bytes are given.
std::uint32_t RecordSizeField(const void* bytes, std::size_t size);

// One line describing why a record was refused, e.g. "record of 100 bytes: unknown size".
std::string DescribeRejection(const void* bytes, std::size_t size, DecodeStatus status);

}  // namespace qg::companion
