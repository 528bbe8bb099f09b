// Builders and comparison for VARIANT test tables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "platform/com/comutil.h"
#include "platform/com/internal/varconv.h"

namespace qgtest {

// Makes the typed values that fill the test tables, and compares and prints the results. A builder
// either uses a _variant_t constructor that sets the type, or starts from an empty variant and
// writes the type tag and matching union member itself, which is fine because an empty variant
// owns nothing. SameVariant and Describe go the other way and let the tag decide which member to
// read.
inline _variant_t Empty() { return _variant_t(); }
inline _variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}
inline _variant_t I1(signed char x) {
  _variant_t v;
  v.vt = VT_I1;
  // The sign of a plain char differs between platforms, so the builder takes signed char, and
  // Describe casts back to it before printing.
  v.cVal = static_cast<CHAR>(x);
  return v;
}
inline _variant_t UI1(BYTE x) {
  _variant_t v;
  v.vt = VT_UI1;
  v.bVal = x;
  return v;
}
inline _variant_t I2(SHORT x) { return _variant_t(x, VT_I2); }
inline _variant_t UI2(USHORT x) {
  _variant_t v;
  v.vt = VT_UI2;
  v.uiVal = x;
  return v;
}
// The cast selects the constructor for long; without it the type behind LONG would decide which
// overload is used.
inline _variant_t I4(LONG x) { return _variant_t(static_cast<long>(x)); }
inline _variant_t UI4(ULONG x) {
  _variant_t v;
  v.vt = VT_UI4;
  v.ulVal = x;
  return v;
}
inline _variant_t Int(INT x) {
  _variant_t v;
  v.vt = VT_INT;
  v.intVal = x;
  return v;
}
inline _variant_t UInt(UINT x) {
  _variant_t v;
  v.vt = VT_UINT;
  v.uintVal = x;
  return v;
}
inline _variant_t I8(LONGLONG x) { return _variant_t(static_cast<long long>(x)); }
inline _variant_t UI8(ULONGLONG x) {
  _variant_t v;
  v.vt = VT_UI8;
  v.ullVal = x;
  return v;
}
inline _variant_t R4(float x) { return _variant_t(x); }
inline _variant_t R8(double x) { return _variant_t(x); }
// The explicit tag is needed because a bare double would become VT_R8.
inline _variant_t Date(double x) { return _variant_t(x, VT_DATE); }
inline _variant_t Bool(bool x) { return _variant_t(x); }
inline _variant_t Str(const char16_t* s) { return _variant_t(s); }
inline _variant_t Err(SCODE s) { return _variant_t(static_cast<long>(s), VT_ERROR); }
// Currency from its scaled 64-bit integer (1.2345 is 12345).
inline _variant_t Cy(LONGLONG scaled) {
  CY c;
  c.int64 = scaled;
  return _variant_t(c);
}
// Decimal from sign, mantissa (up to 64 bits here, hi for the top 32) and scale.
inline _variant_t Dec(bool neg, ULONGLONG lo, BYTE scale, ULONG hi = 0) {
  _variant_t v;
  // The DECIMAL overlays the whole VARIANT, including the type tag. Clearing it wipes vt, which is
  // why vt is set last.
  v.decVal = DECIMAL{};
  v.decVal.sign = neg ? DECIMAL_NEG : 0;
  // Not limited to the valid range up to 28, so a table can also build a broken decimal with scale
  // 29.
  v.decVal.scale = scale;
  v.decVal.Lo64 = lo;
  v.decVal.Hi32 = hi;
  v.vt = VT_DECIMAL;
  return v;
}

inline std::string Narrow(std::u16string_view s) {
  std::string r;
  // Works per UTF-16 unit, so a character outside the basic plane shows up as two question marks.
  for (char16_t c : s) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return r;
}

// A readable form of a VARIANT for failure messages.
inline std::string Describe(const VARIANT& v) {
  using namespace qg::com::detail;
  std::string t = "vt=" + std::to_string(v.vt) + " ";
  switch (v.vt) {
    case VT_EMPTY: return t + "empty";
    case VT_NULL: return t + "null";
    case VT_BSTR: return t + "\"" + Narrow(BstrView(v.bstrVal)) + "\"";
    case VT_R8: case VT_DATE: {
      char b[64];
      // 17 significant digits tell any two different doubles apart; for a float, 9 are enough.
      std::snprintf(b, sizeof b, "%.17g", v.dblVal);
      return t + b;
    }
    case VT_R4: {
      char b[64];
      std::snprintf(b, sizeof b, "%.9g", v.fltVal);
      return t + b;
    }
    case VT_CY: return t + Narrow(FormatDec(CyToDec(v.cyVal.int64)));
    case VT_DECIMAL:
      // The scale is printed separately because SameVariant treats 1.5 with scale 1 and 1.50 with
      // scale 2 as different.
      return t + Narrow(FormatDec(FromDECIMAL(v.decVal))) + " scale " + std::to_string(v.decVal.scale);
    case VT_BOOL: return t + std::to_string(v.boolVal);
    case VT_ERROR: return t + std::to_string(v.scode);
    case VT_UI8: return t + std::to_string(v.ullVal);
    case VT_I8: return t + std::to_string(v.llVal);
    case VT_UI4: case VT_UINT: return t + std::to_string(v.ulVal);
    case VT_I4: case VT_INT: return t + std::to_string(v.lVal);
    case VT_I2: return t + std::to_string(v.iVal);
    case VT_UI2: return t + std::to_string(v.uiVal);
    // The cast to int makes to_string print a number with its sign.
    case VT_I1: return t + std::to_string(static_cast<int>(static_cast<signed char>(v.cVal)));
    case VT_UI1: return t + std::to_string(v.bVal);
    default: return t + "?";
  }
}

// Same type and same value (doubles bit for bit, decimals with the same scale).
inline bool SameVariant(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_BSTR: return BstrView(a.bstrVal) == BstrView(b.bstrVal);
    // Exact comparison without tolerance. By the rules of ==, 0.0 equals -0.0 and a NaN matches
    // nothing, not even itself.
    case VT_R8: case VT_DATE: return a.dblVal == b.dblVal;
    case VT_R4: return a.fltVal == b.fltVal;
    case VT_DECIMAL:
      return a.decVal.scale == b.decVal.scale && a.decVal.sign == b.decVal.sign && a.decVal.Hi32 == b.decVal.Hi32 &&
             a.decVal.Lo64 == b.decVal.Lo64;
    // The tags are already known to be equal, so comparing the raw bits as unsigned also settles
    // the signed types.
    case VT_I1: case VT_UI1: return a.bVal == b.bVal;
    case VT_I2: case VT_UI2: case VT_BOOL: return a.uiVal == b.uiVal;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: return a.ulVal == b.ulVal;
    // Compares all eight bytes of the value, which suits I8, UI8 and CY.
    default: return a.ullVal == b.ullVal;
  }
}

}  // namespace qgtest
