// UTF-8 <-> UTF-16 at the edges (file names, terminal, XML). Invalid sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);
