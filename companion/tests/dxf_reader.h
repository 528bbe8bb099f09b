// Runs the independent DXF reader (the system Python with ezdxf) on a file and returns its report.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "json_value.h"

namespace qg::companion::test {

// The JSON report a reader script of tests/ prints for `path`; throws when the reader fails.
inline Json RunDxfReader(const std::string& script, const std::string& path) {
  const std::string cmd = std::string(QG_SYSTEM_PYTHON) + " " + QG_COMPANION_TEST_DIR + "/" +
                          script + " '" + path + "' 2>&1";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + cmd);
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int rc = ::pclose(p);
  if (rc != 0) throw std::runtime_error(script + " failed: " + out);
  return Json::Parse(out);
}

// The report of tests/dxf_check.py for `path`; throws when the reader fails.
inline Json ReadDxfReport(const std::string& path) { return RunDxfReader("dxf_check.py", path); }

}  // namespace qg::companion::test
