// The Excel stand-in's shape renderer: what Shape.Copy and Shape.CopyPicture put on the
// clipboard as a metafile, drawn by host/picture. The host takes it with
// ExcelHost::SetPictureRenderer (or as its default renderer).
#pragma once

#include <memory>

#include "host/excel/hooks.h"

namespace qg::picture {

// A renderer drawing AutoShapes, lines, text boxes, groups, pictures and charts
// (RenderShapePicture).
std::shared_ptr<host::IShapePictureRenderer> MakeShapePictureRenderer();

}  // namespace qg::picture
