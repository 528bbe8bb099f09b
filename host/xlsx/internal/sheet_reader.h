// Worksheet parts: cells (streamed), geometry, merged areas, view, page setup, conditional
// formatting, and the references to the sheet's drawing, legacy drawing and controls.
#pragma once

#include <string>
#include <vector>

#include "host/xlsx/internal/context.h"

namespace qg::xlsx::detail {

// A cell-anchored corner as the package writes it: 0-based column/row and EMU offsets.
struct CellAnchor {
  int32_t col = 0, row = 0;
  int64_t colOff = 0, rowOff = 0;
};

// A <control> of the sheet (form control or ActiveX control).
struct ControlRef {
  uint32_t shapeId = 0;
  std::string relId;
  std::u16string name;
  bool hasAnchor = false;
  CellAnchor from, to;
};

// An <oleObject> of the sheet: an embedded (or linked) object shown by a shape of the legacy
// drawing, and the preview image Excel keeps for it.
struct OleObjectRef {
  uint32_t shapeId = 0;
  std::u16string progId;       // e.g. "Package", "Word.Document.12"
  std::string previewRelId;    // <objectPr r:id>: the image of the sheet's relationships
};

struct SheetLinks {
  std::string drawingRelId;        // <drawing r:id>
  std::string legacyDrawingRelId;  // <legacyDrawing r:id>
  std::vector<ControlRef> controls;
  std::vector<OleObjectRef> oleObjects;
};

void ReadWorksheet(Context& ctx, model::Worksheet& ws, const std::string& part, SheetLinks& links);

// Points of an anchor corner on the sheet.
double AnchorX(const model::Worksheet& ws, const CellAnchor& a);
double AnchorY(const model::Worksheet& ws, const CellAnchor& a);
CellAnchor ReadCellAnchor(pugi::xml_node n);  // <from>/<to> with xdr:col, xdr:colOff, ...

model::DifferentialFormat ReadDifferentialFormat(Context& ctx, pugi::xml_node dxf);

}  // namespace qg::xlsx::detail
