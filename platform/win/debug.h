// Debugger output. On this platform it goes to standard error, and only when the environment
// variable QUILLGRID_DEBUG is set to a non-empty value other than "0".
#pragma once

#include "platform/com/types.h"

void OutputDebugStringW(LPCWSTR text);
// Whether debugger output is on (read once).
bool IsDebugOutputEnabled();
