// Text and number helpers of the reader: the package's _xHHHH_ escapes, and
// locale-independent number parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf.h"

namespace qg::xlsx::detail {

// Like AppendUtf16 (base/utf.h), also turning the package's "_xHHHH_" escapes into the
// character they name ("_x000D_" -> CR, "_x005F_" -> "_").
void AppendXstring(std::u16string& out, std::string_view utf8);
std::u16string Xstring(std::string_view utf8);

// Numbers as the package writes them ("12.5", "-1E-3", " 7 "); nullopt when not a number.
std::optional<double> ParseDouble(std::string_view s);
std::optional<int64_t> ParseInt(std::string_view s);
// ParseInt within [lo, hi], else fallback.
int64_t IntOr(std::string_view s, int64_t fallback, int64_t lo = INT32_MIN, int64_t hi = INT32_MAX);
double DoubleOr(std::string_view s, double fallback);
// xsd:boolean: "1"/"true" -> true, "0"/"false" -> false, otherwise fallback.
bool BoolOr(std::string_view s, bool fallback);

}  // namespace qg::xlsx::detail
