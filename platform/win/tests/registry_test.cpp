// Registry semantics against a temporary database: sizes and ERROR_MORE_DATA with poisoned
// buffers, case-insensitive names that keep their case, enumeration, deletion rules, dead
// handles, access rights, the limits of names and depth, batches, the database location, waiting
// for another process, and two processes writing at once.
#include "platform/win/registry.h"

#include "platform/win/tests/registry_sql.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qg-registry-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    m_path = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

// Puts an environment variable back as it was when the guard goes.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : m_name(name) {
    if (const char* v = std::getenv(name)) m_old = v, m_had = true;
  }
  ~EnvGuard() {
    if (m_had) {
      setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

const BYTE* Bytes(const char16_t* s) { return reinterpret_cast<const BYTE*>(s); }
DWORD SzSize(const char16_t* s) { return static_cast<DWORD>((std::char_traits<char16_t>::length(s) + 1) * 2); }

constexpr BYTE kPoison = 0xCD;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegSetDatabasePath((m_dir.path() / "registry.sqlite3").string());
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QgTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &m_key, nullptr));
  }
  void TearDown() override {
    RegCloseKey(m_key);
    RegSetDatabasePath("");
  }

  LONG SetSz(HKEY key, const char16_t* name, const char16_t* text) {
    return RegSetValueExW(key, name, 0, REG_SZ, Bytes(text), SzSize(text));
  }
  LONG SetDword(HKEY key, const char16_t* name, DWORD v) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  std::u16string EnumKey(HKEY key, DWORD index, LONG* rc) {
    char16_t name[256];
    DWORD cch = 256;
    *rc = RegEnumKeyExW(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
    return *rc == ERROR_SUCCESS ? std::u16string(name, cch) : std::u16string();
  }
  std::u16string EnumValue(HKEY key, DWORD index, LONG* rc) {
    char16_t name[256];
    DWORD cch = 256;
    *rc = RegEnumValueW(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
    return *rc == ERROR_SUCCESS ? std::u16string(name, cch) : std::u16string();
  }

  TempDir m_dir;
  HKEY m_key = nullptr;
};

TEST_F(RegistryTest, CreateReportsDispositionAndMakesIntermediateKeys) {
  HKEY k = nullptr;
  DWORD disp = 0xDEAD;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disp);
  RegCloseKey(k);
  disp = 0xDEAD;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disp);
  RegCloseKey(k);
  // Only the last key counts for the disposition: a\b exists, a\b\d is new.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"a\\b\\d", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disp);
  RegCloseKey(k);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key, u"a\\b", 0, KEY_READ, &k));
  DWORD subKeys = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(2u, subKeys);
  RegCloseKey(k);
}

TEST_F(RegistryTest, OpenChecksPaths) {
  struct Case {
    const char16_t* path;
    LONG expected;
  } cases[] = {
      {u"missing", ERROR_FILE_NOT_FOUND},
      {u"x\\missing", ERROR_FILE_NOT_FOUND},
      {u"\\x", ERROR_BAD_PATHNAME},
      {u"x\\\\y", ERROR_BAD_PATHNAME},
      {u"x", ERROR_SUCCESS},
      {u"x\\", ERROR_SUCCESS},
      {u"X\\Y", ERROR_SUCCESS},
      {u"", ERROR_SUCCESS},
      {nullptr, ERROR_SUCCESS},
  };
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"x\\y", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  RegCloseKey(k);
  for (const auto& c : cases) {
    HKEY h = reinterpret_cast<HKEY>(0x1);
    LONG rc = RegOpenKeyExW(m_key, c.path, 0, KEY_READ, &h);
    EXPECT_EQ(c.expected, rc) << (c.path ? std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path))
                                         : std::string("(null)"));
    if (rc == ERROR_SUCCESS) {
      EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(h));
    }
  }
}

TEST_F(RegistryTest, StringSizesAndMoreData) {
  ASSERT_EQ(ERROR_SUCCESS, SetSz(m_key, u"Name", u"abc"));
  DWORD type = 0xDEAD, size = 0xDEAD;
  // Size query without a buffer: bytes including the NUL.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, u"Name", nullptr, &type, nullptr, &size));
  EXPECT_EQ(REG_SZ, type);
  EXPECT_EQ(8u, size);

  // A buffer one byte short: ERROR_MORE_DATA, the size needed, the buffer untouched.
  BYTE buf[16];
  std::memset(buf, kPoison, sizeof buf);
  size = 7;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(m_key, u"Name", nullptr, &type, buf, &size));
  EXPECT_EQ(8u, size);
  for (BYTE b : buf) EXPECT_EQ(kPoison, b);

  // The exact size: filled, and not a byte more.
  size = 8;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, u"Name", nullptr, &type, buf, &size));
  EXPECT_EQ(8u, size);
  EXPECT_EQ(0, std::memcmp(buf, u"abc", 8));
  for (int i = 8; i < 16; ++i) EXPECT_EQ(kPoison, buf[i]) << i;

  // A larger buffer: the size reported is the data's.
  size = sizeof buf;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, u"Name", nullptr, nullptr, buf, &size));
  EXPECT_EQ(8u, size);

  // Data without a size is refused; a missing value is not found.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExW(m_key, u"Name", nullptr, nullptr, buf, nullptr));
  size = sizeof buf;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(m_key, u"Other", nullptr, nullptr, buf, &size));
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {u"dword", REG_DWORD, {0x7F, 0, 0, 0}},
      {u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"binary", REG_BINARY, {0x00, 0xFF, 0x10}},
      {u"empty", REG_BINARY, {}},
      {u"none", REG_NONE, {9}},
      {u"multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {u"expand", REG_EXPAND_SZ, {'%', 0, 'x', 0, '%', 0, 0, 0}},
      {u"sz without nul", REG_SZ, {'a', 0}},
      {u"odd", 0x1234, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(m_key, c.name, 0, c.type, c.data.empty() ? nullptr : c.data.data(),
                                            static_cast<DWORD>(c.data.size())));
  }
  for (const auto& c : cases) {
    std::vector<BYTE> buf(32, kPoison);
    DWORD type = 0xDEAD, size = static_cast<DWORD>(buf.size());
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, c.name, nullptr, &type, buf.data(), &size));
    EXPECT_EQ(c.type, type);
    ASSERT_EQ(c.data.size(), size);
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), buf.begin()));
  }
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirSpelling) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(m_key, u"MixedCase\\\u00C4pfel\\\u041A\u043B\u044E\u0447\\\u03A3\u03BF\u03C3", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  RegCloseKey(k);
  // Upper and lower case of ASCII, Latin-1, Cyrillic and Greek (final sigma too) meet.
  DWORD disp = 0;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(m_key, u"MIXEDCASE\\\u00E4PFEL\\\u043A\u041B\u042E\u0427\\\u03A3\u039F\u03A3", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disp);
  RegCloseKey(k);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key, u"mixedcase\\\u00C4PFEL\\\u041A\u041B\u042E\u0427\\\u03C3\u039F\u03C2",
                                         0, KEY_READ, &k));
  RegCloseKey(k);
  // Different letters stay different.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(m_key, u"MixedCase\\Apfel", 0, KEY_READ, &k));

  LONG rc = 0;
  EXPECT_EQ(u"MixedCase", EnumKey(m_key, 0, &rc));

  ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"ImportObj", 1));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"IMPORTOBJ", 2));
  DWORD v = 0, size = sizeof v;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueExW(m_key, u"importobj", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size));
  EXPECT_EQ(2u, v);
  EXPECT_EQ(u"ImportObj", EnumValue(m_key, 0, &rc));
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, (EnumValue(m_key, 1, &rc), rc));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(m_key, u"IMPORTobj"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(m_key, u"ImportObj"));
}

TEST_F(RegistryTest, DefaultValueHasTheEmptyName) {
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(m_key, nullptr, nullptr, nullptr, nullptr, &size));
  ASSERT_EQ(ERROR_SUCCESS, SetSz(m_key, nullptr, u"QG2018 Class"));
  char16_t buf[32];
  size = sizeof buf;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, u"", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
  EXPECT_EQ(std::u16string(u"QG2018 Class"), std::u16string(buf));
  LONG rc = 0;
  EXPECT_EQ(u"", EnumValue(m_key, 0, &rc));
  EXPECT_EQ(ERROR_SUCCESS, rc);
}

TEST_F(RegistryTest, EnumerationOrderAndBufferSizes) {
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"ALPHA2"}) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
  }
  std::vector<std::u16string> keys;
  LONG rc = ERROR_SUCCESS;
  for (DWORD i = 0;; ++i) {
    std::u16string name = EnumKey(m_key, i, &rc);
    if (rc != ERROR_SUCCESS) break;
    keys.push_back(name);
  }
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, rc);
  EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"ALPHA2", u"beta", u"gamma"}), keys);

  // A name of 5 characters needs 6; the buffer of 5 is refused and left alone.
  char16_t small[8];
  std::fill(std::begin(small), std::end(small), u'#');
  DWORD cch = 5;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(m_key, 0, small, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(u'#', small[5]);
  cch = 6;
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExW(m_key, 0, small, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(5u, cch);
  EXPECT_EQ(u'#', small[6]);

  // Values come in creation order.
  ASSERT_EQ(ERROR_SUCCESS, SetSz(m_key, u"zeta", u"123456"));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"Eta", 1));
  ASSERT_EQ(ERROR_SUCCESS, SetSz(m_key, u"a", u""));
  EXPECT_EQ(u"zeta", EnumValue(m_key, 0, &rc));
  EXPECT_EQ(u"Eta", EnumValue(m_key, 1, &rc));
  EXPECT_EQ(u"a", EnumValue(m_key, 2, &rc));
  EnumValue(m_key, 3, &rc);
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, rc);

  // Data too small for the value: ERROR_MORE_DATA with the size needed.
  char16_t name[16];
  cch = 16;
  BYTE data[4];
  DWORD type = 0, cb = sizeof data;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(m_key, 0, name, &cch, nullptr, &type, data, &cb));
  EXPECT_EQ(14u, cb);

  DWORD subKeys, maxSubKey, values, maxValueName, maxValue;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                                            &values, &maxValueName, &maxValue, nullptr, nullptr));
  EXPECT_EQ(4u, subKeys);
  EXPECT_EQ(6u, maxSubKey);
  EXPECT_EQ(3u, values);
  EXPECT_EQ(4u, maxValueName);
  EXPECT_EQ(14u, maxValue);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndTreeDeleteRemovesAll) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"p\\q\\r", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, SetSz(k, u"v", u"x"));
  RegCloseKey(k);
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(m_key, u"p"));
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key, u"p\\q\\r", 0, KEY_READ, &k));
  RegCloseKey(k);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(m_key, u"p\\q\\r"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(m_key, u"p\\q\\r"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(m_key, u"P\\Q"));

  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"t\\u\\w", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  RegCloseKey(k);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_key, u"T"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(m_key, u"t", 0, KEY_READ, &k));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTreeW(m_key, u"t"));

  // Hives cannot go.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""));
}

TEST_F(RegistryTest, TreeDeleteWithoutSubkeyEmptiesTheKey) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"s\\t", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  RegCloseKey(k);
  ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"v", 1));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_key, nullptr));
  DWORD subKeys = 9, values = 9;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, subKeys);
  EXPECT_EQ(0u, values);
  EXPECT_EQ(ERROR_SUCCESS, SetDword(m_key, u"still there", 1));
}

TEST_F(RegistryTest, HandleOfDeletedKeyIsDead) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(k, u"v", 1));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_key, u"gone"));
  // Even once a key of the same name exists again.
  HKEY again = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again, nullptr));
  DWORD size = 0;
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_KEY_DELETED, SetDword(k, u"v", 2));
  HKEY sub = nullptr;
  EXPECT_EQ(ERROR_KEY_DELETED, RegCreateKeyExW(k, u"sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr));
  EXPECT_EQ(ERROR_KEY_DELETED, RegOpenKeyExW(k, nullptr, 0, KEY_READ, &sub));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(again, u"v", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(k));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(again));
}

TEST_F(RegistryTest, ReadOnlyHandleRefusesWrites) {
  ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"v", 7));
  HKEY ro = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QgTest", 0, KEY_READ, &ro));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(ro, u"v", 8));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValueW(ro, u"v"));
  HKEY sub = nullptr;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyExW(ro, u"new", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTreeW(ro, nullptr));
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(ro, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size));
  EXPECT_EQ(7u, v);
  RegCloseKey(ro);

  HKEY wo = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QgTest", 0, KEY_WRITE, &wo));
  EXPECT_EQ(ERROR_SUCCESS, SetDword(wo, u"v", 9));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExW(wo, u"v", nullptr, nullptr, nullptr, &size));
  RegCloseKey(wo);
}

TEST_F(RegistryTest, BadHandles) {
  HKEY bogus = reinterpret_cast<HKEY>(0x12345678);
  DWORD size = 0;
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExW(bogus, u"v", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(bogus));
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key, nullptr, 0, KEY_READ, &k));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(k));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(k));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));
}

// A path of `levels` keys named `name`.
std::u16string Chain(size_t levels, const char16_t* name) {
  std::u16string path;
  for (size_t i = 0; i < levels; ++i) path += (i ? u"\\" : u"") + std::u16string(name);
  return path;
}

// Each limit at its edge, through every function that takes a path: the last length or level
// that passes, the first that is refused, with its code, before anything is created.
TEST_F(RegistryTest, NameLengthsAndDepthAreLimited) {
  const std::u16string name255(255, u'n'), name256(256, u'n');
  struct Case {
    const char* what;
    std::u16string subKey;  // below HKEY_CURRENT_USER
    LONG expected;
  } cases[] = {
      {"512 levels", Chain(512, u"A"), ERROR_SUCCESS},
      {"513 levels", Chain(513, u"B"), ERROR_BADKEY},
      {"a name of 255 characters", u"Software\\" + name255, ERROR_SUCCESS},
      {"a name of 256 characters", u"Software\\" + name256, ERROR_INVALID_PARAMETER},
      {"a name of 256 characters deep in the path", u"C\\" + name256 + u"\\x", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HKEY k = nullptr;
    EXPECT_EQ(c.expected, RegCreateKeyExW(HKEY_CURRENT_USER, c.subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &k, nullptr));
    if (k) RegCloseKey(k);
    k = nullptr;
    EXPECT_EQ(c.expected, RegOpenKeyExW(HKEY_CURRENT_USER, c.subKey.c_str(), 0, KEY_READ, &k));
    if (k) RegCloseKey(k);
    if (c.expected != ERROR_SUCCESS) {
      EXPECT_EQ(c.expected, RegDeleteTreeW(HKEY_CURRENT_USER, c.subKey.c_str()));
      EXPECT_EQ(c.expected, RegDeleteKeyW(HKEY_CURRENT_USER, c.subKey.c_str()));
      // Refused before anything was made: not even the first key of the path exists.
      const std::u16string first = c.subKey.substr(0, c.subKey.find(u'\\'));
      if (first != u"Software") {
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, first.c_str(), 0, KEY_READ, &k));
      }
    }
  }

  const std::u16string value16383(16383, u'v'), value16384(16384, u'v');
  EXPECT_EQ(ERROR_SUCCESS, SetDword(m_key, value16383.c_str(), 1));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, SetDword(m_key, value16384.c_str(), 2));
  DWORD values = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(1u, values);
}

// A handle knows how deep its key lies, so a path below it is held to the limit as a path from
// the hive is, and so is a handle opened from it.
TEST_F(RegistryTest, PathsBelowAHandleCountItsDepth) {
  HKEY deep = nullptr, again = nullptr, k = nullptr;
  // m_key is HKEY_CURRENT_USER\Software\QgTest, level 2.
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(m_key, Chain(509, u"D").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deep, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(deep, nullptr, 0, KEY_ALL_ACCESS, &again));
  for (HKEY base : {deep, again}) {
    EXPECT_EQ(ERROR_BADKEY, RegCreateKeyExW(base, u"x\\y", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(base, u"x", 0, KEY_READ, &k));
  }
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(again, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  HKEY below = nullptr;
  EXPECT_EQ(ERROR_BADKEY, RegCreateKeyExW(k, u"y", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr));
  RegCloseKey(k);
  RegCloseKey(again);
  RegCloseKey(deep);
}

// A database made deeper than the registry allows (by other means than these functions) is
// opened down to level 512 and refused below it, and its tree is still deleted whole.
TEST_F(RegistryTest, DatabaseDeeperThanTheLimit) {
  ASSERT_TRUE(qg_test::AppendKeyChain(RegGetDatabasePath(), "Software\\QgTest", 20000, "D"));
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key, Chain(510, u"d").c_str(), 0, KEY_READ, &k));
  HKEY child = nullptr;
  char16_t name[8];
  DWORD cch = 8;
  EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_BADKEY, RegOpenKeyExW(k, name, 0, KEY_READ, &child));
  RegCloseKey(k);
  EXPECT_EQ(ERROR_BADKEY, RegOpenKeyExW(m_key, Chain(511, u"D").c_str(), 0, KEY_READ, &k));

  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_key, u"D"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(m_key, u"D", 0, KEY_READ, &k));
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(RegGetDatabasePath().c_str(), &db));
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT count(*) FROM keys", -1, &count, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(count));
  EXPECT_EQ(5, sqlite3_column_int(count, 0));  // the three hives, Software and QgTest
  sqlite3_finalize(count);
  sqlite3_close(db);
}

std::vector<std::string> g_waits;
void RecordWait(const std::string& path) { g_waits.push_back(path); }

// A call that meets another process's transaction says once that it waits, for which file, and
// goes on when the lock goes; one that waits past the timeout fails with its own code.
TEST_F(RegistryTest, WaitingForAnotherProcessIsTold) {
  g_waits.clear();
  RegSetWaitNotify(RecordWait);
  int release = -1;
  pid_t holder = qg_test::HoldWriteLock(RegGetDatabasePath(), &release, 600);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(ERROR_SUCCESS, SetDword(m_key, u"after", 1));  // waits the 600 ms out
  ASSERT_EQ(1u, g_waits.size());
  EXPECT_EQ(RegGetDatabasePath(), g_waits[0]);
  close(release);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Without another process nothing is told.
  g_waits.clear();
  EXPECT_EQ(ERROR_SUCCESS, SetDword(m_key, u"again", 2));
  EXPECT_TRUE(g_waits.empty());

  holder = qg_test::HoldWriteLock(RegGetDatabasePath(), &release, 15000);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(ERROR_SHARING_VIOLATION, SetDword(m_key, u"never", 3));
  EXPECT_EQ(1u, g_waits.size());
  close(release);
  waitpid(holder, &status, 0);
  RegSetWaitNotify(nullptr);
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(m_key, u"never", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, HivesAreSeparate) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Quillgrid.Test", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &k, nullptr));
  RegCloseKey(k);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Quillgrid.Test", 0, KEY_READ, &k));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Quillgrid.Test", 0, KEY_READ, &k));
}

TEST_F(RegistryTest, ValuesPersistAcrossReopen) {
  ASSERT_EQ(ERROR_SUCCESS, SetSz(m_key, u"Kept", u"yes"));
  std::string path = RegGetDatabasePath();
  RegSetDatabasePath((m_dir.path() / "other.sqlite3").string());
  HKEY k = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QgTest", 0, KEY_READ, &k));
  RegSetDatabasePath(path);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QgTest", 0, KEY_READ, &k));
  char16_t buf[8];
  DWORD size = sizeof buf;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, u"kept", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
  EXPECT_EQ(std::u16string(u"yes"), std::u16string(buf));
  RegCloseKey(k);
}

TEST_F(RegistryTest, TransactionCommitsOrUndoesEverything) {
  {
    RegistryTransaction txn;
    ASSERT_EQ(ERROR_SUCCESS, txn.Status());
    ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"a", 1));
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key, u"batch", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
    // Not committed: undone when it goes.
  }
  DWORD size = 0;
  HKEY k = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(m_key, u"a", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(m_key, u"batch", 0, KEY_READ, &k));
  {
    RegistryTransaction txn;
    ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"a", 1));
    // A failing call inside the batch undoes only itself.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(m_key, u"missing"));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"b", 2));
    EXPECT_EQ(ERROR_SUCCESS, txn.Commit());
  }
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, u"a", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, u"b", nullptr, nullptr, nullptr, &size));
  {
    RegistryTransaction txn;
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(m_key, u"a"));
    txn.Rollback();
  }
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, u"a", nullptr, nullptr, nullptr, &size));
}

// A child made by fork() inside a batch sees only committed data and leaves the parent's batch
// alone when its copy of the batch goes out of scope.
TEST_F(RegistryTest, ForkInsideBatch) {
  pid_t pid = -1;
  int childResult = 0;
  {
    RegistryTransaction txn;
    ASSERT_EQ(ERROR_SUCCESS, SetDword(m_key, u"pending", 1));
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      DWORD size = 0;
      childResult = RegQueryValueExW(m_key, u"pending", nullptr, nullptr, nullptr, &size) == ERROR_FILE_NOT_FOUND ? 0 : 1;
    } else {
      int status = 0;
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(ERROR_SUCCESS, txn.Commit());
    }
  }
  if (pid == 0) _exit(childResult);
  DWORD size = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_key, u"pending", nullptr, nullptr, nullptr, &size));
}

// Two processes each write 1,000 values into one key at the same moment; all 2,000 arrive.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kPerChild = 1000;
  int gate[2];
  ASSERT_EQ(0, pipe(gate));
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char byte;
      (void)!read(gate[0], &byte, 1);  // returns 0 once the parent closes the pipe
      HKEY k = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QgTest\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &k, nullptr) != ERROR_SUCCESS) {
        _exit(2);
      }
      for (int i = 0; i < kPerChild; ++i) {
        std::u16string name = u"p" + std::u16string(1, char16_t(u'0' + c)) + u"_";
        for (char ch : std::to_string(i)) name += char16_t(ch);
        DWORD v = static_cast<DWORD>(c * 100000 + i);
        if (RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v) != ERROR_SUCCESS) {
          _exit(3);
        }
      }
      _exit(0);
    }
    children[c] = pid;
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
  }
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key, u"Shared", 0, KEY_READ, &k));
  DWORD values = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(2u * kPerChild, values);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kPerChild; i += 37) {
      std::u16string name = u"P" + std::u16string(1, char16_t(u'0' + c)) + u"_";
      for (char ch : std::to_string(i)) name += char16_t(ch);
      DWORD v = 0, size = sizeof v;
      ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size));
      EXPECT_EQ(static_cast<DWORD>(c * 100000 + i), v);
    }
  }
  RegCloseKey(k);
}

TEST(RegistryLocation, EnvironmentAndDefaultPaths) {
  EnvGuard g1("QUILLGRID_REGISTRY"), g2("XDG_CONFIG_HOME"), g3("HOME");
  TempDir dir;
  RegSetDatabasePath("");

  setenv("HOME", dir.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("QUILLGRID_REGISTRY");
  EXPECT_EQ((dir.path() / ".config/quillgrid/registry.sqlite3").string(), RegGetDatabasePath());

  setenv("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str(), 1);
  std::string expected = (dir.path() / "cfg/quillgrid/registry.sqlite3").string();
  EXPECT_EQ(expected, RegGetDatabasePath());
  // First use creates the folder (0700) and the file (0600).
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Loc", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &k, nullptr));
  RegCloseKey(k);
  struct stat st {};
  ASSERT_EQ(0, stat(expected.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  ASSERT_EQ(0, stat((dir.path() / "cfg/quillgrid").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);

  // The environment variable wins over the default, the API over both.
  setenv("QUILLGRID_REGISTRY", (dir.path() / "env.sqlite3").c_str(), 1);
  RegSetDatabasePath("");
  EXPECT_EQ((dir.path() / "env.sqlite3").string(), RegGetDatabasePath());
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Loc", 0, KEY_READ, &k));
  RegSetDatabasePath(expected);
  EXPECT_EQ(expected, RegGetDatabasePath());
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Loc", 0, KEY_READ, &k));
  RegCloseKey(k);
  RegSetDatabasePath("");
}

TEST(RegistryLocation, UnreadableDatabaseGivesAnError) {
  TempDir dir;
  std::string path = (dir.path() / "bad.sqlite3").string();
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::string junk(4096, 'x');
  fwrite(junk.data(), 1, junk.size(), f);
  fclose(f);
  RegSetDatabasePath(path);
  HKEY k = nullptr;
  EXPECT_EQ(ERROR_BADDB, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &k));
  RegSetDatabasePath("");
}

}  // namespace
