// The records are read by another process: check the bytes, not just the struct.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "link/cell_record.h"
#include "link/record_fields.h"
#include "link/shape_record.h"

namespace {

template <typename T>
std::vector<std::uint8_t> Bytes(const T& record) {
  std::vector<std::uint8_t> b(sizeof(T));
  std::memcpy(b.data(), &record, sizeof(T));
  return b;
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::uint32_t(b[off]) | std::uint32_t(b[off + 1]) << 8 | std::uint32_t(b[off + 2]) << 16 |
         std::uint32_t(b[off + 3]) << 24;
}

double DoubleAt(const std::vector<std::uint8_t>& b, std::size_t off) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[off + i];
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

char16_t UnitAt(const std::vector<std::uint8_t>& b, std::size_t off) {
  return char16_t(b[off] | b[off + 1] << 8);
}

TEST(CellRecordLayout, FieldsLandAtTheirWireOffsets) {
  CellRecord r{};
  r.cbSize = kCellRecordSize;
  r.dLeft = 1.5;
  r.dTop = 2.5;
  r.dWidth = 48.0;
  r.dHeight = 15.0;
  r.dMergeWidth = 96.0;
  r.dMergeHeight = 30.0;
  r.dFontSize = 11.0;
  r.nOrientation = -4171;
  r.nIndentLevel = 2;
  r.nHAlign = -4108;
  r.nVAlign = -4107;
  r.crFillColor = 0x00C0FFEE;
  r.nFillColorIndex = -4142;
  r.nPattern = 17;
  r.crPatternColor = 0x00112233;
  r.nUnderline = 2;
  r.crFontColor = 0x000000FF;
  r.bWrapText = 1;
  r.bBold = 1;
  r.bItalic = 1;
  r.bStrikethrough = 1;
  r.edgeLeft = {1, 2, 0x10, 0, {}};
  r.edgeTop = {-4115, -4138, 0x20, 1, {}};
  r.edgeRight = {4, 4, 0x30, 0, {}};
  r.edgeBottom = {-4119, 4, 0x40, 1, {}};
  r.diagonalDown = {1, 1, 0x50};
  r.diagonalUp = {13, -4138, 0x60};
  r.szAddress[0] = u'$';
  r.szMergeAddress[0] = u'M';
  r.szText[0] = u'T';
  r.szText[kCellTextUnits - 1] = u'e';
  r.szFormula[0] = u'=';
  r.szFontRuns[0] = u'R';
  r.szFontName[0] = u'F';
  r.szAreaAddress[0] = u'A';
  r.szSheetName[0] = u'S';
  r.szSheetName[kSheetNameUnits - 1] = u'z';
  const auto b = Bytes(r);

  EXPECT_EQ(U32At(b, 0), 13064u);
  EXPECT_EQ(U32At(b, 4), 0u);
  EXPECT_EQ(DoubleAt(b, 8), 1.5);
  EXPECT_EQ(DoubleAt(b, 16), 2.5);
  EXPECT_EQ(DoubleAt(b, 24), 48.0);
  EXPECT_EQ(DoubleAt(b, 32), 15.0);
  EXPECT_EQ(DoubleAt(b, 40), 96.0);
  EXPECT_EQ(DoubleAt(b, 48), 30.0);
  EXPECT_EQ(DoubleAt(b, 56), 11.0);
  EXPECT_EQ(std::int32_t(U32At(b, 64)), -4171);
  EXPECT_EQ(U32At(b, 68), 2u);
  EXPECT_EQ(std::int32_t(U32At(b, 72)), -4108);
  EXPECT_EQ(std::int32_t(U32At(b, 76)), -4107);
  EXPECT_EQ(U32At(b, 80), 0x00C0FFEEu);
  EXPECT_EQ(std::int32_t(U32At(b, 84)), -4142);
  EXPECT_EQ(U32At(b, 88), 17u);
  EXPECT_EQ(U32At(b, 92), 0x00112233u);
  EXPECT_EQ(U32At(b, 96), 2u);
  EXPECT_EQ(U32At(b, 100), 0xFFu);
  EXPECT_EQ(b[104], 1);
  EXPECT_EQ(b[105], 1);
  EXPECT_EQ(b[106], 1);
  EXPECT_EQ(b[107], 1);
  // Edges: style, weight, colour, condition flag, three zero bytes.
  const std::size_t edges[] = {108, 124, 140, 156};
  const std::int32_t styles[] = {1, -4115, 4, -4119};
  const std::uint32_t colours[] = {0x10, 0x20, 0x30, 0x40};
  const std::uint8_t conds[] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::int32_t(U32At(b, edges[i])), styles[i]) << i;
    EXPECT_EQ(U32At(b, edges[i] + 8), colours[i]) << i;
    EXPECT_EQ(b[edges[i] + 12], conds[i]) << i;
    EXPECT_EQ(b[edges[i] + 13] | b[edges[i] + 14] | b[edges[i] + 15], 0) << i;
  }
  EXPECT_EQ(std::int32_t(U32At(b, 124 + 4)), -4138);
  EXPECT_EQ(U32At(b, 172), 1u);
  EXPECT_EQ(U32At(b, 180), 0x50u);
  EXPECT_EQ(U32At(b, 184), 13u);
  EXPECT_EQ(std::int32_t(U32At(b, 188)), -4138);
  EXPECT_EQ(U32At(b, 192), 0x60u);
  EXPECT_EQ(UnitAt(b, 196), u'$');
  EXPECT_EQ(UnitAt(b, 260), u'M');
  EXPECT_EQ(UnitAt(b, 388), u'T');
  EXPECT_EQ(UnitAt(b, 388 + 2 * 4095), u'e');
  EXPECT_EQ(UnitAt(b, 8580), u'=');
  EXPECT_EQ(UnitAt(b, 10116), u'R');
  EXPECT_EQ(UnitAt(b, 12164), u'F');
  EXPECT_EQ(UnitAt(b, 12676), u'A');
  EXPECT_EQ(UnitAt(b, 12804), u'S');
  EXPECT_EQ(UnitAt(b, 12804 + 2 * 127), u'z');
  EXPECT_EQ(U32At(b, 13060), 0u);
}

TEST(ShapeRecordLayout, FieldsLandAtTheirWireOffsets) {
  ShapeRecord r{};
  r.cbSize = kShapeRecordSize;
  r.dLeft = 1;
  r.dTop = 2;
  r.dWidth = 3;
  r.dHeight = 4;
  r.dRotation = -45;
  r.dFontSize = 6;
  r.dLineWeight = 7;
  r.dLineTransparency = 0.25;
  r.dFillTransparency = 0.5;
  r.dAdjust1 = 10;
  r.dAdjust2 = 11;
  const LONG ints[] = {-1, 0x000080FF, 4, 2, 1, 3, 5, 2, 3, 0x00FF0000, -1, 0, -1,
                       1, 5, 13, -4146, 100, 1, -4108, -4160, 2, 0x00010203, -1, 2};
  LONG* fields[] = {&r.nLineVisible, reinterpret_cast<LONG*>(&r.crLineColor), &r.nLineDashStyle,
                    &r.nBeginArrowStyle, &r.nBeginArrowLength, &r.nBeginArrowWidth,
                    &r.nEndArrowStyle, &r.nEndArrowLength, &r.nEndArrowWidth,
                    reinterpret_cast<LONG*>(&r.crFillColor), &r.nFillVisible, &r.nVerticalFlip,
                    &r.nHorizontalFlip, &r.nType, &r.nAutoShapeType, &r.nFormControlType,
                    &r.nValue, &r.nMax, &r.nMin, &r.nHAlign, &r.nVAlign, &r.nUnderline,
                    &r.crFontColor, &r.nConnector, &r.nConnectorType};
  static_assert(std::size(ints) == std::size(fields));
  for (std::size_t i = 0; i < std::size(ints); ++i) *fields[i] = ints[i];
  r.bBold = 1;
  r.bItalic = 1;
  r.szPicturePath[0] = u'/';
  r.szPicturePath[kPicturePathUnits - 1] = u'p';
  r.szFontName[0] = u'F';
  r.szText[0] = u'T';
  r.szText[kShapeTextUnits - 1] = u't';
  const auto b = Bytes(r);

  EXPECT_EQ(U32At(b, 0), 5072u);
  EXPECT_EQ(U32At(b, 4), 0u);
  const double doubles[] = {1, 2, 3, 4, -45, 6, 7, 0.25, 0.5, 10, 11};
  for (std::size_t i = 0; i < std::size(doubles); ++i)
    EXPECT_EQ(DoubleAt(b, 8 + 8 * i), doubles[i]) << i;
  for (std::size_t i = 0; i < std::size(ints); ++i)
    EXPECT_EQ(std::int32_t(U32At(b, 96 + 4 * i)), ints[i]) << i;
  EXPECT_EQ(b[196], 1);
  EXPECT_EQ(b[197], 1);
  EXPECT_EQ(UnitAt(b, 198), u'/');
  EXPECT_EQ(UnitAt(b, 198 + 2 * 259), u'p');
  EXPECT_EQ(UnitAt(b, 718), u'F');
  EXPECT_EQ(UnitAt(b, 974), u'T');
  EXPECT_EQ(UnitAt(b, 974 + 2 * 2047), u't');
  EXPECT_EQ(b[5070] | b[5071], 0);
}

TEST(RecordLayout, ZeroedRecordsAreAllZeroBytes) {
  CellRecord c{};
  ShapeRecord s{};
  for (auto v : Bytes(c)) ASSERT_EQ(v, 0);
  for (auto v : Bytes(s)) ASSERT_EQ(v, 0);
}

}  // namespace

namespace {

using qg::link::FieldKind;
using qg::link::RecordField;

struct WireField {
  const char* name;
  std::uint32_t offset, size;
};

// The published layouts, field by field, against the field tables everything else walks.
void ExpectTable(std::span<const RecordField> table, std::span<const WireField> wire) {
  ASSERT_EQ(table.size(), wire.size());
  for (std::size_t i = 0; i < wire.size(); ++i) {
    EXPECT_EQ(table[i].name, wire[i].name) << i;
    EXPECT_EQ(table[i].offset, wire[i].offset) << wire[i].name;
    EXPECT_EQ(table[i].size, wire[i].size) << wire[i].name;
  }
}

TEST(RecordFieldTable, MatchesThePublishedLayouts) {
  static const WireField kCell[] = {
      {"cbSize", 0, 4}, {"nReserved", 4, 4}, {"dLeft", 8, 8}, {"dTop", 16, 8}, {"dWidth", 24, 8},
      {"dHeight", 32, 8}, {"dMergeWidth", 40, 8}, {"dMergeHeight", 48, 8}, {"dFontSize", 56, 8},
      {"nOrientation", 64, 4}, {"nIndentLevel", 68, 4}, {"nHAlign", 72, 4}, {"nVAlign", 76, 4},
      {"crFillColor", 80, 4}, {"nFillColorIndex", 84, 4}, {"nPattern", 88, 4},
      {"crPatternColor", 92, 4}, {"nUnderline", 96, 4}, {"crFontColor", 100, 4},
      {"bWrapText", 104, 1}, {"bBold", 105, 1}, {"bItalic", 106, 1}, {"bStrikethrough", 107, 1},
      {"edgeLeft", 108, 16}, {"edgeTop", 124, 16}, {"edgeRight", 140, 16}, {"edgeBottom", 156, 16},
      {"diagonalDown", 172, 12}, {"diagonalUp", 184, 12}, {"szAddress", 196, 64},
      {"szMergeAddress", 260, 128}, {"szText", 388, 8192}, {"szFormula", 8580, 1536},
      {"szFontRuns", 10116, 2048}, {"szFontName", 12164, 512}, {"szAreaAddress", 12676, 128},
      {"szSheetName", 12804, 256}, {"nTextFlags", 13060, 4}};
  static const WireField kEdge[] = {
      {"nLineStyle", 0, 4}, {"nWeight", 4, 4}, {"crColor", 8, 4}, {"bFromCondition", 12, 1}, {"bReserved", 13, 3}};
  static const WireField kLine[] = {{"nLineStyle", 0, 4}, {"nWeight", 4, 4}, {"crColor", 8, 4}};
  static const WireField kShape[] = {
      {"cbSize", 0, 4}, {"nReserved", 4, 4}, {"dLeft", 8, 8}, {"dTop", 16, 8}, {"dWidth", 24, 8},
      {"dHeight", 32, 8}, {"dRotation", 40, 8}, {"dFontSize", 48, 8}, {"dLineWeight", 56, 8},
      {"dLineTransparency", 64, 8}, {"dFillTransparency", 72, 8}, {"dAdjust1", 80, 8},
      {"dAdjust2", 88, 8}, {"nLineVisible", 96, 4}, {"crLineColor", 100, 4},
      {"nLineDashStyle", 104, 4}, {"nBeginArrowStyle", 108, 4}, {"nBeginArrowLength", 112, 4},
      {"nBeginArrowWidth", 116, 4}, {"nEndArrowStyle", 120, 4}, {"nEndArrowLength", 124, 4},
      {"nEndArrowWidth", 128, 4}, {"crFillColor", 132, 4}, {"nFillVisible", 136, 4},
      {"nVerticalFlip", 140, 4}, {"nHorizontalFlip", 144, 4}, {"nType", 148, 4},
      {"nAutoShapeType", 152, 4}, {"nFormControlType", 156, 4}, {"nValue", 160, 4},
      {"nMax", 164, 4}, {"nMin", 168, 4}, {"nHAlign", 172, 4}, {"nVAlign", 176, 4},
      {"nUnderline", 180, 4}, {"crFontColor", 184, 4}, {"nConnector", 188, 4},
      {"nConnectorType", 192, 4}, {"bBold", 196, 1}, {"bItalic", 197, 1},
      {"szPicturePath", 198, 520}, {"szFontName", 718, 256}, {"szText", 974, 4096},
      {"wReserved", 5070, 2}};
  ExpectTable(qg::link::kCellRecordFields, kCell);
  ExpectTable(qg::link::kBorderEdgeFields, kEdge);
  ExpectTable(qg::link::kBorderLineFields, kLine);
  ExpectTable(qg::link::kShapeRecordFields, kShape);
}

}  // namespace
