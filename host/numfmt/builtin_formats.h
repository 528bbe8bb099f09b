// The built-in number formats that a workbook refers to by id (numFmtId 0-49) without spelling
// out their codes, as Excel defines them for en-US.
#pragma once

#include <string_view>

namespace qg::numfmt {

// The format code of built-in number format `id`, or an empty view when Excel defines no
// built-in format with that id in en-US (23-36 and 50 up are East Asian or reserved). Excel
// shows a cell whose format id is unknown as General, so callers may treat "" as General.
std::u16string_view BuiltinFormatCode(int id);

// The id of a built-in format whose code is exactly `code`, or -1.
int BuiltinFormatId(std::u16string_view code);

}  // namespace qg::numfmt
