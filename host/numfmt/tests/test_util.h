// Helpers shared by the number-format tests.
#pragma once

#include <string>
#include <string_view>

#include "host/numfmt/cell_value.h"
#include "base/utf.h"
#include "host/numfmt/number_format.h"

namespace qg::numfmt::testing {

inline std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

inline CellValue N(double v) { return CellValue::Number(v); }
inline CellValue T(std::u16string s) { return CellValue::Text(std::move(s)); }

// One row of a format table: value, code, text Excel shows.
struct FormatCase {
  CellValue value;
  std::u16string_view code;
  std::u16string_view expected;
  int colorIndex = 0;
};

// Serial number of a time of day.
constexpr double Time(int h, int m, double s) { return (h * 3600 + m * 60 + s) / 86400.0; }

}  // namespace qg::numfmt::testing
