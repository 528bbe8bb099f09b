// The native numerals of [DBNum1], [DBNum2] and [DBNum3] in a Japanese or Chinese format
// locale ([$-411], [$-804], [$-404], ...): the digits a section writes become kanji or
// full-width digits, as Excel writes them in that locale.
//
//   style   Japanese                    Chinese (Simplified; Traditional alike in its own forms)
//   1       一万二千三百二十三            一万二千三百二十三 (10 is 一十, gaps read 〇: 一千〇五)
//   2       壱萬弐阡参百弐拾参            壹万贰仟叁佰贰拾叁 (gaps read 零)
//   3       １万２千３百２十３            １２３２３
//
// A number written as General takes the units (十 百 千, 万 億 ...) for its integer part and
// its decimals digit by digit ("十二.五"); digit placeholders ("0", "#,##0.00"), exponents and
// fractions write each digit as a numeral ("[DBNum3]0" shows 123 as "１２３"). In dates and
// times the year is written digit by digit (二〇二四) and the other fields with units (十二月
// 二十五日). Other locales, and a section without a locale tag, keep their ASCII digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qg::numfmt::detail {

enum class NumeralScript : std::uint8_t { None, Japanese, ChineseSimplified, ChineseTraditional };

struct Numerals {
  NumeralScript script = NumeralScript::None;
  std::uint8_t style = 0;  // 1..3 ([DBNum1] .. [DBNum3])
  bool active() const { return script != NumeralScript::None && style >= 1 && style <= 3; }
};

// The script of a locale id (the low 16 bits of a [$-xxxxxxxx] tag); None for other locales.
NumeralScript ScriptOfLocale(std::uint32_t lcid);

// Appends the ASCII digits of `digits` ('0'..'9', anything else copied) one by one as numerals.
void AppendNumeralDigits(const Numerals& n, std::string_view digits, std::u16string& out);

// Appends the whole number written in the ASCII digits `digits` (no sign, leading zeros
// allowed) as numerals with units.
void AppendNumeralNumber(const Numerals& n, std::string_view digits, std::u16string& out);

// Rewrites the digits of a section's text in place. With `units` (a General number) the digits
// before a decimal point take units and those after it go digit by digit, unless the text is
// in scientific notation; otherwise every digit goes digit by digit. Characters from
// kProtectedDigit on stand for literal digits of the format code: they become ASCII digits
// again and are not converted.
void ConvertNumerals(const Numerals& n, bool units, std::u16string& text);

// Literal digits of a section with numerals are kept as these characters while it renders
// (U+E030 .. U+E039, private use).
inline constexpr char16_t kProtectedDigit = 0xE030;

}  // namespace qg::numfmt::detail
