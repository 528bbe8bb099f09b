#include "reader/variant_value.h"

#include <cmath>

namespace {

// Converts into a local VARIANT of a type without resources (numbers, booleans).
VARIANT ConvertPlain(const VARIANT& value, VARTYPE type) {
  VARIANT converted;
  VariantInit(&converted);
  ThrowIfFailed(VariantChangeType(&converted, &value, 0, type));
  return converted;
}

}  // namespace

LONG VariantToLongSlow(const VARIANT& value) {
  switch (value.vt) {
    case VT_I4: return value.lVal;
    case VT_I2: return value.iVal;
    case VT_BOOL: return value.boolVal;  // -1 or 0, as VariantChangeType gives it
    case VT_R8: {
      // Excel reports colours as doubles. Rounded half to even, as VariantChangeType does; a
      // value out of range (or NaN) takes the general path, which raises the error.
      const double d = value.dblVal;
      if (d > -2147483649.0 && d < 2147483648.0) {
        double r = std::floor(d);
        const double diff = d - r;  // exact
        // r is a whole number well inside 64 bits: its parity is that of its integer.
        if (diff > 0.5 || (diff == 0.5 && (static_cast<long long>(r) & 1) != 0)) r += 1;
        if (r >= -2147483648.0 && r <= 2147483647.0) return static_cast<LONG>(r);
      }
      break;
    }
    default: break;
  }
  return ConvertPlain(value, VT_I4).lVal;
}

double VariantToDoubleSlow(const VARIANT& value) { return ConvertPlain(value, VT_R8).dblVal; }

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
