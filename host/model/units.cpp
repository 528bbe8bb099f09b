#include "host/model/units.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace qg::model {

namespace {

// Digit advance as a fraction of the em, for fonts commonly used as a workbook's default.
struct DigitEm {
  const char* name;
  double em;
};
constexpr DigitEm kDigitEm[] = {
    {"calibri", 0.5068},         {"calibri light", 0.5068}, {"carlito", 0.5068},
    {"arial", 0.5562},           {"liberation sans", 0.5562}, {"helvetica", 0.5562},
    {"times new roman", 0.5},    {"liberation serif", 0.5}, {"cambria", 0.5562},
    {"aptos", 0.5398},           {"aptos narrow", 0.4512},  {"verdana", 0.6362},
    {"tahoma", 0.5464},          {"segoe ui", 0.5586},      {"courier new", 0.6001},
    {"consolas", 0.5498},        {"ms sans serif", 0.5562}, {"arial narrow", 0.4561},
    {"ms pgothic", 0.5},         {"ms gothic", 0.5},        {"meiryo", 0.5547},
    {"yu gothic", 0.5361},       {"ｍｓ ｐゴシック", 0.5},  {"游ゴシック", 0.5361},
};

std::string Lower(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) out += char(std::tolower(int(c)));
    else {
      // Keep non-ASCII as UTF-8 so the Japanese names above can match.
      if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
      } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
      }
    }
  }
  return out;
}

}  // namespace

int32_t MaxDigitWidth(std::u16string_view fontName, double sizePoints) {
  if (!(sizePoints > 0) || sizePoints > 409) sizePoints = 11;
  std::string n = Lower(fontName);
  double em = 0.5068;
  for (const DigitEm& d : kDigitEm)
    if (n == d.name) {
      em = d.em;
      break;
    }
  double px = sizePoints * 96.0 / 72.0;
  int32_t mdw = int32_t(std::lround(px * em - 0.05));  // pixel advances round to the grid
  return std::max(1, mdw);
}

int32_t ColumnWidthToPixels(double chars, int32_t mdw) {
  if (!(chars > 0) || mdw < 1) return 0;
  chars = std::min(chars, 255.0);
  double px = ((256.0 * chars + std::trunc(128.0 / mdw)) / 256.0) * mdw;
  return int32_t(std::trunc(px));
}

double ColumnWidthToPoints(double chars, int32_t mdw) {
  return ColumnWidthToPixels(chars, mdw) * kPointsPerPixel;
}

double PointsToColumnWidth(double points, int32_t mdw) {
  if (!(points > 0) || mdw < 1) return 0;
  double px = std::round(points / kPointsPerPixel);
  return std::trunc(px / mdw * 256.0) / 256.0;
}

int32_t DefaultColumnPixels(double baseColWidth, int32_t mdw) {
  if (!(baseColWidth >= 0) || baseColWidth > 255) baseColWidth = 8;
  int32_t px = int32_t(std::trunc(baseColWidth * mdw)) + 5;
  return (px + 7) / 8 * 8;
}

double PixelsToDisplayedColumnWidth(int32_t pixels, int32_t mdw) {
  if (pixels <= 5 || mdw < 1) return 0;
  return std::round(double(pixels - 5) / mdw * 100.0) / 100.0;
}

}  // namespace qg::model
