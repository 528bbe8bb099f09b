// DXF output of a drawing, ASCII, in the drawing's version (dxf_version.h: 2000 to 2018).
//
// The file carries what each version needs to open without repair: handles and owner handles on
// every object, the BLOCK_RECORD table with one record per block, the model and paper space
// layouts, the OBJECTS section with the root dictionary, plot style and multiline style entries,
// and for images their definitions, reactors and the raster variables. From 2004 on true colours
// go beside their nearest ACI number and CLASS entries count their instances; from 2007 on the
// file is UTF-8 and texts carry their characters as they are. Before 2007 text is written in
// code page ANSI_1252 with every character outside ASCII as a \U+XXXX escape (characters beyond
// U+FFFF as two escapes of their UTF-16 units), so that any text survives. The notes of the
// drawing are written as 999 comments at the top.
#pragma once

#include <string>
#include <string_view>

#include "companion/drawing.h"
#include "platform/win/output_file.h"

namespace qg::companion {

// The whole DXF text of a drawing.
std::string DxfText(const Drawing& drawing);

// Writes the DXF into an open output; false when a write failed (out.Error() says why).
bool WriteDxf(const Drawing& drawing, qg_win::OutputFile& out);
// Writes the DXF to `path` as an OutputFile puts it there (a device directly, anything else
// through a temporary put in place when complete). Returns false with *error naming the file
// and the cause on failure; `path` is as it was then.
bool WriteDxf(const Drawing& drawing, const std::string& path, std::string* error);

// Text for a DXF string value of a file of that version: ASCII as is, "^" as "^ ", control
// characters as ^ and a letter; other characters as they are from DXF 2007 on (UTF-8 files),
// before that as \U+XXXX, and then a backslash that would start a \U+ or \M+ escape as \U+005C.
std::string EncodeDxfText(std::string_view utf8, int dxfVersion);

}  // namespace qg::companion
