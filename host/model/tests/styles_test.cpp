#include "host/model/styles.h"

#include <gtest/gtest.h>

#include "host/model/units.h"

namespace qg::model {
namespace {

using namespace xlc;

TEST(StylesTest, BorderStylesMapToExcelLineStyleAndWeight) {
  struct { BorderStyle style; int32_t lineStyle; int32_t weight; } cases[] = {
      {BorderStyle::None, xlLineStyleNone, xlThin},
      {BorderStyle::Thin, xlContinuous, xlThin},
      {BorderStyle::Medium, xlContinuous, xlMedium},
      {BorderStyle::Thick, xlContinuous, xlThick},
      {BorderStyle::Hair, xlContinuous, xlHairline},
      {BorderStyle::Dashed, xlDash, xlThin},
      {BorderStyle::MediumDashed, xlDash, xlMedium},
      {BorderStyle::Dotted, xlDot, xlThin},
      {BorderStyle::Double, xlDouble, xlThick},
      {BorderStyle::DashDot, xlDashDot, xlThin},
      {BorderStyle::MediumDashDot, xlDashDot, xlMedium},
      {BorderStyle::DashDotDot, xlDashDotDot, xlThin},
      {BorderStyle::MediumDashDotDot, xlDashDotDot, xlMedium},
      {BorderStyle::SlantDashDot, xlSlantDashDot, xlMedium},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExcelLineStyle(c.style), c.lineStyle) << int(c.style);
    EXPECT_EQ(ExcelBorderWeight(c.style), c.weight) << int(c.style);
    if (c.style != BorderStyle::None) {
      EXPECT_EQ(BorderStyleFromExcel(c.lineStyle, c.weight), c.style) << int(c.style);
    }
  }
}

TEST(StylesTest, OrientationFromTextRotation) {
  struct { int32_t rotation; int32_t orientation; } cases[] = {
      {0, xlHorizontal}, {255, xlVertical}, {90, xlUpward}, {180, xlDownward},
      {45, 45},          {135, -45},        {91, -1}};
  for (const auto& c : cases) {
    Alignment a;
    a.rotation = c.rotation;
    EXPECT_EQ(a.ExcelOrientation(), c.orientation) << c.rotation;
  }
}

TEST(StylesTest, TablesStartWithDefaultsAndDedupe) {
  Styles s;
  EXPECT_EQ(s.fonts.size(), 1u);
  EXPECT_EQ(s.DefaultFont().name, u"Calibri");
  EXPECT_EQ(s.Format(12345).font, 0u);  // out of range falls back to format 0
  Font bold;
  bold.bold = true;
  uint32_t a = s.AddFont(bold), b = s.AddFont(bold);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, 1u);
  Font red = bold;
  red.color = Color::FromRgb(0x0000FF);
  EXPECT_EQ(s.AddFont(red), 2u);
  EXPECT_EQ(s.AddFont(Font{}), 0u);
}

TEST(StylesTest, NumberFormats) {
  Styles s;
  EXPECT_EQ(s.NumberFormatCode(0), u"General");
  EXPECT_EQ(s.NumberFormatCode(14), u"m/d/yyyy");
  EXPECT_EQ(s.NumberFormatCode(49), u"@");
  EXPECT_EQ(s.NumberFormatCode(200), u"General");  // unknown id
  EXPECT_EQ(s.AddNumberFormat(u"0.00"), 2u);        // built-in code reuses its id
  uint32_t id = s.AddNumberFormat(u"0.000 \"kg\"");
  EXPECT_EQ(id, 164u);
  EXPECT_EQ(s.AddNumberFormat(u"0.000 \"kg\""), 164u);
  EXPECT_EQ(s.NumberFormatCode(id), u"0.000 \"kg\"");
}

TEST(UnitsTest, ColumnWidthsInPoints) {
  EXPECT_EQ(MaxDigitWidth(u"Calibri", 11), 7);
  EXPECT_EQ(MaxDigitWidth(u"Arial", 10), 7);
  EXPECT_EQ(MaxDigitWidth(u"Calibri", 12), 8);
  // Books whose default font is SimSun 11 or MS PGothic 11 have a standard width of 8.38
  // characters, 72 pixels: 8-pixel digits.
  for (const char16_t* cjk : {u"\u5B8B\u4F53", u"SimSun", u"MS PGothic", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"}) {
    EXPECT_EQ(MaxDigitWidth(cjk, 11), 8);
    EXPECT_EQ(DefaultColumnPixels(8, MaxDigitWidth(cjk, 11)), 72);
    EXPECT_DOUBLE_EQ(PixelsToDisplayedColumnWidth(72, MaxDigitWidth(cjk, 11)), 8.38);
  }
  EXPECT_EQ(ColumnWidthToPixels(9.140625, 7), 64);
  EXPECT_DOUBLE_EQ(ColumnWidthToPoints(9.140625, 7), 48.0);
  EXPECT_DOUBLE_EQ(ColumnWidthToPoints(13.7109375, 7), 72.0);  // 96 px
  EXPECT_EQ(DefaultColumnPixels(8, 7), 64);
  EXPECT_EQ(DefaultColumnPixels(10, 7), 80);
  EXPECT_DOUBLE_EQ(PixelsToDisplayedColumnWidth(64, 7), 8.43);
  EXPECT_DOUBLE_EQ(PointsToColumnWidth(48, 7), 9.140625);
  EXPECT_EQ(ColumnWidthToPixels(0, 7), 0);
}

}  // namespace
}  // namespace qg::model
