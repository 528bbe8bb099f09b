// UTF-8 <-> UTF-16 for every layer: the add-in's UTF-16 text meets UTF-8 at the edges (file
// names, the terminal, XML, DXF). Invalid input never fails: an invalid UTF-8 byte and a lone
// surrogate each become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
// UTF-8 to UTF-16; each byte of an invalid sequence (overlong, surrogate, beyond U+10FFFF,
// truncated) becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
// Utf8ToUtf16 appending to `out`.
void AppendUtf16(std::u16string& out, std::string_view utf8);
// Appends the UTF-8 form of one code point; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
// Appends one code point as one or two UTF-16 units (the caller passes a valid code point).
void AppendCodePoint(std::u16string& out, char32_t c);

// The code point at s[i], advancing i past it: a surrogate pair gives one code point, a lone
// surrogate gives itself (the caller decides what it stands for).
inline char32_t NextCodePoint(std::u16string_view s, std::size_t& i) {
  char32_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (s[i] - 0xDC00);
    ++i;
  }
  return c;
}

// The code point of the UTF-8 sequence at s[i] and, in *len, the bytes it takes: an invalid
// sequence is U+FFFD of one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t i, std::size_t* len);
