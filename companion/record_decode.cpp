#include "companion/record_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/excel_constants.h"
#include "companion/text.h"
#include "link/record_fields.h"

namespace qg::companion {
namespace {

// Positions and sizes beyond a billion points (about 5,600 km) are not a worksheet.
constexpr double kMaxLength = 1e9;

double Finite(double v, double lo = -kMaxLength, double hi = kMaxLength) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, lo, hi);
}

double Length(double v) { return Finite(v, 0, kMaxLength); }

template <std::size_t N>
bool OneOf(int v, const int (&set)[N]) {
  return std::find(std::begin(set), std::end(set), v) != std::end(set);
}

int LineStyle(LONG v) {
  static const int kStyles[] = {0, excel::xlLineStyleNone, excel::xlContinuous, excel::xlDash,
                                excel::xlDashDot, excel::xlDashDotDot, excel::xlDot,
                                excel::xlDouble, excel::xlSlantDashDot};
  return OneOf(v, kStyles) ? v : excel::xlLineStyleNone;
}

int Weight(LONG v) {
  static const int kWeights[] = {excel::xlHairline, excel::xlThin, excel::xlMedium,
                                 excel::xlThick};
  return OneOf(v, kWeights) ? v : excel::xlThin;
}

Edge DecodeEdge(LONG style, LONG weight, DWORD color, BYTE fromCondition) {
  Edge e;
  e.lineStyle = LineStyle(style);
  e.weight = Weight(weight);
  e.color = color & 0xFFFFFF;
  e.fromCondition = fromCondition != 0;
  return e;
}

int HAlign(LONG v) {
  static const int k[] = {excel::xlGeneral, excel::xlLeft, excel::xlCenter,
                          excel::xlRight, excel::xlFill, excel::xlJustify,
                          excel::xlCenterAcrossSelection, excel::xlDistributed};
  return OneOf(v, k) ? v : excel::xlGeneral;
}

int VAlign(LONG v, int fallback) {
  static const int k[] = {excel::xlTop, excel::xlCenter, excel::xlBottom,
                          excel::xlJustify, excel::xlDistributed};
  return OneOf(v, k) ? v : fallback;
}

int Orientation(LONG v) {
  static const int k[] = {excel::xlHorizontal, excel::xlUpward, excel::xlDownward,
                          excel::xlVertical};
  if (OneOf(v, k)) return v;
  if (v >= -90 && v <= 90) return v;
  return excel::xlHorizontal;
}

int Pattern(LONG v) {
  static const int k[] = {0, excel::xlNone, excel::xlAutomatic, excel::xlPatternSolid, excel::xlPatternChecker,
                          excel::xlPatternSemiGray75, excel::xlPatternLightHorizontal,
                          excel::xlPatternLightVertical, excel::xlPatternLightDown, excel::xlPatternLightUp,
                          excel::xlPatternGrid, excel::xlPatternCrissCross, excel::xlPatternGray16,
                          excel::xlPatternGray8, excel::xlPatternGray25, excel::xlPatternGray50,
                          excel::xlPatternGray75, excel::xlPatternHorizontal, excel::xlPatternVertical,
                          excel::xlPatternDown, excel::xlPatternUp, excel::xlPatternLinearGradient,
                          excel::xlPatternRectangularGradient};
  return OneOf(v, k) ? v : excel::xlPatternSolid;
}

int Underline(LONG v) {
  static const int k[] = {excel::xlUnderlineStyleSingle, excel::xlUnderlineStyleDouble,
                          excel::xlUnderlineStyleSingleAccounting, excel::xlUnderlineStyleDoubleAccounting};
  return OneOf(v, k) ? v : excel::xlUnderlineStyleNone;
}

int ArrowStyle(LONG v) { return v >= 1 && v <= 6 ? v : excel::msoArrowheadNone; }
int ArrowSize(LONG v) { return v >= 1 && v <= 3 ? v : 2; }

// A field of type T at `p`, whatever its alignment.
template <typename T>
T Read(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <std::size_t N>
std::u16string Str(const WCHAR (&field)[N]) {
  return FieldString(field, N);
}

using link::FieldOffset;
using link::kBorderEdgeFields;
using link::kCellRecordFields;

// The cell record's field `name` as a T, read from the record's bytes b.
#define QG_FIELD(T, name) Read<T>(b + FieldOffset(kCellRecordFields, name))

// An edge or diagonal lying at p; a diagonal has no condition flag.
Edge ReadEdge(const std::uint8_t* p, bool hasCondition) {
  return DecodeEdge(Read<LONG>(p + FieldOffset(kBorderEdgeFields, "nLineStyle")),
                    Read<LONG>(p + FieldOffset(kBorderEdgeFields, "nWeight")),
                    Read<DWORD>(p + FieldOffset(kBorderEdgeFields, "crColor")),
                    hasCondition ? Read<BYTE>(p + FieldOffset(kBorderEdgeFields, "bFromCondition")) : 0);
}

}  // namespace

const char* DecodeStatusText(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::kOk: return "ok";
    case DecodeStatus::kUnknownSize: return "unknown record size";
    case DecodeStatus::kSizeFieldMismatch: return "size field disagrees with the byte count";
    case DecodeStatus::kNoData: return "no data";
  }
  return "unknown status";
}

std::uint32_t RecordSizeField(const void* bytes, std::size_t size) {
  if (bytes == nullptr || size < 4) return 0;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}

std::string DescribeRejection(const void* bytes, std::size_t size, DecodeStatus status) {
  std::string s = "record of " + std::to_string(size) + " bytes: " + DecodeStatusText(status);
  if (status == DecodeStatus::kSizeFieldMismatch)
    s += " (size field " + std::to_string(RecordSizeField(bytes, size)) + ")";
  return s;
}

DecodeStatus DecodeCellFields(const void* bytes, std::size_t size, CellBox* box, CellLook* look) {
  if (bytes == nullptr) return DecodeStatus::kNoData;
  if (size != kCellRecordSize) return DecodeStatus::kUnknownSize;
  if (RecordSizeField(bytes, size) != kCellRecordSize) return DecodeStatus::kSizeFieldMismatch;
  static_assert(sizeof(CellRecord) == kCellRecordSize);
  // The record may sit at any address in a message buffer: each field is copied out on its own,
  // which also spares copying the 13 KB record for the few hundred bytes of its numbers.
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  if (box) {
    box->left = Finite(QG_FIELD(double, "dLeft"));
    box->top = Finite(QG_FIELD(double, "dTop"));
    box->width = Length(QG_FIELD(double, "dWidth"));
    box->height = Length(QG_FIELD(double, "dHeight"));
    box->mergeWidth = Length(QG_FIELD(double, "dMergeWidth"));
    box->mergeHeight = Length(QG_FIELD(double, "dMergeHeight"));
  }
  if (look) {
    CellLook& c = *look;
    c.fontSize = Finite(QG_FIELD(double, "dFontSize"), 0, 1638);
    c.orientation = Orientation(QG_FIELD(LONG, "nOrientation"));
    c.indentLevel = std::clamp<LONG>(QG_FIELD(LONG, "nIndentLevel"), 0, 250);
    c.hAlign = HAlign(QG_FIELD(LONG, "nHAlign"));
    c.vAlign = VAlign(QG_FIELD(LONG, "nVAlign"), excel::xlBottom);
    c.fillColor = QG_FIELD(DWORD, "crFillColor") & 0xFFFFFF;
    c.fillColorIndex = QG_FIELD(LONG, "nFillColorIndex");
    c.pattern = Pattern(QG_FIELD(LONG, "nPattern"));
    c.patternColor = QG_FIELD(DWORD, "crPatternColor") & 0xFFFFFF;
    c.underline = Underline(QG_FIELD(LONG, "nUnderline"));
    c.fontColor = QG_FIELD(DWORD, "crFontColor") & 0xFFFFFF;
    c.wrapText = QG_FIELD(BYTE, "bWrapText") != 0;
    c.bold = QG_FIELD(BYTE, "bBold") != 0;
    c.italic = QG_FIELD(BYTE, "bItalic") != 0;
    c.strikethrough = QG_FIELD(BYTE, "bStrikethrough") != 0;
    const DWORD textFlags = QG_FIELD(DWORD, "nTextFlags");
    c.hasValue = (textFlags & kTextHasValue) != 0;
    c.shrinkToFit = (textFlags & kTextShrinkToFit) != 0;
    c.edgeLeft = ReadEdge(b + FieldOffset(kCellRecordFields, "edgeLeft"), true);
    c.edgeTop = ReadEdge(b + FieldOffset(kCellRecordFields, "edgeTop"), true);
    c.edgeRight = ReadEdge(b + FieldOffset(kCellRecordFields, "edgeRight"), true);
    c.edgeBottom = ReadEdge(b + FieldOffset(kCellRecordFields, "edgeBottom"), true);
    c.diagonalDown = ReadEdge(b + FieldOffset(kCellRecordFields, "diagonalDown"), false);
    c.diagonalUp = ReadEdge(b + FieldOffset(kCellRecordFields, "diagonalUp"), false);
  }
  return DecodeStatus::kOk;
}

std::size_t RecordStringUnits(const void* field, std::size_t units) {
  const auto* p = static_cast<const std::uint8_t*>(field);
  std::size_t n = 0;
  while (n < units && (p[2 * n] | p[2 * n + 1]) != 0) ++n;
  return n;
}

void ReadRecordString(const void* field, std::size_t units, std::u16string* out) {
  const std::size_t n = RecordStringUnits(field, units);
  out->resize(n);
  if (n) std::memcpy(out->data(), field, n * 2);
}

DecodeStatus DecodeCellRecord(const void* bytes, std::size_t size, CellData* out) {
  CellData c;
  const DecodeStatus st = DecodeCellFields(bytes, size, &c, &c);
  if (st != DecodeStatus::kOk) return st;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  // The text fields in wire order.
  std::u16string* const texts[] = {&c.address,  &c.mergeAddress, &c.text,        &c.formula,
                                   &c.fontRuns, &c.fontName,     &c.areaAddress, &c.sheetName};
  std::size_t next = 0;
  for (const link::RecordField& f : kCellRecordFields)
    if (f.kind == link::FieldKind::kText) ReadRecordString(b + f.offset, f.size / 2, texts[next++]);
  if (out) *out = std::move(c);
  return DecodeStatus::kOk;
}

DecodeStatus DecodeShapeRecord(const void* bytes, std::size_t size, ShapeData* out) {
  if (bytes == nullptr) return DecodeStatus::kNoData;
  if (size != kShapeRecordSize) return DecodeStatus::kUnknownSize;
  if (RecordSizeField(bytes, size) != kShapeRecordSize) return DecodeStatus::kSizeFieldMismatch;
  auto r = std::make_unique<ShapeRecord>();
  std::memcpy(r.get(), bytes, sizeof(ShapeRecord));

  ShapeData s;
  s.left = Finite(r->dLeft);
  s.top = Finite(r->dTop);
  s.width = Length(r->dWidth);
  s.height = Length(r->dHeight);
  s.rotation = Finite(r->dRotation, -36000, 36000);
  s.fontSize = Finite(r->dFontSize, 0, 1638);
  s.lineWeight = Finite(r->dLineWeight, 0, 1584);
  s.lineTransparency = Finite(r->dLineTransparency, 0, 1);
  s.fillTransparency = Finite(r->dFillTransparency, 0, 1);
  s.adjust1 = Finite(r->dAdjust1);
  s.adjust2 = Finite(r->dAdjust2);
  s.lineVisible = r->nLineVisible;
  s.lineColor = r->crLineColor & 0xFFFFFF;
  s.lineDashStyle = r->nLineDashStyle >= 1 && r->nLineDashStyle <= 8 ? r->nLineDashStyle : 1;
  s.beginArrowStyle = ArrowStyle(r->nBeginArrowStyle);
  s.beginArrowLength = ArrowSize(r->nBeginArrowLength);
  s.beginArrowWidth = ArrowSize(r->nBeginArrowWidth);
  s.endArrowStyle = ArrowStyle(r->nEndArrowStyle);
  s.endArrowLength = ArrowSize(r->nEndArrowLength);
  s.endArrowWidth = ArrowSize(r->nEndArrowWidth);
  s.fillColor = r->crFillColor & 0xFFFFFF;
  s.fillVisible = r->nFillVisible;
  s.verticalFlip = r->nVerticalFlip;
  s.horizontalFlip = r->nHorizontalFlip;
  s.type = r->nType;
  s.autoShapeType = r->nAutoShapeType;
  s.formControlType = r->nFormControlType;
  s.value = r->nValue;
  s.max = r->nMax;
  s.min = r->nMin;
  s.hAlign = HAlign(r->nHAlign);
  if (s.hAlign == excel::xlGeneral && r->nHAlign != excel::xlGeneral) s.hAlign = excel::xlLeft;
  s.vAlign = VAlign(r->nVAlign, excel::xlTop);
  s.underline = Underline(r->nUnderline);
  s.fontColor = DWORD(r->crFontColor) & 0xFFFFFF;
  s.connector = r->nConnector;
  s.connectorType = r->nConnectorType >= 1 && r->nConnectorType <= 3 ? r->nConnectorType : 1;
  s.bold = r->bBold != 0;
  s.italic = r->bItalic != 0;
  s.picturePath = Str(r->szPicturePath);
  s.fontName = Str(r->szFontName);
  s.text = Str(r->szText);
  if (out) *out = std::move(s);
  return DecodeStatus::kOk;
}

DecodeStatus DecodeRecord(const void* bytes, std::size_t size, DecodedRecord* out) {
  if (out) *out = std::monostate{};
  if (bytes == nullptr) return DecodeStatus::kNoData;
  if (size == kCellRecordSize) {
    CellData c;
    const DecodeStatus st = DecodeCellRecord(bytes, size, &c);
    if (st == DecodeStatus::kOk && out) *out = std::move(c);
    return st;
  }
  if (size == kShapeRecordSize) {
    ShapeData s;
    const DecodeStatus st = DecodeShapeRecord(bytes, size, &s);
    if (st == DecodeStatus::kOk && out) *out = std::move(s);
    return st;
  }
  return DecodeStatus::kUnknownSize;
}

}  // namespace qg::companion
