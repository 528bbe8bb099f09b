#include <cmath>

#include <gtest/gtest.h>

#include "companion/record_decode.h"
#include "records.h"

namespace qg::companion {
namespace {

using test::Bytes;
using test::MakeCell;
using test::MakeShape;
using test::SetField;

TEST(DecodeCellRecord, EveryFieldRoundTrips) {
  auto r = MakeCell(10.5, 20.25, 48, 15);
  r->dMergeWidth = 96;
  r->dMergeHeight = 30;
  r->dFontSize = 12.5;
  r->nOrientation = 45;
  r->nIndentLevel = 3;
  r->nHAlign = -4152;
  r->nVAlign = -4160;
  r->crFillColor = 0x00ABCDEF;
  r->nFillColorIndex = 6;
  r->nPattern = -4125;
  r->crPatternColor = 0x00102030;
  r->nUnderline = -4119;
  r->crFontColor = 0x000000FF;
  r->bWrapText = 1;
  r->bBold = 1;
  r->bItalic = 1;
  r->bStrikethrough = 1;
  r->edgeLeft = {1, 1, 0x11, 0, {}};
  r->edgeTop = {-4115, 2, 0x22, 1, {}};
  r->edgeRight = {-4119, -4138, 0x33, 0, {}};
  r->edgeBottom = {5, 4, 0x44, 1, {}};
  r->diagonalDown = {4, 2, 0x55};
  r->diagonalUp = {-4118, 1, 0x66};
  SetField(r->szAddress, u"$C$5");
  SetField(r->szMergeAddress, u"$C$5:$D$6");
  SetField(r->szText, u"Total \\{net\\} 日本");
  SetField(r->szFormula, u"=SUM(A1:A4)");
  SetField(r->szFontRuns, u"F|b0|i0|s0|0:F|b1|i0|s0|1");
  SetField(r->szFontName, u"Arial");
  SetField(r->szAreaAddress, u"$A$1:$D$9");
  SetField(r->szSheetName, u"表1");
  const auto b = Bytes(*r);

  CellData c;
  ASSERT_EQ(DecodeCellRecord(b.data(), b.size(), &c), DecodeStatus::kOk);
  EXPECT_EQ(c.left, 10.5);
  EXPECT_EQ(c.top, 20.25);
  EXPECT_EQ(c.width, 48);
  EXPECT_EQ(c.height, 15);
  EXPECT_EQ(c.mergeWidth, 96);
  EXPECT_EQ(c.mergeHeight, 30);
  EXPECT_EQ(c.fontSize, 12.5);
  EXPECT_EQ(c.orientation, 45);
  EXPECT_EQ(c.indentLevel, 3);
  EXPECT_EQ(c.hAlign, -4152);
  EXPECT_EQ(c.vAlign, -4160);
  EXPECT_EQ(c.fillColor, 0xABCDEFu);
  EXPECT_EQ(c.fillColorIndex, 6);
  EXPECT_EQ(c.pattern, -4125);
  EXPECT_EQ(c.patternColor, 0x102030u);
  EXPECT_EQ(c.underline, -4119);
  EXPECT_EQ(c.fontColor, 0xFFu);
  EXPECT_TRUE(c.wrapText && c.bold && c.italic && c.strikethrough);
  EXPECT_EQ(c.edgeLeft.lineStyle, 1);
  EXPECT_EQ(c.edgeLeft.weight, 1);
  EXPECT_EQ(c.edgeLeft.color, 0x11u);
  EXPECT_FALSE(c.edgeLeft.fromCondition);
  EXPECT_EQ(c.edgeTop.lineStyle, -4115);
  EXPECT_TRUE(c.edgeTop.fromCondition);
  EXPECT_EQ(c.edgeRight.lineStyle, -4119);
  EXPECT_EQ(c.edgeRight.weight, -4138);
  EXPECT_EQ(c.edgeBottom.lineStyle, 5);
  EXPECT_EQ(c.edgeBottom.weight, 4);
  EXPECT_EQ(c.edgeBottom.color, 0x44u);
  EXPECT_EQ(c.diagonalDown.lineStyle, 4);
  EXPECT_EQ(c.diagonalDown.color, 0x55u);
  EXPECT_EQ(c.diagonalUp.lineStyle, -4118);
  EXPECT_EQ(c.diagonalUp.weight, 1);
  EXPECT_EQ(c.address, u"$C$5");
  EXPECT_EQ(c.mergeAddress, u"$C$5:$D$6");
  EXPECT_EQ(c.text, u"Total \\{net\\} 日本");
  EXPECT_EQ(c.formula, u"=SUM(A1:A4)");
  EXPECT_EQ(c.fontRuns, u"F|b0|i0|s0|0:F|b1|i0|s0|1");
  EXPECT_EQ(c.fontName, u"Arial");
  EXPECT_EQ(c.areaAddress, u"$A$1:$D$9");
  EXPECT_EQ(c.sheetName, u"表1");
}

TEST(DecodeShapeRecord, EveryFieldRoundTrips) {
  auto r = MakeShape(1, 5, 3, 4, 100, 50);
  r->dRotation = -45;
  r->dFontSize = 9;
  r->dLineWeight = 2.25;
  r->dLineTransparency = 0.5;
  r->dFillTransparency = 0.25;
  r->dAdjust1 = 0.2;
  r->dAdjust2 = 0.4;
  r->crLineColor = 0x000080FF;
  r->nLineDashStyle = 4;
  r->nBeginArrowStyle = 2;
  r->nBeginArrowLength = 3;
  r->nBeginArrowWidth = 1;
  r->nEndArrowStyle = 6;
  r->nEndArrowLength = 1;
  r->nEndArrowWidth = 3;
  r->crFillColor = 0x00FF0000;
  r->nFillVisible = -1;
  r->nVerticalFlip = -1;
  r->nHorizontalFlip = 0;
  r->nFormControlType = 13;
  r->nValue = -4146;
  r->nMax = 100;
  r->nMin = 1;
  r->nHAlign = -4108;
  r->nVAlign = -4108;
  r->nUnderline = 2;
  r->crFontColor = 0x00010203;
  r->nConnector = -1;
  r->nConnectorType = 2;
  r->bBold = 1;
  r->bItalic = 1;
  SetField(r->szPicturePath, u"/tmp/pics/p1.png");
  SetField(r->szFontName, u"MS Gothic");
  SetField(r->szText, u"Box text");
  const auto b = Bytes(*r);

  ShapeData s;
  ASSERT_EQ(DecodeShapeRecord(b.data(), b.size(), &s), DecodeStatus::kOk);
  EXPECT_EQ(s.type, 1);
  EXPECT_EQ(s.autoShapeType, 5);
  EXPECT_EQ(s.left, 3);
  EXPECT_EQ(s.top, 4);
  EXPECT_EQ(s.width, 100);
  EXPECT_EQ(s.height, 50);
  EXPECT_EQ(s.rotation, -45);
  EXPECT_EQ(s.fontSize, 9);
  EXPECT_EQ(s.lineWeight, 2.25);
  EXPECT_EQ(s.lineTransparency, 0.5);
  EXPECT_EQ(s.fillTransparency, 0.25);
  EXPECT_EQ(s.adjust1, 0.2);
  EXPECT_EQ(s.adjust2, 0.4);
  EXPECT_TRUE(s.HasLine());
  EXPECT_EQ(s.lineColor, 0x80FFu);
  EXPECT_EQ(s.lineDashStyle, 4);
  EXPECT_EQ(s.beginArrowStyle, 2);
  EXPECT_EQ(s.beginArrowLength, 3);
  EXPECT_EQ(s.beginArrowWidth, 1);
  EXPECT_EQ(s.endArrowStyle, 6);
  EXPECT_EQ(s.endArrowLength, 1);
  EXPECT_EQ(s.endArrowWidth, 3);
  EXPECT_EQ(s.fillColor, 0xFF0000u);
  EXPECT_TRUE(s.HasFill());
  EXPECT_TRUE(s.FlipV());
  EXPECT_FALSE(s.FlipH());
  EXPECT_EQ(s.formControlType, 13);
  EXPECT_EQ(s.value, -4146);
  EXPECT_EQ(s.max, 100);
  EXPECT_EQ(s.min, 1);
  EXPECT_EQ(s.hAlign, -4108);
  EXPECT_EQ(s.vAlign, -4108);
  EXPECT_EQ(s.underline, 2);
  EXPECT_EQ(s.fontColor, 0x010203u);
  EXPECT_EQ(s.connector, -1);
  EXPECT_EQ(s.connectorType, 2);
  EXPECT_TRUE(s.bold && s.italic);
  EXPECT_EQ(s.picturePath, u"/tmp/pics/p1.png");
  EXPECT_EQ(s.fontName, u"MS Gothic");
  EXPECT_EQ(s.text, u"Box text");
}

TEST(DecodeRecord, RefusesWrongSizes) {
  auto cell = Bytes(*MakeCell(0, 0, 1, 1));
  auto shape = Bytes(*MakeShape(1, 1, 0, 0, 1, 1));
  struct Case {
    std::vector<std::uint8_t> bytes;
    DecodeStatus expected;
  };
  std::vector<Case> cases;
  cases.push_back({cell, DecodeStatus::kOk});
  cases.push_back({shape, DecodeStatus::kOk});
  cases.push_back({std::vector<std::uint8_t>(cell.begin(), cell.end() - 1), DecodeStatus::kUnknownSize});
  cases.push_back({std::vector<std::uint8_t>(100, 0), DecodeStatus::kUnknownSize});
  cases.push_back({{}, DecodeStatus::kUnknownSize});
  auto badField = cell;
  badField[0] = 0xD0;  // 5072 in a 13064-byte record
  badField[1] = 0x13;
  cases.push_back({badField, DecodeStatus::kSizeFieldMismatch});
  auto badShape = shape;
  badShape[0] = 0;
  badShape[1] = 0;
  cases.push_back({badShape, DecodeStatus::kSizeFieldMismatch});
  auto grown = cell;
  grown.resize(13064 + 8);
  cases.push_back({grown, DecodeStatus::kUnknownSize});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    DecodedRecord r;
    const std::uint8_t dummy = 0;
    const void* data = cases[i].bytes.empty() ? &dummy : cases[i].bytes.data();
    EXPECT_EQ(DecodeRecord(data, cases[i].bytes.size(), &r), cases[i].expected) << i;
    EXPECT_EQ(std::holds_alternative<std::monostate>(r), cases[i].expected != DecodeStatus::kOk) << i;
  }
  DecodedRecord r;
  EXPECT_EQ(DecodeRecord(nullptr, 13064, &r), DecodeStatus::kNoData);
}

TEST(DecodeCellRecord, StringsStopAtTheirFieldEnd) {
  auto r = MakeCell(0, 0, 10, 10);
  // szText full to the last unit with no terminator; szFormula right after it starts with "=X".
  for (std::size_t i = 0; i < kCellTextUnits; ++i) r->szText[i] = u'a' + i % 26;
  SetField(r->szFormula, u"=X");
  for (auto& u : r->szSheetName) u = u'S';  // last field before nTextFlags, no terminator
  r->nTextFlags = 0x00410041;               // "AA" if a reader ran on
  const auto b = Bytes(*r);
  CellData c;
  ASSERT_EQ(DecodeCellRecord(b.data(), b.size(), &c), DecodeStatus::kOk);
  EXPECT_EQ(c.text.size(), kCellTextUnits);
  EXPECT_EQ(c.text.back(), char16_t(u'a' + (kCellTextUnits - 1) % 26));
  EXPECT_EQ(c.text.find(u'='), std::u16string::npos);
  EXPECT_EQ(c.formula, u"=X");
  EXPECT_EQ(c.sheetName, std::u16string(kSheetNameUnits, u'S'));
}

TEST(DecodeShapeRecord, StringsStopAtTheirFieldEnd) {
  auto r = MakeShape(17, 1, 0, 0, 10, 10);
  for (auto& u : r->szText) u = u'x';
  r->wReserved = 'Z';
  const auto b = Bytes(*r);
  ShapeData s;
  ASSERT_EQ(DecodeShapeRecord(b.data(), b.size(), &s), DecodeStatus::kOk);
  EXPECT_EQ(s.text, std::u16string(kShapeTextUnits, u'x'));
}

TEST(DecodeCellRecord, OutOfRangeValuesAreSanitised) {
  auto r = MakeCell(NAN, INFINITY, -5, 1e300);
  r->dFontSize = -3;
  r->nOrientation = 1234;
  r->nIndentLevel = -7;
  r->nHAlign = 99;
  r->nVAlign = 42;
  r->nPattern = 777;
  r->nUnderline = 0;
  r->edgeLeft = {777, 99, 0xFF123456, 5, {}};
  r->crFontColor = 0xFF000000;
  r->bBold = 7;
  const auto b = Bytes(*r);
  CellData c;
  ASSERT_EQ(DecodeCellRecord(b.data(), b.size(), &c), DecodeStatus::kOk);
  EXPECT_EQ(c.left, 0);
  EXPECT_EQ(c.top, 0);
  EXPECT_EQ(c.width, 0);
  EXPECT_EQ(c.height, 1e9);
  EXPECT_EQ(c.fontSize, 0);
  EXPECT_EQ(c.orientation, -4128);
  EXPECT_EQ(c.indentLevel, 0);
  EXPECT_EQ(c.hAlign, 1);
  EXPECT_EQ(c.vAlign, -4107);
  EXPECT_EQ(c.pattern, 1);
  EXPECT_EQ(c.underline, -4142);
  EXPECT_EQ(c.edgeLeft.lineStyle, -4142);
  EXPECT_FALSE(c.edgeLeft.Drawn());
  EXPECT_EQ(c.edgeLeft.weight, 2);
  EXPECT_EQ(c.edgeLeft.color, 0x123456u);
  EXPECT_TRUE(c.edgeLeft.fromCondition);
  EXPECT_EQ(c.fontColor, 0u);
  EXPECT_TRUE(c.bold);
  EXPECT_TRUE(c.Hidden());
}

}  // namespace
}  // namespace qg::companion
