// What the option tests share: a registry of their own, a home folder of their own, the add-in's
// resources in English (unless a test asks for Japanese), and a scripted UI driver.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "options/options_sheet.h"
#include "options/registry.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/win/registry.h"
#include "res/res.h"
#include "res/resource.h"

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    m_dir = std::filesystem::temp_directory_path() / ("qg-options-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "home" / "Documents");
    m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", (m_dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir / "home" / ".config").c_str(), 1);
    // A session of its own: named shared memory (the companion list block) of other tests and
    // of a companion running on this machine is not seen.
    std::filesystem::create_directories(m_dir / "run");
    std::filesystem::permissions(m_dir / "run", std::filesystem::perms::owner_all);
    m_oldRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
    RegSetDatabasePath((m_dir / "registry.sqlite3").string());
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
    mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  }
  void TearDown() override {
    mfc::SetUiLanguageOverride(0);
    RegSetDatabasePath("");
    setenv("HOME", m_oldHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    if (m_oldRuntime.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
    std::filesystem::remove_all(m_dir);
  }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  CString CPath(const std::string& name) const { return CString(Path(name).c_str()); }
  static std::vector<BYTE> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static UINT Int(LPCWSTR entry, LPCWSTR section = kGlobalSection) { return CRegistry::GetProfileInt(section, entry, 0xDEAD); }
  static CString Str(LPCWSTR entry, LPCWSTR section = kGlobalSection) {
    return CRegistry::GetProfileString(section, entry, u"<missing>");
  }
  void ExpectNoProblems() const {
    for (const auto& p : ui.Problems()) ADD_FAILURE() << p;
  }
  std::vector<CString> MessageTexts() const {
    std::vector<CString> out;
    for (const auto& m : ui.MessageBoxes()) out.push_back(m.text);
    return out;
  }

  std::filesystem::path m_dir;
  std::string m_oldHome;
  std::string m_oldRuntime;
  CModuleStateGuard m_module{QuillgridResources()};
  CScriptedUiDriver ui;
  CUiDriverGuard installed{ui};
};
