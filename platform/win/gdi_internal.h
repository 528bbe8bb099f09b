// What the metafile players of this folder share with the device contexts of gdi.cpp.
#pragma once

#include <cairo.h>

#include <functional>

#include "platform/win/gdi.h"

namespace qg_win::detail {

// The context's logical-to-device mapping (device = logical * s + o) and its bitmap's size.
struct DeviceMapping {
  double sx = 1, sy = 1, ox = 0, oy = 0;
  int width = 0, height = 0;
};

// Calls draw with a Cairo context over the bitmap selected into the memory context hdc, in
// device pixels with y down (the bitmap's row order and the context's clip already applied), and
// the context's mapping. True without a call for an information context; false for a handle
// that is not a context.
bool WithDeviceCairo(HDC hdc, const std::function<void(cairo_t*, const DeviceMapping&)>& draw);

}  // namespace qg_win::detail
