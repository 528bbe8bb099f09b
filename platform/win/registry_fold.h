// Case folding for names that Windows compares without regard to case (registry keys and
// values, clipboard format names). Simple one-to-one upper-casing, locale independent, for
// ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and fullwidth Latin letters; every other
// code unit is its own fold.
#pragma once

#include <string>
#include <string_view>

namespace qg_win {

// The upper-case form of one UTF-16 code unit, or the unit itself.
char16_t FoldChar(char16_t c);
// The string with every code unit folded.
std::u16string FoldCase(std::u16string_view s);
// Whether a and b are equal without regard to case.
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace qg_win
