// Text rules of the evaluator: case folding for comparisons, numbers to text as Excel's General
// format writes them inside formulas, text to numbers as arithmetic coerces them, and the
// wildcard patterns of SEARCH and COUNTIF. Everything here ignores the C++ locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/formula/context.h"

namespace qg::formula {

// Upper-case form of one UTF-16 unit (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and
// full-width Latin letters); other units come back unchanged.
char16_t FoldUpper(char16_t c);
// Lower-case form, the inverse of FoldUpper for the same letters.
char16_t FoldLower(char16_t c);
std::u16string ToUpper(std::u16string_view s);
std::u16string ToLower(std::u16string_view s);

// Compares two texts ignoring case as Excel's comparison operators do: <0, 0 or >0.
int CompareTextNoCase(std::u16string_view a, std::u16string_view b);

// The text of a number inside a formula (1&"" or CONCATENATE): General format with up to 15
// significant digits, no trailing zeros, scientific ("1E+20", "1.5E-10") for numbers of 1E+15
// and above or below 1E-9 in magnitude. Always '.' as the decimal point.
std::u16string NumberToText(double d);

// |d| written with exactly `decimals` decimals ("1234.50"; no point for 0 decimals) from its 15
// significant digits, zeros beyond them, as Excel displays numbers. Digits beyond `decimals` are
// dropped, not rounded: round with RoundToDigits first.
std::string FixedDecimal(double d, int decimals);

// `d` rounded to 15 significant digits, the precision Excel keeps and compares with.
double RoundTo15Digits(double d);

// Whether two numbers are equal for Excel's comparison operators (equal after rounding both to
// 15 significant digits, so 0.1+0.2=0.3 holds).
bool NumbersEqual(double a, double b);

// The number that a text denotes when arithmetic coerces it, or nullopt ("3"+1 is 4, "a"+1 is
// #VALUE!). Accepts surrounding spaces, a sign, "$", thousands separators in groups of three,
// decimals, exponents, a trailing "%", negative numbers in parentheses, dates (2024-01-31,
// 2024/1/31, 1/31/2024) and times (13:30, 1:30:15 PM), alone or combined, as serials of
// `dates`. "TRUE" is no number.
std::optional<double> TextToNumber(std::u16string_view s, DateSystem dates = DateSystem::k1900);

// Matches `text` against a pattern with Excel's wildcards: "?" any one unit, "*" any run,
// "~" makes the next character literal. Case-insensitive. With `whole` the pattern must cover
// the whole text (COUNTIF); otherwise it must cover a prefix of it (SEARCH at one position).
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text, bool whole);

// Whether a pattern uses "?", "*" or "~".
bool HasWildcards(std::u16string_view pattern);

}  // namespace qg::formula
