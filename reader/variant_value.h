// When an Excel property result counts as a value, and how the per-cell readers turn one into
// the record's integers, doubles, flags and text.
//
// Excel reports VT_NULL for a property that has no single value over the text or range (a font
// that is bold for part of a cell), so every font, fill and border property is tested with
// HasValue before it is converted. The conversions raise _com_error where the value cannot be
// converted (VT_NULL, an error value, text that is not a number): the readers' guards drop it.
#pragma once

#include <string_view>

#include "platform/com/comutil.h"

// False for VT_EMPTY, VT_NULL, VT_ERROR and VT_UNKNOWN; true for everything else.
bool HasValue(const VARIANT& value) noexcept;

// A VT_I4 unchanged; anything else through VariantChangeType to VT_I4. Throws _com_error
// (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW) when it cannot be converted.
LONG VariantToLong(const VARIANT& value);

// A VT_R8 unchanged; anything else through VariantChangeType to VT_R8. Throws as above.
double VariantToDouble(const VARIANT& value);

// 1 or 0: a VT_BOOL is 1 when nonzero; anything else is converted to VT_BOOL and is 1 when the
// result is VARIANT_TRUE. Throws as above.
BYTE VariantToBool(const VARIANT& value);

// The value as text: a VT_BSTR unchanged, anything else through VariantChangeType to VT_BSTR
// (into holder, which keeps the converted text alive). Throws as above.
std::u16string_view VariantToText(const VARIANT& value, _variant_t& holder);
