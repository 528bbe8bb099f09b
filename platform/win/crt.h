// C runtime functions over UTF-16 text, as the wide-character runtime offers them on Windows.
#pragma once

#include <cstdio>

#include "platform/com/types.h"

// Converts the leading number of text as wcstod does in the C locale: leading white space is
// skipped, then the longest prefix that forms a decimal number (sign, digits, point, exponent,
// "inf", "nan") is taken. Gives 0 and end = text when there is none.
double _wcstod(LPCWSTR text, LPCWSTR* end = nullptr);

// Writes the text to the stream as the wide-character runtime does (here as UTF-8); the number
// of bytes written, or -1 (WEOF) on failure. What is written to stdout goes where
// qg_win::SetStandardOutputText says: a library's lines on standard output are for whoever runs
// the program that loaded it, so that program decides (a command line keeps them for --verbose,
// and never mixes them into a drawing it writes to standard output).
int fputws(LPCWSTR text, FILE* stream);

namespace qg_win {

// Where fputws(text, stdout) goes: to standard output (the default), to standard error, or
// nowhere.
enum class StandardOutputText { Shown, ToStandardError, Dropped };
void SetStandardOutputText(StandardOutputText where);

}  // namespace qg_win
