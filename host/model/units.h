// Length units of worksheets: column widths in characters of the default font's maximum digit
// width (as the package stores them), pixels at 96 dpi, points, and drawing EMUs.
#pragma once

#include <cstdint>
#include <string_view>

namespace qg::model {

inline constexpr double kEmuPerPoint = 12700.0;
inline constexpr double kPointsPerPixel = 72.0 / 96.0;

// The maximum digit width in pixels at 96 dpi of a font, as Excel measures it for column
// widths, from the font metrics the text widths use (Calibri 11 -> 7, Arial 10 -> 7, Calibri
// 12 -> 8, Times New Roman 12 -> 8). Never less than 1.
int32_t MaxDigitWidth(std::u16string_view fontName, double sizePoints);

// Pixels of a column `chars` wide (the package's <col width>, padding included):
// trunc(((256 * chars + trunc(128 / mdw)) / 256) * mdw). 9.140625 characters at mdw 7 -> 64.
int32_t ColumnWidthToPixels(double chars, int32_t mdw);
// The same in points (pixels * 72 / 96): 9.140625 characters at mdw 7 -> 48.
double ColumnWidthToPoints(double chars, int32_t mdw);
// Characters (padding included, to 1/256) of a column `points` wide: the inverse of the above.
double PointsToColumnWidth(double points, int32_t mdw);

// The default column width in pixels when a sheet gives only its base width in characters
// (baseColWidth, 8 unless stated): base * mdw + 5 pixels of padding, rounded up to a multiple of
// 8 pixels, as Excel lays it out (8 at mdw 7 -> 61 -> 64 pixels, 48 points).
int32_t DefaultColumnPixels(double baseColWidth, int32_t mdw);

// A column width in characters as Excel's Range.ColumnWidth shows it (padding removed):
// 64 pixels at mdw 7 -> 8.43.
double PixelsToDisplayedColumnWidth(int32_t pixels, int32_t mdw);

}  // namespace qg::model
