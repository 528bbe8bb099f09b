// C runtime functions over UTF-16 text, as the wide-character runtime offers them on Windows.
#pragma once

#include "platform/com/types.h"

// Converts the leading number of text as wcstod does in the C locale: leading white space is
// skipped, then the longest prefix that forms a decimal number (sign, digits, point, exponent,
// "inf", "nan") is taken. Gives 0 and end = text when there is none.
double _wcstod(LPCWSTR text, LPCWSTR* end = nullptr);
