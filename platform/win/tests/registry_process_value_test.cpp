// RegSetProcessValueW: a value this process reads ahead of the database and that another process
// sharing the database never sees; what queries, enumeration, deletion and a change of database
// make of it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr const WCHAR* kKey = u"Software\\QgProcessValueTest";

class RegistryProcessValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "qg-process-value-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    RegSetDatabasePath((dir_ / "registry.sqlite3").string());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegSetDatabasePath("");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static LONG SetText(LONG (*set)(HKEY, LPCWSTR, DWORD, const BYTE*, DWORD), HKEY key, const WCHAR* name,
                      const std::u16string& text) {
    return set(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD((text.size() + 1) * 2));
  }
  static LONG SetShared(HKEY key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
    return RegSetValueExW(key, name, 0, type, data, size);
  }
  // The text of a value through a fresh handle, or the error code as text.
  static std::u16string Read(const WCHAR* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return u"(no key)";
    WCHAR buffer[256] = {};
    DWORD type = 0, size = sizeof buffer - 2;
    const LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) {
      const std::string code = std::to_string(rc);
      return u"error " + std::u16string(code.begin(), code.end());
    }
    return type == REG_SZ ? std::u16string(buffer) : u"(type)";
  }

  fs::path dir_;
  HKEY key_ = nullptr;
};

TEST_F(RegistryProcessValueTest, ThisProcessReadsItsOwnValueAheadOfTheDatabase) {
  ASSERT_EQ(SetText(SetShared, key_, u"Folder", u"/shared"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(RegSetProcessValueW, key_, u"Folder", u"/mine"), ERROR_SUCCESS);
  EXPECT_EQ(Read(u"Folder"), u"/mine");
  EXPECT_EQ(Read(u"FOLDER"), u"/mine") << "names compare without regard to case";

  // Sizes and a short buffer behave as for a value of the database.
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key_, u"folder", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, DWORD(sizeof(u"/mine")));
  WCHAR small[2] = {u'x', u'x'};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key_, u"Folder", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(small[0], u'x');

  // Enumeration shows the database alone.
  WCHAR name[64];
  DWORD nameSize = 64;
  BYTE data[64];
  DWORD dataSize = sizeof data;
  ASSERT_EQ(RegEnumValueW(key_, 0, name, &nameSize, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(data)), u"/shared");

  // Forgotten, the database's value shows again; forgotten twice, there is nothing to forget.
  EXPECT_EQ(RegDeleteProcessValueW(key_, u"FOLDER"), ERROR_SUCCESS);
  EXPECT_EQ(Read(u"Folder"), u"/shared");
  EXPECT_EQ(RegDeleteProcessValueW(key_, u"Folder"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryProcessValueTest, AValueOnlyThisProcessHasIsReadAndNeverStored) {
  ASSERT_EQ(SetText(RegSetProcessValueW, key_, u"Only", u"here"), ERROR_SUCCESS);
  EXPECT_EQ(Read(u"Only"), u"here");
  DWORD values = 99;
  ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 0u);
  // Another database: the value belonged to the first one's key.
  RegCloseKey(key_);
  RegSetDatabasePath((dir_ / "other.sqlite3").string());
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(Read(u"Only"), u"error 2") << "ERROR_FILE_NOT_FOUND, as in the new database";
}

TEST_F(RegistryProcessValueTest, RefusedLikeAWrite) {
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  const struct {
    const char* name;
    LONG rc;
    LONG expected;
  } cases[] = {
      {"a handle without KEY_SET_VALUE", SetText(RegSetProcessValueW, readOnly, u"V", u"x"), ERROR_ACCESS_DENIED},
      {"forgetting through it", RegDeleteProcessValueW(readOnly, u"V"), ERROR_ACCESS_DENIED},
      {"data without an address", RegSetProcessValueW(key_, u"V", REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER},
      {"a handle that is not open", RegSetProcessValueW(reinterpret_cast<HKEY>(0x7777), u"V", REG_BINARY, nullptr, 0),
       ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rc, c.expected) << c.name;
  RegCloseKey(readOnly);
  EXPECT_EQ(Read(u"V"), u"error 2");
}

TEST_F(RegistryProcessValueTest, AnotherProcessSharingTheDatabaseNeverSeesIt) {
  ASSERT_EQ(SetText(SetShared, key_, u"Folder", u"/shared"), ERROR_SUCCESS);
  int go[2], answer[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(answer), 0);
  // The other process starts before the value is set, so it cannot inherit it in memory.
  const pid_t child = ::fork();
  if (child == 0) {
    char byte;
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const std::u16string seen = Read(u"Folder");
    const bool shared = seen == u"/shared";
    ::_exit(::write(answer[1], shared ? "s" : "m", 1) == 1 ? 0 : 1);
  }
  ASSERT_EQ(SetText(RegSetProcessValueW, key_, u"Folder", u"/mine"), ERROR_SUCCESS);
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  char seen = 0;
  while (::read(answer[0], &seen, 1) < 0 && errno == EINTR) {
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(seen, 's') << "the other process read this process's own value";
  EXPECT_EQ(Read(u"Folder"), u"/mine");
  for (int fd : {go[0], go[1], answer[0], answer[1]}) ::close(fd);
}

}  // namespace
