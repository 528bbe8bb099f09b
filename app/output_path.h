// Checks made on output files before any work starts, so that a run that cannot write its
// result fails at once and leaves nothing behind.
#pragma once

#include <string>

namespace qg_app {

// True when a file can be created in the folder of `path` (the folder exists, is a folder and
// takes a new file; a probe file is created and removed) and `path` itself is not a folder.
// Otherwise false with *error naming the path and the reason.
bool CheckOutputPath(const std::string& path, std::string* error);

// `path` with its extension replaced: "book.xlsx" -> "book.dxf".
std::string WithExtension(const std::string& path, const std::string& extension);

}  // namespace qg_app
