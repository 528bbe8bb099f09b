#include "host/model/units.h"

#include "fonts/font_metrics.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qg::model {

int32_t MaxDigitWidth(std::u16string_view fontName, double sizePoints) {
  if (!(sizePoints > 0) || sizePoints > 409) sizePoints = 11;
  return fonts::FontMetrics::Default().MaxDigitWidthPx(fonts::FontSpec{std::u16string(fontName), sizePoints});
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
