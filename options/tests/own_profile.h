// A fixture for tests of the options and of the programs run as a user runs them, against a
// profile of the test's own: a folder named after the test holding a home with its documents
// folder, a session directory (so the named shared memory of other tests is not seen) and a
// registry database, set in the environment for the programs the test starts and for this
// process's registry calls. The environment is put back and the folder removed after the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "options/registry.h"
#include "platform/win/registry.h"

namespace qg::test {

class OwnProfileTest : public ::testing::Test {
 protected:
  // prefix: the start of the folder's name in the temporary folder.
  explicit OwnProfileTest(std::string prefix) : m_prefix(std::move(prefix)) {}

  void SetUp() override {
    namespace fs = std::filesystem;
    m_dir = fs::temp_directory_path() /
            (m_prefix + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "home" / "Documents");
    fs::create_directories(m_dir / "run");
    fs::permissions(m_dir / "run", fs::perms::owner_all);
    Set("HOME", m_dir / "home");
    Set("XDG_CONFIG_HOME", m_dir / "home" / ".config");
    Set("XDG_RUNTIME_DIR", m_dir / "run");
    Set("QUILLGRID_REGISTRY", m_dir / "registry.sqlite3");
    RegSetDatabasePath((m_dir / "registry.sqlite3").string());
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
  }
  void TearDown() override {
    RegSetDatabasePath("");
    for (auto& [name, value] : m_saved) {
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    std::filesystem::remove_all(m_dir);
  }
  // Sets an environment variable until the test ends.
  void Set(const std::string& name, const std::filesystem::path& value) {
    const char* old = std::getenv(name.c_str());
    m_saved.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }

  std::filesystem::path m_dir;

 private:
  std::string m_prefix;
  std::vector<std::pair<std::string, std::string>> m_saved;
};

}  // namespace qg::test
