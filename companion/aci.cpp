#include "companion/aci.h"

namespace qg::companion {

int NearestAci(std::uint32_t colorref) {
  const std::uint32_t rgb = ColorRefToRgb(colorref & 0xFFFFFF);
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  int best = 1;
  long bestDist = -1;
  // ACI 7 shows white on a dark screen but prints black: it is the CAD user's black, and it
  // matches as black. Whites and light colours go to the colours that print as they look.
  if (rgb == 0x000000) return kAciWhite;
  for (int i = 1; i <= 255; ++i) {
    if (i != kAciWhite && kAciRgb[i] == rgb) return i;
  }
  for (int i = 1; i <= 255; ++i) {
    const std::uint32_t c = i == kAciWhite ? 0x000000 : kAciRgb[i];
    const long dr = long(c >> 16 & 0xFF) - r, dg = long(c >> 8 & 0xFF) - g, db = long(c & 0xFF) - b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

std::uint32_t AciToRgb(int aci, std::uint32_t fallback) {
  if (aci < 1 || aci > 255) return fallback;
  return kAciRgb[aci];
}

}  // namespace qg::companion
