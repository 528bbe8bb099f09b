// The cells of a worksheet's <sheetData> and the items of the shared string table, read from the
// part's pull parser straight into the sheet, the string pool and the styles, in one pass.
#pragma once

#include <string>
#include <string_view>

#include "host/xlsx/internal/context.h"

namespace qg::xlsx::detail {

// Reads <sheetData> from its start tag (the current event of reader) to its end tag
// (consumed).
void ReadSheetData(Context& ctx, model::Worksheet& ws, XmlReader& reader);

// Reads the shared string table of the workbook into ctx.sharedStrings (and the pool).
void ReadSharedStringTable(Context& ctx, const std::string& part);

// "=" and the formula.
std::u16string WithEquals(std::string_view f);

}  // namespace qg::xlsx::detail
