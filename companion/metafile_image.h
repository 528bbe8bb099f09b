// Metafile pictures as raster images: a drawing cannot hold a Windows metafile as an IMAGE, so
// the metafile the add-in wrote for a group or another unconverted shape is played here (by the
// GDI stand-in's player) into a PNG beside it, which the drawing then shows.
#pragma once

#include <string>

namespace qg::companion {

// Plays the WMF or EMF file at path over widthPt x heightPt points (at 192 pixels an inch, at
// most 4096 pixels a side) and writes the PNG path + ".png", transparent where the metafile
// draws nothing. That PNG's path, or empty when the file cannot be read or played (*error says
// why) or the PNG not written.
std::string MetafileToPng(const std::string& path, double widthPt, double heightPt, std::string* error);

}  // namespace qg::companion
