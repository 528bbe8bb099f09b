// quillgrid register writes every key of the add-in's registration, a host creates the add-in
// from its ProgID through the loaded library, and --unregister takes it all away again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "addin/interfaces.h"
#include "app/addin_library.h"
#include "platform/win/activation.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "base/utf.h"

#include <optional>

namespace {

namespace fs = std::filesystem;

class RegisterCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db = fs::temp_directory_path() / ("qg-register-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite3");
    Remove();
    RegSetDatabasePath(m_db.string());
  }
  void TearDown() override {
    RegSetDatabasePath("");
    Remove();
  }
  void Remove() {
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(m_db.string() + s);
  }
  int Run(const std::string& args) {
    std::string cmd = std::string(QG_QUILLGRID_EXE) + " --registry " + m_db.string() + " " + args + " >/dev/null 2>&1";
    return WEXITSTATUS(std::system(cmd.c_str()));
  }
  // The string value of root\path (name null: the default value), or nullopt.
  static std::optional<std::u16string> String(HKEY root, const std::u16string& path, LPCWSTR name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    WCHAR buffer[1024] = {};
    DWORD type = 0, size = sizeof buffer;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::u16string(buffer);
  }
  static std::optional<DWORD> Dword(HKEY root, const std::u16string& path, LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD value = 0, type = 0, size = sizeof value;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
  }
  static bool Exists(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key);
    if (key) RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }

  fs::path m_db;
};

const std::u16string kClsid = u"{72E10EC1-6C94-4F96-9A94-1DF44517F834}";
const std::u16string kClsidKey = u"CLSID\\" + kClsid;
const std::u16string kExcelKey = u"Software\\Microsoft\\Office\\Excel\\Addins\\Quillgrid.QG2018";

TEST_F(RegisterCommandTest, WritesEveryKeyWithTheLibraryPath) {
  ASSERT_EQ(Run("register " QG_ADDIN_LIBRARY), 0);
  const std::u16string library = Utf8ToUtf16(fs::canonical(QG_ADDIN_LIBRARY).string());
  struct Entry {
    std::u16string path;
    LPCWSTR name;
    std::u16string data;
  };
  const Entry entries[] = {
      {u"Quillgrid.QG2018.1", nullptr, u"QG2018 Class"},
      {u"Quillgrid.QG2018.1\\CLSID", nullptr, kClsid},
      {u"Quillgrid.QG2018", nullptr, u"QG2018 Class"},
      {u"Quillgrid.QG2018\\CLSID", nullptr, kClsid},
      {u"Quillgrid.QG2018\\CurVer", nullptr, u"Quillgrid.QG2018.1"},
      {kClsidKey, nullptr, u"QG2018 Class"},
      {kClsidKey + u"\\ProgID", nullptr, u"Quillgrid.QG2018.1"},
      {kClsidKey + u"\\VersionIndependentProgID", nullptr, u"Quillgrid.QG2018"},
      {kClsidKey + u"\\InprocServer32", nullptr, library},
      {kClsidKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
      {kClsidKey + u"\\TypeLib", nullptr, u"{56754418-06C7-423A-B1F1-0A00600961F0}"},
  };
  for (const Entry& e : entries) EXPECT_EQ(String(HKEY_CLASSES_ROOT, e.path, e.name), e.data) << Utf16ToUtf8(e.path);
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, kClsidKey + u"\\Programmable"));
  EXPECT_EQ(String(HKEY_CURRENT_USER, kExcelKey, u"FriendlyName"), u"Quillgrid2018");
  EXPECT_EQ(String(HKEY_CURRENT_USER, kExcelKey, u"Description"), u"Quillgrid2018");
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, kExcelKey, u"LoadBehavior"), 0u);
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, kExcelKey, u"CommandLineSafe"), 1u);
}

TEST_F(RegisterCommandTest, ForceRemoveClearsStaleKeysUnderTheClass) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (kClsidKey + u"\\Stale").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(Run("register " QG_ADDIN_LIBRARY), 0);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, kClsidKey + u"\\Stale"));
}

TEST_F(RegisterCommandTest, AHostCreatesTheAddinFromItsProgId) {
  ASSERT_EQ(Run("register " QG_ADDIN_LIBRARY), 0);
  CComPtr<IXQGAddin> addin;
  ASSERT_EQ(qg_app::CreateAddin(addin, false), S_OK);
  ASSERT_TRUE(addin);
  CComPtr<office::_IDTExtensibility2> connection(addin.p());
  EXPECT_TRUE(connection);
  EXPECT_EQ(connection->OnStartupComplete(nullptr), S_OK);
  EXPECT_EQ(connection->OnAddInsUpdate(nullptr), E_NOTIMPL);
  EXPECT_EQ(connection->OnBeginShutdown(nullptr), E_NOTIMPL);
  CComPtr<ISupportErrorInfo> errorInfo(addin.p());
  ASSERT_TRUE(errorInfo);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IXQGAddin::iid), S_OK);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  // Ribbon callbacks reach the methods by name.
  CComPtr<IDispatch> dispatch(addin.p());
  ASSERT_TRUE(dispatch);
  LPOLESTR name = const_cast<LPOLESTR>(u"importworksheet");
  DISPID id = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 13);
  name = const_cast<LPOLESTR>(u"NoSuchMethod");
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

// A conversion runs the add-in against this program's Excel stand-in: a registration of another
// build's library (whose interfaces may differ) is replaced by this build's before the add-in is
// created, and said; this build's own registration is kept without a word.
TEST_F(RegisterCommandTest, ConvertRegistersItsOwnLibraryOverAnotherBuilds) {
  const fs::path dir = m_db.string() + ".d";
  fs::remove_all(dir);
  fs::create_directories(dir / "other");
  const fs::path other = dir / "other" / "libquillgrid-addin.so";
  fs::copy_file(QG_ADDIN_LIBRARY, other);
  ASSERT_EQ(Run("register " + other.string()), 0);
  ASSERT_EQ(String(HKEY_CLASSES_ROOT, kClsidKey + u"\\InprocServer32"), Utf8ToUtf16(fs::canonical(other).string()));
  const std::string own = fs::canonical(QG_ADDIN_LIBRARY).string();
  auto convert = [&] {
    const std::string cmd = "HOME=" + dir.string() + " " + QG_QUILLGRID_EXE + " --registry " + m_db.string() +
                            " convert " QG_SOURCE_DIR "/examples/report.xlsx -o " + (dir / "r.dxf").string() +
                            " 2>&1 >/dev/null";
    std::string said;
    FILE* p = popen(cmd.c_str(), "r");
    char buffer[4096];
    for (size_t n; p && (n = fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, n);
    const int status = p ? pclose(p) : -1;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    return said;
  };
  EXPECT_NE(convert().find("quillgrid: the registered add-in is another build's; registering " + own + "\n"),
            std::string::npos);
  EXPECT_EQ(String(HKEY_CLASSES_ROOT, kClsidKey + u"\\InprocServer32"), Utf8ToUtf16(own));
  EXPECT_EQ(convert().find("registering"), std::string::npos);
  fs::remove_all(dir);
}

TEST_F(RegisterCommandTest, UnregisterRemovesTheClassAndProgIds) {
  ASSERT_EQ(Run("register " QG_ADDIN_LIBRARY), 0);
  ASSERT_EQ(Run("register --unregister " QG_ADDIN_LIBRARY), 0);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, kClsidKey));
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, u"Quillgrid.QG2018"));
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, u"Quillgrid.QG2018.1"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, kExcelKey));
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, u"CLSID")) << "the shared root stays";
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Quillgrid.QG2018", &clsid), CO_E_CLASSSTRING);
}

TEST_F(RegisterCommandTest, AMissingLibraryIsAClearFailure) {
  EXPECT_EQ(Run("register /nonexistent/libnothing.so"), 1);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, kClsidKey));
}

}  // namespace
