// The Windows code pages that metafile texts are written in: 1252 (Western, the ANSI charset)
// and 1251 (Cyrillic, RUSSIAN_CHARSET). A metafile's text records carry bytes in the code page
// of the font's charset; these turn them into UTF-16 and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qg::codepage {

inline constexpr int kWestern = 1252;
inline constexpr int kCyrillic = 1251;

// The character of a byte in the code page (1252 or 1251; any other: 1252); a byte the page
// leaves undefined is its own code point, as Windows decodes it.
char16_t ToUnicode(std::uint8_t byte, int codePage);

// The byte of a character in the code page, or -1 when the page does not hold it.
int FromUnicode(char16_t ch, int codePage);

// Whether every character of the text is in the code page.
bool Holds(std::u16string_view text, int codePage);

// The text in the code page, "?" for each character it does not hold (a surrogate pair is one).
std::string Encode(std::u16string_view text, int codePage);

}  // namespace qg::codepage
