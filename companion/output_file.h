// Output files are written under a temporary name beside their final one and moved into place
// only when complete, so a failed write never leaves half a file or spoils the one before.
#pragma once

#include <string>

namespace qg::companion {

// The temporary name a file bound for `path` is written under.
std::string TemporaryPathFor(const std::string& path);

// Puts the finished file `temp` in place of `path`, replacing a file already there in one step.
// On failure `temp` is removed, `path` is as it was, and `error` says why.
bool ReplaceWithTemporary(const std::string& temp, const std::string& path, std::string* error);

}  // namespace qg::companion
