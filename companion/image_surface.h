// Image files as Cairo surfaces for the preview: PNG through Cairo, Windows bitmaps (24 and 32
// bits per pixel, uncompressed, either row order) decoded here, since the picture export writes
// charts as BMP files, and JPEG, GIF and the other formats gdk-pixbuf reads through it (the
// picture export writes photos as JPEG files).
#pragma once

#include <cairo.h>

#include <string>

namespace qg::companion {

// A new image surface, or null when the file is missing, of another kind, or malformed.
cairo_surface_t* LoadImageSurface(const std::string& path);

}  // namespace qg::companion
