// errno values of file operations as Win32 error codes, for the platform layer's file calls.
#pragma once

#include "platform/com/types.h"

#include <string>

namespace qg_win {

// The Win32 code for err from an operation on path (UTF-8): a missing final component is
// ERROR_FILE_NOT_FOUND, a missing folder on the way ERROR_PATH_NOT_FOUND, as Windows tells them.
DWORD Win32ErrorFromErrno(int err, const std::string& path);

// Writes bytes to path under a temporary name in the same folder, then renames it into place.
// Returns 0 or a Win32 error; on failure nothing is left behind and an existing file is kept.
DWORD WriteFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace qg_win
