#include "platform/mfc/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/mfc/cstring.h"
#include "platform/mfc/tests/res/resource.h"

HINSTANCE MfcTestResources();

namespace {

// Restores the language override and the environment the language comes from.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* s = std::getenv(v);
      m_saved.emplace_back(v, s ? std::optional<std::string>(s) : std::nullopt);
    }
    mfc::SetUiLanguageOverride(0);
  }
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
    mfc::SetUiLanguageOverride(0);
  }
  static void Env(const char* all, const char* messages, const char* lang, const char* language = nullptr) {
    auto set = [](const char* n, const char* v) { v ? setenv(n, v, 1) : unsetenv(n); };
    set("LANGUAGE", language);
    set("LC_ALL", all);
    set("LC_MESSAGES", messages);
    set("LANG", lang);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST_F(LanguageTest, ChosenFromTheLocaleVariablesInOrder) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    LANGID expected;
  } cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", LANGID_JAPANESE},
      {nullptr, nullptr, "en_US.UTF-8", LANGID_ENGLISH_US},
      {nullptr, nullptr, "de_DE.UTF-8", LANGID_ENGLISH_US},
      {nullptr, nullptr, nullptr, LANGID_ENGLISH_US},
      {"C", nullptr, "ja_JP.UTF-8", LANGID_ENGLISH_US},     // LC_ALL wins
      {"", "ja_JP.eucJP", "en_US", LANGID_JAPANESE},         // an empty LC_ALL does not count
      {nullptr, "en_GB", "ja_JP.UTF-8", LANGID_ENGLISH_US},  // LC_MESSAGES before LANG
      {"ja", nullptr, nullptr, LANGID_JAPANESE},
      {nullptr, nullptr, "jv_ID", LANGID_ENGLISH_US},
  };
  for (const auto& c : cases) {
    Env(c.all, c.messages, c.lang);
    EXPECT_EQ(mfc::UiLanguageFromEnvironment(), c.expected)
        << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    EXPECT_EQ(AfxGetUiLanguage(), c.expected);
  }
  Env(nullptr, nullptr, "en_US.UTF-8");
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  EXPECT_EQ(AfxGetUiLanguage(), LANGID_JAPANESE);
}

// LANGUAGE, a list by preference, comes before the locale variables; its first entry counts.
TEST_F(LanguageTest, LanguageListComesFirst) {
  struct Case {
    const char* language;
    const char* all;
    LANGID expected;
  } cases[] = {
      {"ja", "en_US.UTF-8", LANGID_JAPANESE},
      {"ja_JP:en", nullptr, LANGID_JAPANESE},
      {"en:ja", "ja_JP.UTF-8", LANGID_ENGLISH_US},
      {":ja", nullptr, LANGID_JAPANESE},       // empty entries are skipped
      {"", "ja_JP.UTF-8", LANGID_JAPANESE},    // an empty list does not count
      {":", "ja_JP.UTF-8", LANGID_JAPANESE},
      {"de", "ja_JP.UTF-8", LANGID_ENGLISH_US},
  };
  for (const auto& c : cases) {
    Env(c.all, nullptr, nullptr, c.language);
    EXPECT_EQ(mfc::UiLanguageFromEnvironment(), c.expected) << c.language << " " << (c.all ? c.all : "-");
  }
}

TEST_F(LanguageTest, StringsComeFromTheUsersLanguage) {
  CModuleStateGuard guard(MfcTestResources());
  Env(nullptr, nullptr, "ja_JP.UTF-8");
  CString s;
  ASSERT_TRUE(s.LoadString(IDS_HELLO));
  EXPECT_EQ(s, u"こんにちは");
  ASSERT_TRUE(s.LoadString(IDS_ONLY_ENGLISH));  // missing in Japanese: the English text
  EXPECT_EQ(s, u"Only in English, joined");
  s.Format(IDS_FORMAT, 3, 4);
  EXPECT_EQ(s, u"テーブルサイズ: 3 行 X 4 列");

  Env(nullptr, nullptr, "en_US.UTF-8");
  ASSERT_TRUE(s.LoadString(IDS_HELLO));
  EXPECT_EQ(s, u"Hello");
  s.Format(IDS_FORMAT, 3, 4);
  EXPECT_EQ(s, u"Table Size: 3 rows X 4 columns");

  s = u"unchanged";
  EXPECT_FALSE(s.LoadString(9999));
  EXPECT_EQ(s, u"unchanged");
}

TEST_F(LanguageTest, DialogTemplatesPerLanguage) {
  const HINSTANCE module = MfcTestResources();
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  const mfc::DialogTemplate* ja = AfxFindDialogTemplate(mfc::ResourceName(IDD_TEST_DIALOG), module);
  ASSERT_NE(ja, nullptr);
  EXPECT_EQ(ja->caption, u"テストダイアログ");
  EXPECT_EQ(ja->fontFace, u"MS UI Gothic");
  EXPECT_EQ(ja->language, LANGID_JAPANESE);
  // Found by its #define name too.
  EXPECT_EQ(AfxFindDialogTemplate(mfc::ResourceName(u"idd_test_dialog"), module), ja);

  mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  const mfc::DialogTemplate* en = AfxFindDialogTemplate(mfc::ResourceName(IDD_TEST_DIALOG), module);
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(en->caption, u"Test Dialog");
  EXPECT_EQ(en->cx, 200);
  EXPECT_EQ(en->cy, 100);
  EXPECT_EQ(en->fontSize, 8);
  ASSERT_EQ(en->controls.size(), 7u);
  const mfc::DialogControl* kind = en->FindControl(IDC_KIND);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->className, u"ComboBox");
  EXPECT_EQ(kind->items, (std::vector<std::u16string>{u"First", u"Second", u"Third"}));
  EXPECT_EQ(kind->style & 0x3, CBS_DROPDOWNLIST);
  const mfc::DialogControl* cancel = en->FindControl(IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->style & WS_TABSTOP, 0u);  // NOT WS_TABSTOP removed the default
  EXPECT_NE(cancel->style & WS_VISIBLE, 0u);

  // A page template named by a quoted GUID-like text, only in English: found from Japanese.
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  const mfc::DialogTemplate* page =
      AfxFindDialogTemplate(mfc::ResourceName(u"A1346D70-03DD-4ABF-86FC-E8E3EE16685E"), module);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->caption, u"Layer && Color");  // as written; the tab shows one ampersand
}

TEST_F(LanguageTest, MenusAndBinaries) {
  const HINSTANCE module = MfcTestResources();
  const mfc::MenuTemplate* menu = AfxFindMenuTemplate(mfc::ResourceName(IDM_TEST_MENU), module);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 1u);
  const mfc::MenuItem& popup = menu->items[0];
  EXPECT_TRUE(popup.IsPopup());
  EXPECT_EQ(popup.text, u"Template");
  ASSERT_EQ(popup.children.size(), 3u);
  EXPECT_EQ(popup.children[0].id, static_cast<UINT>(ID_FILE_LOAD));
  EXPECT_TRUE(popup.children[1].separator);
  EXPECT_EQ(popup.children[2].text, u"Save to file");
  EXPECT_TRUE(popup.children[2].grayed);

  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(210), u"IMAGE");
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(module, found);
  ASSERT_EQ(SizeofResource(module, found), 5u);
  EXPECT_EQ(std::memcmp(LockResource(loaded), "QG\x00\xff\x01", 5), 0);
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(211), u"IMAGE"), nullptr);
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(210), u"PNG"), nullptr);
  EXPECT_NE(FindResourceW(module, u"#210", u"image"), nullptr);
}

TEST_F(LanguageTest, LoadStringWCopiesWithinTheBuffer) {
  const HINSTANCE module = MfcTestResources();
  mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  WCHAR buf[4];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(LoadStringW(module, IDS_HELLO, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"Hel");
  EXPECT_EQ(LoadStringW(module, 9999, buf, 4), 0);
  EXPECT_EQ(buf[0], 0);
  LPCWSTR direct = nullptr;
  EXPECT_EQ(LoadStringW(module, IDS_HELLO, reinterpret_cast<LPWSTR>(&direct), 0), 5);
  EXPECT_EQ(std::u16string(direct, 5), u"Hello");
}

TEST(ModuleState, GuardMakesAModuleCurrentAndRestores) {
  std::vector<mfc::ResourceSet> a(1), b(1);
  a[0].strings[1] = u"from A";
  b[0].strings[1] = u"from B";
  mfc::CResourceModule moduleA(u"A", std::move(a));
  mfc::CResourceModule moduleB(u"B", std::move(b));
  AfxSetResourceHandle(moduleA.Handle());
  CString s;
  s.LoadString(1);
  EXPECT_EQ(s, u"from A");
  {
    CModuleStateGuard guard(moduleB.Handle());
    EXPECT_EQ(AfxGetResourceHandle(), moduleB.Handle());
    s.LoadString(1);
    EXPECT_EQ(s, u"from B");
  }
  EXPECT_EQ(AfxGetResourceHandle(), moduleA.Handle());
  s.LoadString(1);
  EXPECT_EQ(s, u"from A");
  AfxSetResourceHandle(nullptr);
  EXPECT_EQ(mfc::CResourceModule::FromHandle(reinterpret_cast<HINSTANCE>(&s)), nullptr);
}

HINSTANCE CurrentInsideEntryPoint(HINSTANCE module) {
  AFX_MANAGE_STATE(module);
  return AfxGetResourceHandle();
}

TEST(ModuleState, ManageStateMacroLastsForTheFunction) {
  std::vector<mfc::ResourceSet> a(1), b(1);
  mfc::CResourceModule moduleA(u"A", std::move(a));
  mfc::CResourceModule moduleB(u"B", std::move(b));
  AfxSetResourceHandle(moduleA.Handle());
  EXPECT_EQ(CurrentInsideEntryPoint(moduleB.Handle()), moduleB.Handle());
  EXPECT_EQ(AfxGetResourceHandle(), moduleA.Handle());
  AfxSetResourceHandle(nullptr);
}

TEST(ModuleState, EmbeddedModuleParsedWithoutError) {
  mfc::CResourceModule* m = mfc::CResourceModule::FromHandle(MfcTestResources());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->LoadError(), "");
  EXPECT_EQ(m->Sets().size(), 2u);
}

}  // namespace
