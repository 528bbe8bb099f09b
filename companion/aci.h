// AutoCAD Color Index (ACI) numbers: the palette and the nearest-colour search.
//
// ACI 0 is ByBlock, 256 ByLayer, 1..255 real colours. Excel colours arrive as COLORREF
// (0x00BBGGRR); the palette is kept as 0xRRGGBB.
#pragma once

#include <cstdint>

namespace qg::companion {

inline constexpr int kAciByBlock = 0;
inline constexpr int kAciByLayer = 256;
inline constexpr int kAciWhite = 7;

// RGB (0xRRGGBB) of ACI 0..255; entry 0 (ByBlock) is black and never chosen.
extern const std::uint32_t kAciRgb[256];

// 0x00BBGGRR -> 0xRRGGBB.
constexpr std::uint32_t ColorRefToRgb(std::uint32_t cr) {
  return (cr & 0xFF) << 16 | (cr & 0xFF00) | (cr >> 16 & 0xFF);
}

// The ACI number (1..255) for an Excel colour 0x00BBGGRR: the lowest number whose colour matches
// exactly, else the one nearest in RGB (squared distance, ties to the lower number). ACI 7 counts
// as black too (it prints black), so black and the darkest colours give 7. The high byte is
// ignored.
int NearestAci(std::uint32_t colorref);

// RGB (0xRRGGBB) of an ACI number; ByLayer, ByBlock and out-of-range numbers give the fallback.
std::uint32_t AciToRgb(int aci, std::uint32_t fallback = 0x000000);

}  // namespace qg::companion
