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
inline bool HasValue(const VARIANT& value) noexcept {
  return value.vt != VT_EMPTY && value.vt != VT_NULL && value.vt != VT_ERROR && value.vt != VT_UNKNOWN;
}

// The conversions that are not a plain VT_I4 / VT_R8, out of line.
LONG VariantToLongSlow(const VARIANT& value);
double VariantToDoubleSlow(const VARIANT& value);

// A VT_I4 unchanged; anything else through VariantChangeType to VT_I4. Throws _com_error
// (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW) when it cannot be converted. Inline for the values a
// cell's properties nearly always are: a VT_I4, or a whole VT_R8 (a colour).
inline LONG VariantToLong(const VARIANT& value) {
  if (value.vt == VT_I4) return value.lVal;
  if (value.vt == VT_R8 && value.dblVal >= -2147483648.0 && value.dblVal <= 2147483647.0) {
    const LONG whole = static_cast<LONG>(value.dblVal);
    if (static_cast<double>(whole) == value.dblVal) return whole;
  }
  return VariantToLongSlow(value);
}

// A VT_R8 unchanged; anything else through VariantChangeType to VT_R8. Throws as above.
inline double VariantToDouble(const VARIANT& value) {
  if (value.vt == VT_R8) return value.dblVal;
  if (value.vt == VT_I4) return value.lVal;
  return VariantToDoubleSlow(value);
}

// 1 or 0: a VT_BOOL is 1 when nonzero; anything else is converted to VT_BOOL and is 1 when the
// result is VARIANT_TRUE. Throws as above.
BYTE VariantToBool(const VARIANT& value);

// The value as text: a VT_BSTR unchanged, anything else through VariantChangeType to VT_BSTR
// (into holder, which keeps the converted text alive). Throws as above.
std::u16string_view VariantToText(const VARIANT& value, _variant_t& holder);
