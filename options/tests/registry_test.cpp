#include "options/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win/error.h"

namespace {

// Each test works in a registry database of its own.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = std::filesystem::temp_directory_path() /
             ("qg-options-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite3");
    std::filesystem::remove(m_path);
    RegSetDatabasePath(m_path.string());
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
  }
  void TearDown() override {
    RegSetDatabasePath("");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(m_path.string() + suffix);
  }

  // Whether HKCU\software\Tarvo\<path> exists.
  static bool KeyExists(const std::u16string& path) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, (u"software\\Tarvo\\" + path).c_str(), 0, KEY_READ, &key);
    if (key) RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }

  std::filesystem::path m_path;
};

TEST_F(RegistryTest, FreshProfileReadsDefaultsAndCreatesTheSection) {
  EXPECT_EQ(CRegistry::GetProfileInt(kGlobalSection, u"ImportObj", 127), 127u);
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"ShiftChar", u"gjqpy"), CString(u"gjqpy"));
  EXPECT_FALSE(KeyExists(u"Quillgrid\\CurrentOptions"));
  CRegistry::GetProfileInt(kCurrentOptionsSection, u"ImportObj", 127);
  EXPECT_TRUE(KeyExists(u"Quillgrid\\CurrentOptions")) << "a read creates the section it names";
}

TEST_F(RegistryTest, ValuesRoundTripWithTheirEncodings) {
  EXPECT_TRUE(CRegistry::WriteProfileInt(kGlobalSection, u"ImportObj", 0x20));
  EXPECT_EQ(CRegistry::GetProfileInt(kGlobalSection, u"importobj", 127), 0x20u) << "names ignore case";
  EXPECT_TRUE(CRegistry::WriteProfileString(kGlobalSection, u"BorderLayer", u"\u8868-Borders"));
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"BorderLayer"), CString(u"\u8868-Borders"));

  // The stored form of a text is REG_SZ with its terminator.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tarvo\\Quillgrid", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"BorderLayer", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 10u * 2);
  RegCloseKey(key);

  EXPECT_TRUE(CRegistry::WriteProfileDouble(kGlobalSection, u"RotationDegree", 12.5));
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"RotationDegree"), CString(u"12.5"));
  EXPECT_DOUBLE_EQ(CRegistry::GetProfileDouble(kGlobalSection, u"RotationDegree", u"0"), 12.5);
  EXPECT_DOUBLE_EQ(CRegistry::GetProfileDouble(kGlobalSection, u"LineSpacing", u"-1.16"), -1.16);
  CRegistry::WriteProfileString(kGlobalSection, u"ShiftPoints", u"abc");
  EXPECT_EQ(CRegistry::GetProfileDouble(kGlobalSection, u"ShiftPoints", u"0"), 0.0) << "unparsable text reads as 0";
}

TEST_F(RegistryTest, AWrongSizedValueReadsAsTheDefault) {
  CRegistry::WriteProfileString(kGlobalSection, u"LogImport", u"a long text, not a number");
  EXPECT_EQ(CRegistry::GetProfileInt(kGlobalSection, u"LogImport", 7), 7u);
}

TEST_F(RegistryTest, DeletesValuesAndSections) {
  CRegistry::WriteProfileInt(kCurrentOptionsSection, u"TableObjOpt", 1);
  EXPECT_TRUE(CRegistry::WriteProfileString(kCurrentOptionsSection, u"TableObjOpt", nullptr));
  EXPECT_EQ(CRegistry::GetProfileInt(kCurrentOptionsSection, u"TableObjOpt", 5), 5u);
  CRegistry::WriteProfileInt(kCurrentOptionsSection, u"TableObjOpt", 1);
  EXPECT_TRUE(CRegistry::WriteProfileString(kCurrentOptionsSection, nullptr, nullptr));
  EXPECT_FALSE(KeyExists(u"Quillgrid\\CurrentOptions"));
  EXPECT_TRUE(KeyExists(u"Quillgrid"));
}

TEST_F(RegistryTest, WithoutACompanyEverythingFails) {
  CRegistry::SetRegistryKey(HKEY_CURRENT_USER, u"");
  EXPECT_FALSE(CRegistry::WriteProfileInt(kGlobalSection, u"ImportObj", 1));
  EXPECT_EQ(CRegistry::GetProfileInt(kGlobalSection, u"ImportObj", 9), 9u);
}

struct SectionCase {
  int funcState;
  int useGlobal;
  const WCHAR* importSection;
  const WCHAR* sheetSection;
};

TEST_F(RegistryTest, ChoosesTheActiveSection) {
  const SectionCase cases[] = {
      {0, 0, kGlobalSection, kGlobalSection},
      {1, 0, kCurrentOptionsSection, kCurrentOptionsSection},
      {1, 1, kGlobalSection, kGlobalSection},
      {2, 0, kCurrentOptionsSection, kGlobalSection},
      {2, 1, kCurrentOptionsSection, kGlobalSection},
      {3, 0, kGlobalSection, kGlobalSection},
  };
  for (const SectionCase& c : cases) {
    CRegistry::WriteProfileInt(kGlobalSection, u"UseGlobalOption", c.useGlobal);
    EXPECT_EQ(CRegistry::GetImportSection(c.funcState), CString(c.importSection)) << c.funcState << c.useGlobal;
    EXPECT_EQ(CRegistry::GetSheetSection(c.funcState), CString(c.sheetSection)) << c.funcState << c.useGlobal;
  }
}

}  // namespace
