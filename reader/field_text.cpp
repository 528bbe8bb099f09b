#include "reader/field_text.h"

#include <algorithm>
#include <cstring>

namespace {
bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
}  // namespace

std::size_t FittingUnits(std::u16string_view text, std::size_t room) noexcept {
  if (text.size() <= room) return text.size();
  std::size_t n = room;
  // Cutting after a high surrogate would leave its low half behind.
  if (n > 0 && IsHighSurrogate(text[n - 1])) --n;
  return n;
}

std::size_t CopyToField(WCHAR* field, std::size_t units, std::u16string_view text) noexcept {
  if (units == 0) return 0;
  text = BeforeNul(text);
  const std::size_t n = FittingUnits(text, units - 1);
  std::memcpy(field, text.data(), n * sizeof(WCHAR));
  // The units after the terminator stay zero even when a shorter text replaces a longer one.
  std::memset(field + n, 0, (units - n) * sizeof(WCHAR));
  return n;
}
