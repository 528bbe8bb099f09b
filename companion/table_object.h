// A table as a table object (`TableObjOpt` 1): its grid and cell contents, beside the anonymous
// block that holds its graphics.
//
// The block (a "*T" block of Drawing::blocks) draws the table exactly as the block form does; the
// table object carries what a CAD program that knows tables edits: rows and columns with their
// sizes, each cell's text and look, its merge and its borders. Only visible rows and columns are
// rows and columns of the object (hidden ones draw nothing either way). Sizes are drawing units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "companion/entities.h"

namespace qg::companion {

// One side of a cell.
struct TableObjectEdge {
  bool visible = false;
  int color = 0;              // ACI (0 ByBlock) or a TrueColor
  int lineweight = kLineweightByBlock;
};

struct TableObjectCell {
  std::string text;            // MTEXT content, UTF-8, without font switches; empty: no text
  Attach alignment = Attach::BottomLeft;
  bool alignmentSet = false;   // false: the table style's alignment
  double textHeight = 0;       // 0: the table style's
  int textColor = 0;           // ACI (0 ByBlock) or a TrueColor
  bool filled = false;
  int fillColor = 0;           // when filled: ACI or a TrueColor
  // A merge area: its first cell spans rows x columns; the others lie under it (`covered`).
  int spanRows = 1, spanColumns = 1;
  bool covered = false;
  TableObjectEdge top, right, bottom, left;
};

struct TableObject {
  std::vector<double> rowHeights;    // top to bottom
  std::vector<double> columnWidths;  // left to right
  std::vector<TableObjectCell> cells;  // row-major, rowHeights.size() x columnWidths.size()
  bool hasTitle = true, hasHeader = true;  // TableHasTitle, TableHasHeader
  double horizontalMargin = 0, verticalMargin = 0;  // the cells' inner margins
  double textHeight = 0;                            // the style's: the default font's
};

}  // namespace qg::companion
