// Drawing objects of a worksheet: the DrawingML drawing part (shapes, groups, pictures, charts),
// the legacy VML drawing (form controls, comments), control properties and ActiveX parts.
#pragma once

#include <string>

#include "host/xlsx/internal/context.h"
#include "host/xlsx/internal/sheet_reader.h"

namespace qg::xlsx::detail {

// Fills ws.shapes from the parts the sheet links to.
void ReadSheetDrawings(Context& ctx, model::Worksheet& ws, const std::string& sheetPart,
                       const Relationships& sheetRels, const SheetLinks& links);

// The chart part's data.
std::shared_ptr<model::Chart> ReadChart(Context& ctx, const std::string& part);

}  // namespace qg::xlsx::detail
