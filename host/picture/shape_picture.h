// Pictures of drawing objects as Windows metafiles: what the Excel stand-in puts on the clipboard
// (CF_METAFILEPICT) when a shape is copied.
//
// Every picture uses the same frame: MM_ANISOTROPIC, the window origin at the shape's top-left
// corner and the window extent its size in logical units (unitsPerPoint of them per point, 20
// unless the shape is too large for 16-bit coordinates), y downwards. The METAFILEPICT extents
// are the size in HIMETRIC (2540 per inch), so a player that sets the viewport to the pixel size
// gets the whole shape.
#pragma once

#include <cstdint>
#include <vector>

#include "host/model/shape.h"

namespace qg::picture {

struct MetafilePicture {
  std::vector<uint8_t> wmf;  // the standard WMF bytes, without a placeable header
  int32_t mapMode = 8;       // MM_ANISOTROPIC
  int32_t xExt = 0;          // width in HIMETRIC
  int32_t yExt = 0;          // height in HIMETRIC
  int32_t widthUnits = 0;    // window extent of the metafile
  int32_t heightUnits = 0;
  double unitsPerPoint = 20;
};

// The logical units per point for a picture of width x height points (20, less for pictures
// over 1600 points so that coordinates stay within 16 bits, up to the size of a whole sheet).
double UnitsPerPointFor(double widthPt, double heightPt);

// A shape's outline (its kind, preset geometry and adjustments), line, fill and text; a group
// with its members in place; a chart as the chart renderer draws it; a picture (and an embedded
// object's preview image) as its image, or as its frame when the image cannot be read.
// Zero-size shapes get a one-unit frame. The shape's own rotation is not drawn (the record
// carries it); the members of a group are drawn turned by theirs, and a member group flipped.
MetafilePicture RenderShapePicture(const model::Shape& shape);

// A chart alone as a picture of width x height points.
MetafilePicture RenderChartPicture(const model::Chart& chart, double widthPt, double heightPt);

// The outline of an AutoShape type in a box of width x height points, as polygon points in
// points (y down), before flips. Empty for types drawn otherwise (ovals, rounded rectangles,
// arcs) and for lines.
std::vector<std::pair<double, double>> AutoShapeOutline(int32_t autoShapeType, const std::vector<double>& adjustments,
                                                        double width, double height);

}  // namespace qg::picture
