// From an import to a drawing.
//
// BuildDrawing turns every table of a session into one anonymous block (fills, then borders, then
// texts, then the table's shapes), inserted once in model space: its base point is the table's
// corner that InsertionPointType names, it goes to the insertion point and is turned by
// RotationDegree about it. Further areas of a multi-area import are stacked below the first, one
// default row (15 points) apart, in the rotated frame. The rules for each kind of entity are in
// build_table.cpp and build_shapes.cpp.
#pragma once

#include <string>

#include "companion/drawing.h"
#include "companion/options.h"
#include "companion/session.h"

namespace qg::companion {

// Counts of what a build drew and left out, for the log and the tests.
struct BuildStats {
  std::size_t tables = 0;
  std::size_t fills = 0, patternFills = 0;
  std::size_t borderSegments = 0;  // edges drawn, after dropping shared duplicates
  std::size_t texts = 0;
  std::size_t shapes = 0, images = 0, skippedShapes = 0;
  std::size_t incompleteTables = 0;
};

// Builds the drawing of a completed import. `drawingFolder` is the folder the DXF will be written
// to (for LinkPathType 1); empty means options.CurDrawingFolder.
Drawing BuildDrawing(const CompanionSession& session, const DrawingOptions& options,
                     Vec2 insertionPoint = {}, const std::string& drawingFolder = {},
                     BuildStats* stats = nullptr);

// The layer a layer option names: empty or containing "*" gives "0".
std::string LayerName(const std::string& option);

// The ACI number a stored colour index gives (the options page shows stored - 1 as the list
// position): 0 and below give 1 (the list's first colour), 256 and above ByLayer.
int ColorFromIndex(int stored);

// $INSUNITS for a ratio of drawing units per point: 72 points per unit is inches, then
// millimetres, centimetres, metres, feet; anything else is unitless (0).
int InsUnitsForRatio(double unitsPerPoint);

}  // namespace qg::companion
