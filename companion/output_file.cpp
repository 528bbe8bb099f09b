#include "companion/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qg::companion {

std::string TemporaryPathFor(const std::string& path) {
  return path + ".part" + std::to_string(::getpid());
}

bool ReplaceWithTemporary(const std::string& temp, const std::string& path, std::string* error) {
  // A regular file already there is swapped with the new one and then deleted: as atomic as a
  // rename over it, but ext4 starts writing the whole new file back during a rename that replaces
  // a file (tens of milliseconds for a large drawing), and not during a swap. That write-back is
  // its guard for programs that do not sync: after a power cut soon after, the new file may be
  // found empty, as any new file written without a sync may; a drawing is made again from its
  // workbook. Anything else in the way (nothing, a link, a folder) is left to rename, which also
  // keeps its errors.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // the previous file, now under the temporary name
    return true;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace qg::companion
