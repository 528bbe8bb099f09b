// Colours of the workbook model. Every colour is held as Excel reports it: 0x00BBGGRR (red in
// the low byte). The reader resolves theme colours, tints and palette indexes to RGB when it
// loads a file, so the model never needs the theme to answer a colour.
#pragma once

#include <array>
#include <cstdint>

namespace qg::model {

// 0x00BBGGRR, as Excel's Color properties and the companion records carry it.
using Rgb = uint32_t;

constexpr Rgb MakeRgb(uint8_t r, uint8_t g, uint8_t b) {
  return Rgb(r) | (Rgb(g) << 8) | (Rgb(b) << 16);
}
constexpr uint8_t RedOf(Rgb c) { return uint8_t(c & 0xFF); }
constexpr uint8_t GreenOf(Rgb c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(Rgb c) { return uint8_t((c >> 16) & 0xFF); }
// From the 0xRRGGBB (or 0xAARRGGBB, alpha ignored) order of the package's rgb attributes.
constexpr Rgb RgbFromHex(uint32_t rrggbb) {
  return MakeRgb(uint8_t(rrggbb >> 16), uint8_t(rrggbb >> 8), uint8_t(rrggbb));
}

inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kWhite = 0xFFFFFF;

// A colour that may also be "automatic" (Excel picks it: black text, black lines) or "none"
// (no colour at all, e.g. a cell without fill).
struct Color {
  enum class Kind : uint8_t { Automatic, None, Rgb };
  Kind kind = Kind::Automatic;
  // Palette index 1..56 when the file named the colour by its palette index (so that
  // Font.ColorIndex / Interior.ColorIndex can report that index), otherwise 0.
  uint8_t paletteIndex = 0;
  Rgb rgb = 0;  // meaningful for Kind::Rgb

  static Color Automatic() { return {}; }
  static Color NoColor() { return {Kind::None, 0, 0}; }
  static Color FromRgb(Rgb c) { return {Kind::Rgb, 0, c}; }
  bool isAutomatic() const { return kind == Kind::Automatic; }
  bool isNone() const { return kind == Kind::None; }
  bool isRgb() const { return kind == Kind::Rgb; }
  // The RGB value, or fallback when the colour is automatic or none.
  Rgb rgbOr(Rgb fallback) const { return kind == Kind::Rgb ? rgb : fallback; }
  friend bool operator==(const Color&, const Color&) = default;
};

// The 56 colours of a workbook's palette (Workbook.Colors(1..56)).
using Palette = std::array<Rgb, 56>;

// Excel's default palette.
const Palette& DefaultPalette();

// Applies a tint (-1..1) to a colour the way Excel does for theme and indexed colours:
// the colour goes to HLS (0..255 scale), the luminance is scaled towards black (tint < 0:
// L * (1 + tint)) or towards white (tint > 0: L * (1 - tint) + 255 * tint), and back to RGB.
Rgb ApplyTint(Rgb color, double tint);

// The palette index (1..56) whose colour is nearest to c (squared distance in RGB), as
// ColorIndex reports for a colour that is not in the palette; exact matches win, lowest first.
int NearestPaletteIndex(const Palette& palette, Rgb c);

}  // namespace qg::model
