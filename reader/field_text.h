// Text into the fixed string fields of the cell record. Every writer here keeps the terminator
// inside the field and writes nothing past it; a text that does not fit is cut, never in the
// middle of a surrogate pair, and a text holding a NUL ends there (what follows it could not be
// told from what a field holds after its terminator, which is zero: the table reader clears a
// field up to its terminator only).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/com/types.h"

// Copies text (up to a NUL in it) into field (units long, terminator included) and zeroes the
// rest of the field. Returns the number of units copied (the text's length unless it was cut).
std::size_t CopyToField(WCHAR* field, std::size_t units, std::u16string_view text) noexcept;

template <std::size_t N>
std::size_t CopyToField(WCHAR (&field)[N], std::u16string_view text) noexcept {
  return CopyToField(field, N, text);
}

// The text up to its first NUL, as a terminated field holds it.
inline std::u16string_view BeforeNul(std::u16string_view text) noexcept {
  return text.substr(0, text.find(u'\0'));
}

// How many leading units of text fit into room units without splitting a surrogate pair.
std::size_t FittingUnits(std::u16string_view text, std::size_t room) noexcept;
