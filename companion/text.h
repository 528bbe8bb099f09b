// Text helpers of the companion: UTF-16 fields to UTF-8 and back to code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qg::companion {

// The string in a fixed field of `units` UTF-16 units: up to the first NUL or the field's end,
// whichever comes first. Never reads past the field.
std::u16string FieldString(const char16_t* field, std::size_t units);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view s);

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string ToUtf16(std::string_view s);

// The code points of a UTF-8 string; an invalid sequence becomes U+FFFD.
std::vector<char32_t> CodePoints(std::string_view s);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace qg::companion
