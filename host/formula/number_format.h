// Decimal rounding as ROUND does it, and the small number formatter TEXT falls back on when the
// context offers no number formats of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qg::formula {

enum class RoundMode { kNearest, kDown, kUp };  // half away from zero, toward zero, away from zero

// `x` rounded to `digits` decimals (negative: to tens, hundreds, ...). The scaled value is
// first taken to 15 significant digits, so ROUND(2.675, 2) is 2.68 as in Excel although 2.675
// is stored as 2.67499999...
double RoundToDigits(double x, int digits, RoundMode mode);

// Formats `x` with a simple number format: "General" or "@" (as General), "" (empty text), digit
// patterns made
// of 0, #, "," (thousands), one "." and a trailing "%", with literal text around them in double
// quotes, after "\" or one of $ - + ( ) : / space; a second ";" section for negative numbers;
// at most 30 decimals.
// nullopt for anything else (dates, fractions, colours, conditions).
std::optional<std::u16string> BasicNumberFormat(double x, std::u16string_view format);

}  // namespace qg::formula
