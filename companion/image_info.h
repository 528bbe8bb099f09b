// Pixel sizes of image files from their headers (PNG, JPEG, GIF, BMP), without decoding them.
#pragma once

#include <string>

namespace qg::companion {

// Reads the width and height in pixels; false when the file cannot be read or is not a known
// format (or claims a size of 0 or above 1,000,000 pixels a side).
bool ImagePixelSize(const std::string& path, int* width, int* height);

}  // namespace qg::companion
