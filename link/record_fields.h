// The fields of the link records as data: name, offset, kind and size, in wire order.
//
// The records' structures (cell_record.h, shape_record.h) are the binding layout; these tables are
// built from them with offsetof and sizeof, so they cannot drift, and are checked below to cover
// each record from its first byte to its last without gap or overlap. Whoever reads a record
// field by field (the companion's decoder, the capture's JSON dump, the layout tests) walks or
// looks up a table rather than repeating the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "link/cell_record.h"
#include "link/shape_record.h"

namespace qg::link {

enum class FieldKind : std::uint8_t {
  kU16,   // unsigned 16-bit integer
  kU32,   // unsigned 32-bit integer (sizes, colours)
  kI32,   // signed 32-bit integer (enumerations, counts)
  kF64,   // IEEE double
  kFlag,  // one byte, 0 or 1
  kPad,   // reserved bytes, always 0
  kEdge,  // a BorderEdge (kBorderEdgeFields)
  kLine,  // a BorderLine (kBorderLineFields)
  kText,  // UTF-16LE units terminated inside the field; size / 2 units
};

struct RecordField {
  std::string_view name;  // the structure member's name
  std::uint32_t offset;   // bytes from the start of the record (or of the edge)
  FieldKind kind;
  std::uint32_t size;     // bytes
};

#define QG_RECORD_FIELD(S, member, kind) \
  RecordField { #member, offsetof(S, member), FieldKind::kind, sizeof(S::member) }

inline constexpr RecordField kBorderEdgeFields[] = {
    QG_RECORD_FIELD(BorderEdge, nLineStyle, kI32),
    QG_RECORD_FIELD(BorderEdge, nWeight, kI32),
    QG_RECORD_FIELD(BorderEdge, crColor, kU32),
    QG_RECORD_FIELD(BorderEdge, bFromCondition, kFlag),
    QG_RECORD_FIELD(BorderEdge, bReserved, kPad),
};

inline constexpr RecordField kBorderLineFields[] = {
    QG_RECORD_FIELD(BorderLine, nLineStyle, kI32),
    QG_RECORD_FIELD(BorderLine, nWeight, kI32),
    QG_RECORD_FIELD(BorderLine, crColor, kU32),
};

inline constexpr RecordField kCellRecordFields[] = {
    QG_RECORD_FIELD(CellRecord, cbSize, kU32),
    QG_RECORD_FIELD(CellRecord, nReserved, kU32),
    QG_RECORD_FIELD(CellRecord, dLeft, kF64),
    QG_RECORD_FIELD(CellRecord, dTop, kF64),
    QG_RECORD_FIELD(CellRecord, dWidth, kF64),
    QG_RECORD_FIELD(CellRecord, dHeight, kF64),
    QG_RECORD_FIELD(CellRecord, dMergeWidth, kF64),
    QG_RECORD_FIELD(CellRecord, dMergeHeight, kF64),
    QG_RECORD_FIELD(CellRecord, dFontSize, kF64),
    QG_RECORD_FIELD(CellRecord, nOrientation, kI32),
    QG_RECORD_FIELD(CellRecord, nIndentLevel, kI32),
    QG_RECORD_FIELD(CellRecord, nHAlign, kI32),
    QG_RECORD_FIELD(CellRecord, nVAlign, kI32),
    QG_RECORD_FIELD(CellRecord, crFillColor, kU32),
    QG_RECORD_FIELD(CellRecord, nFillColorIndex, kI32),
    QG_RECORD_FIELD(CellRecord, nPattern, kI32),
    QG_RECORD_FIELD(CellRecord, crPatternColor, kU32),
    QG_RECORD_FIELD(CellRecord, nUnderline, kI32),
    QG_RECORD_FIELD(CellRecord, crFontColor, kU32),
    QG_RECORD_FIELD(CellRecord, bWrapText, kFlag),
    QG_RECORD_FIELD(CellRecord, bBold, kFlag),
    QG_RECORD_FIELD(CellRecord, bItalic, kFlag),
    QG_RECORD_FIELD(CellRecord, bStrikethrough, kFlag),
    QG_RECORD_FIELD(CellRecord, edgeLeft, kEdge),
    QG_RECORD_FIELD(CellRecord, edgeTop, kEdge),
    QG_RECORD_FIELD(CellRecord, edgeRight, kEdge),
    QG_RECORD_FIELD(CellRecord, edgeBottom, kEdge),
    QG_RECORD_FIELD(CellRecord, diagonalDown, kLine),
    QG_RECORD_FIELD(CellRecord, diagonalUp, kLine),
    QG_RECORD_FIELD(CellRecord, szAddress, kText),
    QG_RECORD_FIELD(CellRecord, szMergeAddress, kText),
    QG_RECORD_FIELD(CellRecord, szText, kText),
    QG_RECORD_FIELD(CellRecord, szFormula, kText),
    QG_RECORD_FIELD(CellRecord, szFontRuns, kText),
    QG_RECORD_FIELD(CellRecord, szFontName, kText),
    QG_RECORD_FIELD(CellRecord, szAreaAddress, kText),
    QG_RECORD_FIELD(CellRecord, szSheetName, kText),
    QG_RECORD_FIELD(CellRecord, nTextFlags, kU32),
};

inline constexpr RecordField kShapeRecordFields[] = {
    QG_RECORD_FIELD(ShapeRecord, cbSize, kU32),
    QG_RECORD_FIELD(ShapeRecord, nReserved, kU32),
    QG_RECORD_FIELD(ShapeRecord, dLeft, kF64),
    QG_RECORD_FIELD(ShapeRecord, dTop, kF64),
    QG_RECORD_FIELD(ShapeRecord, dWidth, kF64),
    QG_RECORD_FIELD(ShapeRecord, dHeight, kF64),
    QG_RECORD_FIELD(ShapeRecord, dRotation, kF64),
    QG_RECORD_FIELD(ShapeRecord, dFontSize, kF64),
    QG_RECORD_FIELD(ShapeRecord, dLineWeight, kF64),
    QG_RECORD_FIELD(ShapeRecord, dLineTransparency, kF64),
    QG_RECORD_FIELD(ShapeRecord, dFillTransparency, kF64),
    QG_RECORD_FIELD(ShapeRecord, dAdjust1, kF64),
    QG_RECORD_FIELD(ShapeRecord, dAdjust2, kF64),
    QG_RECORD_FIELD(ShapeRecord, nLineVisible, kI32),
    QG_RECORD_FIELD(ShapeRecord, crLineColor, kU32),
    QG_RECORD_FIELD(ShapeRecord, nLineDashStyle, kI32),
    QG_RECORD_FIELD(ShapeRecord, nBeginArrowStyle, kI32),
    QG_RECORD_FIELD(ShapeRecord, nBeginArrowLength, kI32),
    QG_RECORD_FIELD(ShapeRecord, nBeginArrowWidth, kI32),
    QG_RECORD_FIELD(ShapeRecord, nEndArrowStyle, kI32),
    QG_RECORD_FIELD(ShapeRecord, nEndArrowLength, kI32),
    QG_RECORD_FIELD(ShapeRecord, nEndArrowWidth, kI32),
    QG_RECORD_FIELD(ShapeRecord, crFillColor, kU32),
    QG_RECORD_FIELD(ShapeRecord, nFillVisible, kI32),
    QG_RECORD_FIELD(ShapeRecord, nVerticalFlip, kI32),
    QG_RECORD_FIELD(ShapeRecord, nHorizontalFlip, kI32),
    QG_RECORD_FIELD(ShapeRecord, nType, kI32),
    QG_RECORD_FIELD(ShapeRecord, nAutoShapeType, kI32),
    QG_RECORD_FIELD(ShapeRecord, nFormControlType, kI32),
    QG_RECORD_FIELD(ShapeRecord, nValue, kI32),
    QG_RECORD_FIELD(ShapeRecord, nMax, kI32),
    QG_RECORD_FIELD(ShapeRecord, nMin, kI32),
    QG_RECORD_FIELD(ShapeRecord, nHAlign, kI32),
    QG_RECORD_FIELD(ShapeRecord, nVAlign, kI32),
    QG_RECORD_FIELD(ShapeRecord, nUnderline, kI32),
    QG_RECORD_FIELD(ShapeRecord, crFontColor, kI32),  // a LONG on the wire
    QG_RECORD_FIELD(ShapeRecord, nConnector, kI32),
    QG_RECORD_FIELD(ShapeRecord, nConnectorType, kI32),
    QG_RECORD_FIELD(ShapeRecord, bBold, kFlag),
    QG_RECORD_FIELD(ShapeRecord, bItalic, kFlag),
    QG_RECORD_FIELD(ShapeRecord, szPicturePath, kText),
    QG_RECORD_FIELD(ShapeRecord, szFontName, kText),
    QG_RECORD_FIELD(ShapeRecord, szText, kText),
    QG_RECORD_FIELD(ShapeRecord, wReserved, kU16),
};

#undef QG_RECORD_FIELD

// The bytes a field of this kind takes, 0 for the kinds of any size (pad, text).
constexpr std::uint32_t FieldKindSize(FieldKind k) {
  switch (k) {
    case FieldKind::kU16: return 2;
    case FieldKind::kU32:
    case FieldKind::kI32: return 4;
    case FieldKind::kF64: return 8;
    case FieldKind::kFlag: return 1;
    case FieldKind::kEdge: return sizeof(BorderEdge);
    case FieldKind::kLine: return sizeof(BorderLine);
    case FieldKind::kPad:
    case FieldKind::kText: return 0;
  }
  return 0;
}

// True when the fields follow each other from byte 0 to `size` with no gap, each of its kind's
// size, texts of whole units.
constexpr bool CoversWhole(std::span<const RecordField> fields, std::size_t size) {
  std::size_t at = 0;
  for (const RecordField& f : fields) {
    if (f.offset != at) return false;
    const std::uint32_t k = FieldKindSize(f.kind);
    if (k != 0 && f.size != k) return false;
    if (f.kind == FieldKind::kText && f.size % 2 != 0) return false;
    at += f.size;
  }
  return at == size;
}

static_assert(CoversWhole(kBorderEdgeFields, sizeof(BorderEdge)));
static_assert(CoversWhole(kBorderLineFields, sizeof(BorderLine)));
static_assert(CoversWhole(kCellRecordFields, kCellRecordSize));
static_assert(CoversWhole(kShapeRecordFields, kShapeRecordSize));

// The field of that name, or null.
constexpr const RecordField* FindField(std::span<const RecordField> fields, std::string_view name) {
  for (const RecordField& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// The offset of the field of that name, at compile time: a name the table lacks does not compile.
// (By index, not pointer: a pointer's test against null is not a constant once the undefined
// behaviour sanitizer instruments it.)
consteval std::uint32_t FieldOffset(std::span<const RecordField> fields, std::string_view name) {
  for (const RecordField& f : fields)
    if (f.name == name) return f.offset;
  throw "no such record field";
}

}  // namespace qg::link
