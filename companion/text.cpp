/*
 * Turns text into forms that can be indexed: a fixed UTF-16 field becomes a string, a UTF-8 string
 * becomes one entry per code point.
 */
#include "companion/text.h"

namespace qg::companion {

std::u16string FieldString(const char16_t* field, std::size_t units) {
  std::size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return std::u16string(field, n);
}

std::vector<char32_t> CodePoints(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    out.push_back(DecodeUtf8(s, i, &len));
    i += len;
  }
  return out;
}

}  // namespace qg::companion
