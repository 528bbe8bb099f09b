#include "host/model/color.h"

#include <gtest/gtest.h>

namespace qg::model {
namespace {

TEST(ColorTest, DefaultPaletteIsExcels) {
  const Palette& p = DefaultPalette();
  EXPECT_EQ(p[0], MakeRgb(0, 0, 0));         // 1 black
  EXPECT_EQ(p[2], MakeRgb(255, 0, 0));       // 3 red, stored as 0x0000FF
  EXPECT_EQ(p[2], 0x0000FFu);
  EXPECT_EQ(p[4], 0xFF0000u);                // 5 blue
  EXPECT_EQ(p[14], RgbFromHex(0xC0C0C0));    // 15 silver
  EXPECT_EQ(p[43], RgbFromHex(0xFFCC00));    // 44 gold
  EXPECT_EQ(p[55], RgbFromHex(0x333333));    // 56
}

TEST(ColorTest, RgbFromHexIgnoresAlphaAndSwapsOrder) {
  EXPECT_EQ(RgbFromHex(0xFF123456), MakeRgb(0x12, 0x34, 0x56));
  EXPECT_EQ(RedOf(MakeRgb(1, 2, 3)), 1);
  EXPECT_EQ(BlueOf(MakeRgb(1, 2, 3)), 3);
}

// The theme shades Excel offers in its colour picker for the default Office theme.
TEST(ColorTest, TintMatchesExcelThemeShades) {
  struct { uint32_t base; double tint; uint32_t expected; } cases[] = {
      {0xFFFFFF, -0.0499893185216834, 0xF2F2F2},
      {0xFFFFFF, -0.1499984740745262, 0xD9D9D9},
      {0xFFFFFF, -0.249977111117893, 0xBFBFBF},
      {0xFFFFFF, -0.499984740745262, 0x808080},
      {0x000000, 0.499984740745262, 0x7F7F7F},
      {0x000000, 0.249977111117893, 0x404040},
      {0x4472C4, 0.7999816888943144, 0xDAE3F3},
      {0x4472C4, 0.5999938962981048, 0xB4C7E7},
      {0x4472C4, 0.3999755851924192, 0x8FAADC},
      {0x4472C4, -0.249977111117893, 0x2F5597},
      {0x4472C4, -0.499984740745262, 0x203864},
      {0xED7D31, 0.3999755851924192, 0xF4B183},
  };
  for (const auto& c : cases) {
    Rgb got = ApplyTint(RgbFromHex(c.base), c.tint);
    EXPECT_EQ(got, RgbFromHex(c.expected)) << std::hex << c.base << " tint " << c.tint << " got "
                                           << int(RedOf(got)) << "," << int(GreenOf(got)) << ","
                                           << int(BlueOf(got));
  }
  EXPECT_EQ(ApplyTint(0x123456, 0), 0x123456u);
}

TEST(ColorTest, NearestPaletteIndex) {
  const Palette& p = DefaultPalette();
  EXPECT_EQ(NearestPaletteIndex(p, MakeRgb(255, 0, 0)), 3);
  EXPECT_EQ(NearestPaletteIndex(p, MakeRgb(250, 5, 5)), 3);
  EXPECT_EQ(NearestPaletteIndex(p, MakeRgb(255, 255, 0)), 6);  // first of the duplicates (6, 27)
}

}  // namespace
}  // namespace qg::model
