#include "app/output_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qg_app {

bool CheckOutputPath(const std::string& path, std::string* error) {
  namespace fs = std::filesystem;
  const auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  if (path.empty()) return fail("no file name");
  std::error_code ec;
  const fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) return fail(ec.message());
  if (fs::is_directory(p, ec)) return fail("is a folder");
  const fs::path folder = p.parent_path();
  if (!fs::exists(folder, ec)) return fail("the folder " + folder.string() + " does not exist");
  if (!fs::is_directory(folder, ec)) return fail(folder.string() + " is not a folder");
  std::string probe = (folder / ".quillgrid-probe-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return fail("cannot write in " + folder.string() + ": " + std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::string WithExtension(const std::string& path, const std::string& extension) {
  std::filesystem::path p(path);
  p.replace_extension(extension);
  return p.string();
}

}  // namespace qg_app
