// Internals of VariantChangeType: exact decimal numbers, number and date text in the C locale.
// Not part of the COM contract; include only from platform/com sources and tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace qg::com::detail {

using u128 = unsigned __int128;
using i128 = __int128;

// Largest DECIMAL mantissa: 2^96 - 1.
inline constexpr u128 kDecMaxMantissa = (static_cast<u128>(1) << 96) - 1;
inline constexpr int kDecMaxScale = 28;

// An exact decimal number: (neg ? -1 : 1) * mant / 10^scale, mant <= kDecMaxMantissa,
// 0 <= scale <= 28. The same range as DECIMAL.
struct Dec {
  bool neg = false;
  u128 mant = 0;
  int scale = 0;
};

// A number read from text, before it is fitted to a type: (neg ? -1 : 1) * digits * 10^exp.
// digits holds no leading or trailing zeros; empty means zero.
struct NumText {
  bool neg = false;
  std::string digits;
  long exp = 0;
};

// 10^n for 0 <= n <= 38.
u128 Pow10(int n);

// Reads a number as OLE Automation's parser does in the invariant locale: surrounding blanks,
// a leading or trailing sign or parentheses for a negative, a leading "$", "," thousands
// separators in the integer part, a "." decimal point, an exponent (E or e), or a "&H" (hex) or
// "&O" (octal) integer. False when the text is not a number.
bool ParseNumberText(std::u16string_view s, NumText* out);

// The nearest double / float; DISP_E_OVERFLOW when out of range (tiny values become zero).
HRESULT NumTextToDouble(const NumText& n, double* out);
HRESULT NumTextToFloat(const NumText& n, float* out);
// Rounded half to even to at most 28 decimals and 96 bits; DISP_E_OVERFLOW when too large.
HRESULT NumTextToDec(const NumText& n, Dec* out);

NumText DecToNumText(const Dec& d);
// Takes the double's 15 significant digits, as Automation does for VT_R8 to VT_DECIMAL / VT_CY.
HRESULT DoubleToDec(double v, Dec* out);
// Rounds half to even to an integer.
i128 DecToInt(const Dec& d);
// Rounds half to even to 4 decimals; DISP_E_OVERFLOW outside the currency range.
HRESULT DecToCy(const Dec& d, LONGLONG* out);
Dec CyToDec(LONGLONG cy);
// |v| must be at most kDecMaxMantissa.
Dec IntToDec(i128 v);
// Rounds half to even; false for NaN or |v| >= 2^100.
bool DoubleToInt(double v, i128* out);
double DecToDouble(const Dec& d);

Dec FromDECIMAL(const DECIMAL& d);
DECIMAL ToDECIMAL(const Dec& d);
bool IsValidDECIMAL(const DECIMAL& d);

// Text of numbers, as VarBstrFromXxx gives it in the invariant locale.
std::u16string FormatInt(i128 v);
// %G with `digits` significant digits: 15 for doubles, 7 for floats ("0.1", "1E+20", "1E-05").
std::u16string FormatReal(double v, int digits);
// The exact value with no trailing fraction zeros ("1.2345", "-0.5", "100").
std::u16string FormatDec(const Dec& d);

// DATE to US short text (see VariantChangeType). DISP_E_OVERFLOW outside years 100..9999.
HRESULT FormatDate(DATE v, std::u16string* out);
// Text to DATE in the forms VariantChangeType lists; false when the text is no date.
bool ParseDateText(std::u16string_view s, DATE* out);

// The DATE of a calendar day and time of day; false when a field is out of range.
bool DateFromParts(int year, int month, int day, int hour, int minute, double second, DATE* out);

}  // namespace qg::com::detail
