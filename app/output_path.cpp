#include "app/output_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/win/output_file.h"

namespace qg_app {

bool CheckOutputPath(const std::string& path, std::string* error, bool standardOutput) {
  namespace fs = std::filesystem;
  const qg_win::OutputOptions options{.standardOutput = standardOutput};
  if (!qg_win::CheckOutputTarget(path, options, error)) return false;
  if (qg_win::IsDirectOutput(path, options)) return true;  // nothing is created beside it
  const auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  std::error_code ec;
  const fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) return fail(ec.message());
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

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return a == b;
  namespace fs = std::filesystem;
  std::error_code ec1, ec2;
  if (fs::absolute(a, ec1).lexically_normal() == fs::absolute(b, ec2).lexically_normal() && !ec1 && !ec2)
    return true;
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool CheckDistinctOutputs(const std::vector<NamedOutput>& outputs, std::string* error) {
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      const NamedOutput &a = outputs[i], &b = outputs[j];
      if (a.path.empty() || b.path.empty() || !SameFile(a.path, b.path)) continue;
      if (error)
        *error = a.option + " " + a.path + " and " + b.option + " " + b.path +
                 " name the same file; each output needs a file of its own";
      return false;
    }
  return true;
}

std::string WithExtension(const std::string& path, const std::string& extension) {
  std::filesystem::path p(path);
  p.replace_extension(extension);
  return p.string();
}

}  // namespace qg_app
