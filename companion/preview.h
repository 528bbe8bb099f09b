// A PNG preview of a drawing, rendered with Cairo from the same model the DXF is written from.
//
// White background, ACI colours (7 drawn black), lineweights at their printed width, linetypes as
// dashes, hatches filled (patterns drawn as their lines), texts with their fonts through
// fontconfig (CJK characters in a CJK font) at the height a CAD program gives them (the height of
// capitals), PNG images placed where the IMAGE entity puts them (other image kinds as a crossed
// frame). The drawing is scaled to fit a square of `maxPixels`.
#pragma once

#include <string>

#include "companion/drawing.h"
#include "platform/win/output_file.h"

namespace qg::companion {

struct PreviewOptions {
  int maxPixels = 2000;  // the longer side of the picture, margins included
  int marginPixels = 20;
};

// Renders the preview into an open output; false with *error naming the file and the cause.
bool WritePreviewPng(const Drawing& drawing, qg_win::OutputFile& out, std::string* error,
                     const PreviewOptions& options = {});
// Renders and writes the preview to `path` as an OutputFile puts it there; false with *error
// set on failure, `path` as it was.
bool WritePreviewPng(const Drawing& drawing, const std::string& path, std::string* error,
                     const PreviewOptions& options = {});

}  // namespace qg::companion
