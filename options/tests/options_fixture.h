// What the option tests share: a profile of their own (own_profile.h: registry, home and session
// folders), the add-in's resources in English (unless a test asks for Japanese), and a scripted
// UI driver.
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
#include "options/tests/own_profile.h"
#include "options/registry.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/win/registry.h"
#include "res/res.h"
#include "res/resource.h"

// Gives a test a sheet it can drive without a person and a store it can read back. SetUp prepares
// the profile first and then fixes the language; TearDown undoes the two in reverse. A test queues
// steps on ui, runs the sheet, and then compares the registry through Int and Str, while
// ExpectNoProblems turns each complaint of the driver into a test failure.
class OptionsTest : public qg::test::OwnProfileTest {
 protected:
  OptionsTest() : OwnProfileTest("qg-options-") {}
  void SetUp() override {
    OwnProfileTest::SetUp();
    mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  }
  void TearDown() override {
    mfc::SetUiLanguageOverride(0);
    OwnProfileTest::TearDown();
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
  // The odd default tells an entry that was never written from a stored 0; Str does the same with
  // its "<missing>" text.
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

  // Order matters for these three: installed refers to ui, so it is built after it and destroyed
  // before it.
  CModuleStateGuard m_module{QuillgridResources()};
  CScriptedUiDriver ui;
  CUiDriverGuard installed{ui};
};
