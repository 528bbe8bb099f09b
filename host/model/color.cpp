/*
 * Supplies the default palette, tints colours and matches a colour to a palette entry. ApplyTint
 * sends a colour through ToHls, changes only the luminance and comes back through FromHls, so hue
 * and saturation carry over up to byte rounding. The palette search is separate from this and
 * compares plain RGB channels.
 */
#include "host/model/color.h"

#include <algorithm>
#include <cmath>

namespace qg::model {

const Palette& DefaultPalette() {
  // In 0xRRGGBB order, converted once.
  static const Palette palette = [] {
    static constexpr uint32_t hex[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
        0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
        0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    Palette p{};
    for (size_t i = 0; i < p.size(); ++i) p[i] = RgbFromHex(hex[i]);
    return p;
  }();
  return palette;
}

namespace {

constexpr double kHlsMax = 255.0;

struct Hls {
  double h, l, s;  // each 0..255
};

Hls ToHls(Rgb c) {
  double r = RedOf(c) / 255.0, g = GreenOf(c) / 255.0, b = BlueOf(c) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2, h = 0, s = 0;
  if (mx != mn) {
    double d = mx - mn;
    // Neither divisor can be zero, because mx and mn differ: they are not both 0 here, nor both 1.
    s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (mx == r)
      h = (g - b) / d;
    else if (mx == g)
      h = 2 + (b - r) / d;
    else
      h = 4 + (r - g) / d;
    h /= 6;
    // A red maximum with more blue than green gives a negative hue, which is wrapped into 0..1.
    if (h < 0) h += 1;
  }
  return {h * kHlsMax, l * kHlsMax, s * kHlsMax};
}

double HueToRgb(double m1, double m2, double h) {
  // One wrap is enough, since callers shift a hue in 0..1 by at most a third.
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h < 1.0 / 6) return m1 + (m2 - m1) * h * 6;
  if (h < 0.5) return m2;
  if (h < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

uint8_t ToByte(double v) {
  long x = std::lround(v * 255.0);
  // Clamped before narrowing, or a value of 256 would wrap to 0.
  return uint8_t(std::clamp(x, 0L, 255L));
}

Rgb FromHls(const Hls& c) {
  double h = c.h / kHlsMax, l = c.l / kHlsMax, s = c.s / kHlsMax;
  if (s == 0) {
    uint8_t v = ToByte(l);
    return MakeRgb(v, v, v);
  }
  // m2 and m1 are the largest and smallest channel; their mean is l.
  double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  double m1 = 2 * l - m2;
  return MakeRgb(ToByte(HueToRgb(m1, m2, h + 1.0 / 3)), ToByte(HueToRgb(m1, m2, h)),
                 ToByte(HueToRgb(m1, m2, h - 1.0 / 3)));
}

}  // namespace

Rgb ApplyTint(Rgb color, double tint) {
  // NaN would pass through the clamp and reach the rounding, so it counts as no tint.
  if (tint == 0 || std::isnan(tint)) return color;
  tint = std::clamp(tint, -1.0, 1.0);
  // Black with tint 0.5 has l = 0, which becomes 255 - 127.5 = 127.5; with no saturation each
  // channel rounds to 128.
  Hls hls = ToHls(color);
  if (tint < 0)
    hls.l = hls.l * (1.0 + tint);
  else
    hls.l = hls.l * (1.0 - tint) + (kHlsMax - kHlsMax * (1.0 - tint));
  hls.l = std::clamp(hls.l, 0.0, kHlsMax);
  return FromHls(hls);
}

int NearestPaletteIndex(const Palette& palette, Rgb c) {
  int best = 1;
  long bestDist = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    long dr = long(RedOf(palette[i])) - RedOf(c), dg = long(GreenOf(palette[i])) - GreenOf(c),
         db = long(BlueOf(palette[i])) - BlueOf(c);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie: 0x000080 stands at 11 and 25, and 11
    // is returned.
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = int(i) + 1;
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace qg::model
