#include "reader/variant_value.h"

bool HasValue(const VARIANT& value) noexcept {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
    case VT_UNKNOWN:
      return false;
    default:
      return true;
  }
}

namespace {

// Converts into a local VARIANT of a type without resources (numbers, booleans).
VARIANT ConvertPlain(const VARIANT& value, VARTYPE type) {
  VARIANT converted;
  VariantInit(&converted);
  ThrowIfFailed(VariantChangeType(&converted, &value, 0, type));
  return converted;
}

}  // namespace

LONG VariantToLong(const VARIANT& value) {
  if (value.vt == VT_I4) return value.lVal;
  return ConvertPlain(value, VT_I4).lVal;
}

double VariantToDouble(const VARIANT& value) {
  if (value.vt == VT_R8) return value.dblVal;
  return ConvertPlain(value, VT_R8).dblVal;
}

BYTE VariantToBool(const VARIANT& value) {
  if (value.vt == VT_BOOL) return value.boolVal != 0 ? 1 : 0;
  return ConvertPlain(value, VT_BOOL).boolVal == VARIANT_TRUE ? 1 : 0;
}

std::u16string_view VariantToText(const VARIANT& value, _variant_t& holder) {
  if (value.vt == VT_BSTR) return BstrView(value.bstrVal);
  holder.Clear();
  ThrowIfFailed(VariantChangeType(&holder, &value, 0, VT_BSTR));
  return BstrView(holder.bstrVal);
}
