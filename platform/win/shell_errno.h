// errno values of file operations as Win32 error codes, for the platform layer's file calls.
#pragma once

#include "platform/com/types.h"

#include <string>

namespace qg_win {

// The Win32 code for err from an operation on path (UTF-8): a missing final component is
// ERROR_FILE_NOT_FOUND, a missing folder on the way ERROR_PATH_NOT_FOUND, as Windows tells them.
DWORD Win32ErrorFromErrno(int err, const std::string& path);

}  // namespace qg_win
