// A private world for tests that create the fixed-caption windows: its own message directory
// (so FindWindowW never meets the windows of other test processes), registry database, home and
// documents folder (the import log and exported pictures), set in the environment before the
// first window, and inherited by the processes a test starts. Nor does it see the desktop it may
// run on: without a display the programs it starts keep their dialogs and messages on the
// terminal (a message box in a window would wait for a person). The graphical driver's tests
// keep the virtual display they start for themselves (QG_TEST_DISPLAY, virtual_display.h).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qg::test {

class IsolatedEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qg-isolated-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    const auto make = [&](const char* name) {
      const std::filesystem::path p = root_ / name;
      std::filesystem::create_directories(p);
      ::chmod(p.c_str(), 0700);
      return p.string();
    };
    ::setenv("XDG_RUNTIME_DIR", make("run").c_str(), 1);
    ::setenv("HOME", make("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", make("config").c_str(), 1);
    make("home/Documents");
    ::setenv("QUILLGRID_REGISTRY", (root_ / "registry.sqlite3").c_str(), 1);
    if (!std::getenv("QG_TEST_DISPLAY")) {
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
    }
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static const std::filesystem::path& Root() { return root_; }

 private:
  static inline std::filesystem::path root_;
};

inline ::testing::Environment* const kIsolatedEnvironment =
    ::testing::AddGlobalTestEnvironment(new IsolatedEnvironment);

}  // namespace qg::test
