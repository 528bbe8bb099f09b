// The text of the companion list block: the layers of the drawing and the 256 palette colours,
// which the options pages offer in their lists.
//
// UTF-16 text, lines separated by LF: a layer line (the layer marker, ":", names joined by "|")
// and a colour line (the colour marker, ":", 256 decimal COLORREFs joined by "|": ACI 1 to 255
// and, last, ByLayer shown as white). The caller puts it into the named shared memory with a
// terminating NUL.
#pragma once

#include <string>
#include <vector>

#include "companion/options.h"

namespace qg::companion {

// "0" and the layers the options name, in the order Border, Text, AutoShape, Image, Fill, each
// once (names compare without case).
std::vector<std::string> LayersForListBlock(const DrawingOptions& options);

// The list block text for these layers (UTF-8 names; a name holding "|" or a line break is left
// out, since it cannot be carried).
std::u16string CompanionListBlockText(const std::vector<std::string>& layers);

}  // namespace qg::companion
