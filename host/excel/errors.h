// The HRESULTs the Excel stand-in raises where Excel itself raises an error.
#pragma once

#include "platform/com/hresult.h"

namespace qg::host {

// Excel's "Application-defined or object-defined error" (run-time error 1004), which Excel raises
// for a member that cannot give a result: Range.Name of an unnamed range, a malformed address,
// FormatCondition.Operator of a condition kind without operator, TextFrame of a picture, ...
inline constexpr HRESULT kXlError = MakeHResult(0x800A03EC);
// Office's "This member can only be accessed for a group" (or "... for a connector shape").
inline constexpr HRESULT kMsoWrongShape = E_ACCESSDENIED;

}  // namespace qg::host
