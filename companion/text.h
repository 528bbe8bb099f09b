// Text helpers of the companion: UTF-16 record fields, and UTF-8 as code points (the
// conversions themselves are base/utf.h's).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"

namespace qg::companion {

// The string in a fixed field of `units` UTF-16 units: up to the first NUL or the field's end,
// whichever comes first. Never reads past the field.
std::u16string FieldString(const char16_t* field, std::size_t units);

// The code points of a UTF-8 string; each byte of an invalid sequence becomes U+FFFD.
std::vector<char32_t> CodePoints(std::string_view s);

}  // namespace qg::companion
