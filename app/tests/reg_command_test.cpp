// The .reg parser on tables of good and bad files, and the quillgrid binary itself: export then
// import into an empty database reproduces every value and type; a bad file changes nothing and
// names its line; query, set and delete behave and exit as documented.
#include "app/reg_file.h"

#include "platform/win/registry.h"
#include "platform/win/tests/registry_sql.h"
#include "base/utf.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qg_app;

namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qg-reg-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    m_path = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  fs::path operator/(const std::string& name) const { return m_path / name; }

 private:
  fs::path m_path;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the quillgrid binary with the arguments, capturing its output.
RunResult RunQuillgrid(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), QG_QUILLGRID_EXE);
  fs::path outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  RunResult r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

// Every key below root with its values, as path -> (name -> type and bytes), names folded so
// that spelling differences show up in the stored names only.
using Dump = std::map<std::u16string, std::vector<RegValue>>;

void DumpKey(HKEY h, const std::u16string& path, Dump* dump) {
  auto& values = (*dump)[path];
  char16_t name[512];
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD cch = 512, cb = static_cast<DWORD>(data.size()), type = 0;
    LONG rc = RegEnumValueW(h, i, name, &cch, nullptr, &type, data.data(), &cb);
    if (rc != ERROR_SUCCESS) break;
    values.push_back(RegValue{std::u16string(name, cch), type, std::vector<BYTE>(data.begin(), data.begin() + cb)});
  }
  std::vector<std::u16string> children;
  for (DWORD i = 0;; ++i) {
    DWORD cch = 512;
    if (RegEnumKeyExW(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, cch);
  }
  for (const auto& c : children) {
    HKEY sub = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(h, c.c_str(), 0, KEY_READ, &sub));
    DumpKey(sub, path + u"\\" + c, dump);
    RegCloseKey(sub);
  }
}

Dump DumpTree(const std::string& db, const char16_t* subKey) {
  RegSetDatabasePath(db);
  Dump dump;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &h) == ERROR_SUCCESS) {
    DumpKey(h, subKey, &dump);
    RegCloseKey(h);
  }
  RegSetDatabasePath("");
  return dump;
}

// A key path of `levels` keys named `name`, backslash-separated.
std::string Chain(size_t levels, const std::string& name) {
  std::string path;
  for (size_t i = 0; i < levels; ++i) path += (i ? "\\" : "") + name;
  return path;
}

std::vector<BYTE> Sz(std::u16string_view s) {
  std::vector<BYTE> out;
  for (char16_t c : s) out.push_back(static_cast<BYTE>(c & 0xFF)), out.push_back(static_cast<BYTE>(c >> 8));
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Fills a database with values of every kind, including ones a quoted string cannot carry.
void Populate(const std::string& db) {
  RegSetDatabasePath(db);
  HKEY k = nullptr, sub = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\RoundTrip", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &k, nullptr));
  std::vector<BYTE> big(300);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
  std::vector<RegValue> values = {
      {u"", REG_SZ, Sz(u"QG2018 Class")},
      {u"Quote\"And\\Backslash", REG_SZ, Sz(u"C:\\Path \"quoted\" \\\\server")},
      {u"Empty", REG_SZ, Sz(u"")},
      {u"NoNul", REG_SZ, {'a', 0, 'b', 0}},
      {u"Zero bytes", REG_SZ, {}},
      {u"Embedded nul", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0}},
      {u"Line\u00E9", REG_SZ, Sz(u"two\r\nlines")},
      {u"\u65E5\u672C\u8A9E", REG_SZ, Sz(u"\u753B\u5C64 \U0001F600")},
      {u"ImportObj", REG_DWORD, {0x7F, 0, 0, 0}},
      {u"Max", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
      {u"Short dword", REG_DWORD, {1, 2}},
      {u"Q", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"Expand", REG_EXPAND_SZ, Sz(u"%HOME%/x")},
      {u"Multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {u"Big", REG_BINARY, big},
      {u"NoBytes", REG_BINARY, {}},
      {u"None", REG_NONE, {}},
      {u"Odd type", 0x123, {9, 8}},
  };
  for (const auto& v : values) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, v.name.c_str(), 0, v.type, v.data.empty() ? nullptr : v.data.data(),
                                            static_cast<DWORD>(v.data.size())));
  }
  for (const char16_t* path : {u"Sub Key\\Deeper", u"Empty key", u"[Brackets]", u"\u00C9t\u00E9"}) {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(k, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr));
    BYTE one[4] = {1, 0, 0, 0};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(sub, u"v", 0, REG_DWORD, one, 4));
    RegCloseKey(sub);
  }
  RegCloseKey(k);
  RegSetDatabasePath("");
}

TEST(RegFileParse, AllForms) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
      "[HKCU\\Software\\New\\]\r\n"
      "@=\"default\"\r\n"
      "\"Esc\\\\aped \\\"name\\\"\"=\"C:\\\\x\"\r\n"
      "\"Count\" = dword:0000000A\r\n"
      "\"Raw\"=hex:01,02,\\\r\n"
      "  ff\r\n"
      "\"Exp\"=hex(2):25,00,00,00\r\n"
      "\"Gone\"=-\r\n";
  std::vector<RegOperation> ops;
  std::string error;
  ASSERT_TRUE(ParseRegFile(text, "f.reg", &ops, &error)) << error;
  ASSERT_EQ(8u, ops.size());
  EXPECT_EQ(RegOperation::kDeleteKey, ops[0].kind);
  EXPECT_EQ(u"Software\\Old", ops[0].key.subKey);
  EXPECT_EQ(RegOperation::kOpenKey, ops[1].kind);
  EXPECT_EQ(u"Software\\New", ops[1].key.subKey);
  EXPECT_EQ(u"HKEY_CURRENT_USER", ops[1].key.hiveName);
  EXPECT_EQ(u"", ops[2].value.name);
  EXPECT_EQ(Sz(u"default"), ops[2].value.data);
  EXPECT_EQ(u"Esc\\aped \"name\"", ops[3].value.name);
  EXPECT_EQ(Sz(u"C:\\x"), ops[3].value.data);
  EXPECT_EQ(REG_DWORD, ops[4].value.type);
  EXPECT_EQ((std::vector<BYTE>{10, 0, 0, 0}), ops[4].value.data);
  EXPECT_EQ(REG_BINARY, ops[5].value.type);
  EXPECT_EQ((std::vector<BYTE>{1, 2, 0xFF}), ops[5].value.data);
  EXPECT_EQ(9, ops[5].line);
  EXPECT_EQ(REG_EXPAND_SZ, ops[6].value.type);
  EXPECT_EQ(RegOperation::kDeleteValue, ops[7].kind);
  EXPECT_EQ(12, ops[7].line);
}

TEST(RegFileParse, Encodings) {
  const std::u16string body = u"Windows Registry Editor Version 5.00\r\n[HKCU\\S]\r\n\"n\"=\"\u00E9\u753B\"\r\n";
  std::string utf8 = Utf16ToUtf8(body);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-16LE with BOM", EncodeUtf16Le(body)},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
      {"UTF-8", utf8},
  };
  for (const auto& c : cases) {
    std::vector<RegOperation> ops;
    std::string error;
    ASSERT_TRUE(ParseRegFile(c.bytes, "f.reg", &ops, &error)) << c.what << ": " << error;
    ASSERT_EQ(2u, ops.size()) << c.what;
    EXPECT_EQ(Sz(u"\u00E9\u753B"), ops[1].value.data) << c.what;
  }
  // An old 8-bit file: strings in Windows-1252, hex(2) as 8-bit text.
  std::string old = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\S]\r\n\"n\"=\"caf\xE9 \x80\"\r\n\"e\"=hex(2):41,42,00\r\n";
  std::vector<RegOperation> ops;
  std::string error;
  ASSERT_TRUE(ParseRegFile(old, "old.reg", &ops, &error)) << error;
  ASSERT_EQ(3u, ops.size());
  EXPECT_EQ(HKEY_LOCAL_MACHINE, ops[0].key.hive);
  EXPECT_EQ(Sz(u"caf\u00E9 \u20AC"), ops[1].value.data);
  EXPECT_EQ((std::vector<BYTE>{'A', 0, 'B', 0, 0, 0}), ops[2].value.data);
}

TEST(RegFileParse, BadFilesNameTheLine) {
  const std::string header = "Windows Registry Editor Version 5.00\n";
  struct Case {
    std::string text;
    std::string expected;  // start of the message
  } cases[] = {
      {"REGEDIT5\n", "bad.reg:1: expected \"Windows Registry Editor Version 5.00\""},
      {"", "bad.reg:1: empty file"},
      {header + "\"v\"=\"x\"\n", "bad.reg:2: value before the first key"},
      {header + "[HKCU\\S\n", "bad.reg:2: expected \"]\""},
      {header + "[HKXY\\S]\n", "bad.reg:2: unknown root key \"HKXY\""},
      {header + "[HKCU\\a\\\\b]\n", "bad.reg:2: empty key name"},
      {header + "[-HKEY_CURRENT_USER]\n", "bad.reg:2: a root key cannot be deleted"},
      {header + "[HKCU\\S]\n\"v\" \"x\"\n", "bad.reg:3: expected \"=\""},
      {header + "[HKCU\\S]\n\"v\"=\"x\n", "bad.reg:3: unterminated string"},
      {header + "[HKCU\\S]\n\"v\"=\"C:\\Temp\"\n", "bad.reg:3: unknown escape \"\\T\""},
      {header + "[HKCU\\S]\n\"v\"=\"x\" junk\n", "bad.reg:3: unexpected text after the string"},
      {header + "[HKCU\\S]\n\"v\"=dword:123456789\n", "bad.reg:3: expected 1 to 8 hex digits"},
      {header + "[HKCU\\S]\n\"v\"=dword:xyz\n", "bad.reg:3: bad hex digits"},
      {header + "[HKCU\\S]\n\n\"v\"=hex:01,\\\n  zz\n", "bad.reg:4: bad hex byte \"zz\""},
      {header + "[HKCU\\S]\n\"v\"=hex:01,,02\n", "bad.reg:3: empty hex byte"},
      {header + "[HKCU\\S]\n\"v\"=hex(q):01\n", "bad.reg:3: bad type number"},
      {header + "[HKCU\\S]\n\"v\"=hex:01,\\", "bad.reg:3: the file ends inside a continued line"},
      {header + "[HKCU\\S]\n\"v\"=12\n", "bad.reg:3: expected a string, dword:, hex: or -"},
      {header + "[-HKCU\\S]\n\"v\"=\"x\"\n", "bad.reg:3: value in a section that deletes its key"},
      {header + "junk\n", "bad.reg:2: expected a key"},
      {"\xFF\xFE\x41", "bad.reg: not a registry file"},
      {header + "[HKCU\\" + Chain(513, "k") + "]\n", "bad.reg:2: a key 513 levels deep (the registry allows 512)"},
      {header + "[-HKCU\\" + Chain(600, "k") + "]\n", "bad.reg:2: a key 600 levels deep"},
      {header + "[HKCU\\S\\" + std::string(256, 'n') + "]\n", "bad.reg:2: a key name of 256 characters"},
      {header + "[HKCU\\S]\n\"" + std::string(16384, 'v') + "\"=dword:1\n",
       "bad.reg:3: a value name of 16384 characters (the registry allows 16383)"},
  };
  for (const auto& c : cases) {
    std::vector<RegOperation> ops;
    std::string error;
    EXPECT_FALSE(ParseRegFile(c.text, "bad.reg", &ops, &error)) << c.text;
    EXPECT_EQ(c.expected, error.substr(0, c.expected.size())) << c.text;
    EXPECT_TRUE(ops.empty());
  }
}

TEST(RegFileFormat, ValueLines) {
  struct Case {
    RegValue value;
    std::u16string line;
  } cases[] = {
      {{u"", REG_SZ, Sz(u"x")}, u"@=\"x\""},
      {{u"a\"b\\c", REG_SZ, Sz(u"d\\\"")}, u"\"a\\\"b\\\\c\"=\"d\\\\\\\"\""},
      {{u"n", REG_DWORD, {0x0A, 0, 0, 0}}, u"\"n\"=dword:0000000a"},
      {{u"n", REG_BINARY, {1, 0xFF}}, u"\"n\"=hex:01,ff"},
      {{u"n", REG_SZ, {'a', 0}}, u"\"n\"=hex(1):61,00"},
      {{u"n", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}}, u"\"n\"=hex(b):01,00,00,00,00,00,00,00"},
      {{u"n", REG_NONE, {}}, u"\"n\"=hex(0):"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, FormatRegLine(c.value));
}

class RegCommandTest : public ::testing::Test {
 protected:
  std::string Db(const std::string& name) { return (m_dir / name).string(); }
  TempDir m_dir;
};

TEST_F(RegCommandTest, ExportThenImportReproducesEverything) {
  Populate(Db("a.sqlite3"));
  RunResult r = RunQuillgrid(m_dir, {"--registry", Db("a.sqlite3"), "reg", "export", "HKCU\\Software\\RoundTrip",
                            (m_dir / "out.reg").string()});
  ASSERT_EQ(0, r.exitCode) << r.err;
  std::string bytes = ReadFile(m_dir / "out.reg");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | (static_cast<BYTE>(bytes[i + 1]) << 8));
  }
  EXPECT_EQ(0u, text.rfind(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\RoundTrip]\r\n", 0));
  EXPECT_NE(std::u16string::npos, text.find(u"\"ImportObj\"=dword:0000007f\r\n"));
  EXPECT_EQ(std::u16string::npos, text.find(u"\n\n"));  // every line ends in CRLF

  r = RunQuillgrid(m_dir, {"--registry", Db("b.sqlite3"), "reg", "import", (m_dir / "out.reg").string()});
  ASSERT_EQ(0, r.exitCode) << r.err;
  Dump a = DumpTree(Db("a.sqlite3"), u"Software\\RoundTrip");
  Dump b = DumpTree(Db("b.sqlite3"), u"Software\\RoundTrip");
  EXPECT_EQ(6u, a.size());
  EXPECT_EQ(18u, a[u"Software\\RoundTrip"].size());
  EXPECT_TRUE(a == b);
  for (const auto& [path, values] : a) {
    ASSERT_TRUE(b.count(path)) << Utf16ToUtf8(path);
    ASSERT_EQ(values.size(), b[path].size()) << Utf16ToUtf8(path);
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_TRUE(values[i] == b[path][i]) << Utf16ToUtf8(path) << " " << Utf16ToUtf8(values[i].name);
    }
  }
}

TEST_F(RegCommandTest, BadFileChangesNothingAndNamesTheLine) {
  Populate(Db("a.sqlite3"));
  Dump before = DumpTree(Db("a.sqlite3"), u"Software");
  // Valid operations first (a key deletion among them), the fault on line 7.
  WriteFile(m_dir / "bad.reg",
            "Windows Registry Editor Version 5.00\r\n"
            "[-HKEY_CURRENT_USER\\Software\\RoundTrip\\Sub Key]\r\n"
            "[HKEY_CURRENT_USER\\Software\\RoundTrip]\r\n"
            "\"ImportObj\"=dword:00000001\r\n"
            "\"New\"=\"value\"\r\n"
            "\"Empty\"=-\r\n"
            "\"Broken\"=dword:zz\r\n");
  RunResult r = RunQuillgrid(m_dir, {"--registry", Db("a.sqlite3"), "reg", "import", (m_dir / "bad.reg").string()});
  EXPECT_EQ(1, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("bad.reg:7: bad hex digits after \"dword:\"")) << r.err;
  EXPECT_TRUE(before == DumpTree(Db("a.sqlite3"), u"Software"));

  // Applying in one transaction: the same file without its fault changes everything at once.
  WriteFile(m_dir / "good.reg",
            "Windows Registry Editor Version 5.00\r\n"
            "[-HKEY_CURRENT_USER\\Software\\RoundTrip\\Sub Key]\r\n"
            "[HKEY_CURRENT_USER\\Software\\RoundTrip]\r\n"
            "\"ImportObj\"=dword:00000001\r\n"
            "\"Empty\"=-\r\n"
            "\"NotThere\"=-\r\n");
  r = RunQuillgrid(m_dir, {"--registry", Db("a.sqlite3"), "reg", "import", (m_dir / "good.reg").string()});
  EXPECT_EQ(0, r.exitCode) << r.err;
  Dump after = DumpTree(Db("a.sqlite3"), u"Software");
  EXPECT_EQ(0u, after.count(u"Software\\RoundTrip\\Sub Key"));
  EXPECT_EQ(before[u"Software\\RoundTrip"].size() - 1, after[u"Software\\RoundTrip"].size());
}

TEST_F(RegCommandTest, QuerySetDelete) {
  std::string db = Db("q.sqlite3");
  auto reg = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--registry", db, "reg"});
    return RunQuillgrid(m_dir, args);
  };
  EXPECT_EQ(0, reg({"set", "hkcu\\Software\\Tarvo\\Quillgrid", "ImportObj", "dword", "0x7F"}).exitCode);
  EXPECT_EQ(0, reg({"set", "HKEY_CURRENT_USER\\Software\\Tarvo\\Quillgrid", "", "sz", "QG2018 Class"}).exitCode);
  EXPECT_EQ(0, reg({"set", "HKCU\\Software\\Tarvo\\Quillgrid", "Raw", "binary", "01,02,ff"}).exitCode);
  EXPECT_EQ(0, reg({"set", "HKCU\\Software\\Tarvo\\Quillgrid", "Raw2", "binary", "0102FF"}).exitCode);
  EXPECT_EQ(0, reg({"set", "HKCU\\Software\\Tarvo\\Quillgrid", "Count", "dword", "4294967295"}).exitCode);
  EXPECT_EQ(0, reg({"set", "HKCU\\Software\\Tarvo\\Quillgrid\\CurrentOptions", "TextLayer", "sz", "*"}).exitCode);

  RunResult r = reg({"query", "HKCU\\Software\\Tarvo\\Quillgrid"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Tarvo\\Quillgrid\n"
            "    ImportObj    REG_DWORD    0x7f\n"
            "    (Default)    REG_SZ    QG2018 Class\n"
            "    Raw    REG_BINARY    0102FF\n"
            "    Raw2    REG_BINARY    0102FF\n"
            "    Count    REG_DWORD    0xffffffff\n"
            "\n"
            "HKEY_CURRENT_USER\\Software\\Tarvo\\Quillgrid\\CurrentOptions\n",
            r.out);
  r = reg({"query", "HKCU\\Software\\Tarvo\\Quillgrid", "importobj"});
  EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Tarvo\\Quillgrid\n    ImportObj    REG_DWORD    0x7f\n", r.out);

  struct Failure {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } failures[] = {
      {{"query", "HKCU\\Software\\Missing"}, 1, "key \"HKEY_CURRENT_USER\\Software\\Missing\" not found"},
      {{"query", "HKCU\\Software\\Tarvo\\Quillgrid", "Nope"}, 1, "value \"Nope\" not found"},
      {{"query", "HKXX\\Software"}, 2, "unknown root key \"HKXX\""},
      {{"set", "HKCU\\S", "v", "dword", "0x100000000"}, 2, "bad dword \"0x100000000\""},
      {{"set", "HKCU\\S", "v", "dword", "-1"}, 2, "bad dword"},
      {{"set", "HKCU\\S", "v", "binary", "1,2,300"}, 2, "bad binary data"},
      {{"set", "HKCU\\S", "v", "binary", "012"}, 2, "an odd number of hex digits"},
      {{"set", "HKCU\\S", "v", "float", "1"}, 2, "unknown type \"float\""},
      {{"delete", "HKCU"}, 2, "a root key cannot be deleted"},
      {{"delete", "HKCU\\Software\\Missing"}, 1, "not found"},
      {{"import", (m_dir / "missing.reg").string()}, 1, "cannot open"},
      {{"set", "HKCU\\S", std::string(16384, 'v'), "dword", "1"}, 2, "a value name of 16384 characters"},
      {{"set", "HKCU\\S\\" + std::string(256, 'n'), "v", "dword", "1"}, 2, "a key name of 256 characters"},
      {{"set", "HKCU\\" + Chain(513, "S"), "v", "dword", "1"}, 2, "a key 513 levels deep"},
      {{"frobnicate"}, 2, ""},
  };
  for (const auto& f : failures) {
    r = reg(f.args);
    EXPECT_EQ(f.exitCode, r.exitCode) << f.args[0] << " " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(f.message)) << r.err;
  }
  // A failed set created nothing.
  EXPECT_EQ(1, reg({"query", "HKCU\\S"}).exitCode);

  EXPECT_EQ(0, reg({"delete", "HKCU\\Software\\Tarvo\\Quillgrid", ""}).exitCode);
  EXPECT_EQ(1, reg({"query", "HKCU\\Software\\Tarvo\\Quillgrid", ""}).exitCode);
  EXPECT_EQ(0, reg({"delete", "HKCU\\Software\\Tarvo\\Quillgrid", "RAW"}).exitCode);
  EXPECT_EQ(1, reg({"delete", "HKCU\\Software\\Tarvo\\Quillgrid", "Raw"}).exitCode);
  EXPECT_EQ(0, reg({"delete", "HKCU\\Software\\Tarvo"}).exitCode);
  EXPECT_EQ(1, reg({"query", "HKCU\\Software\\Tarvo\\Quillgrid\\CurrentOptions"}).exitCode);
  EXPECT_EQ(0, reg({"query", "HKCU\\Software"}).exitCode);
}

// Keys at the registry's depth limit go out and come back; a file reaching below it is refused
// by line with nothing changed; a database made deeper by other means (20,000 levels) is refused
// at export with a message, never with a crash, and can still be deleted.
TEST_F(RegCommandTest, DeepKeys) {
  const std::string db = Db("deep.sqlite3");
  auto reg = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--registry", db, "reg"});
    return RunQuillgrid(m_dir, args);
  };
  const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
  // Level 1 is Software, so the chain below it reaches level 512.
  const std::string deepest = "HKEY_CURRENT_USER\\Software\\" + Chain(511, "L");
  WriteFile(m_dir / "512.reg", header + "[" + deepest + "]\r\n\"v\"=dword:00000001\r\n");
  RunResult r = reg({"import", (m_dir / "512.reg").string()});
  ASSERT_EQ(0, r.exitCode) << r.err;
  r = reg({"export", "HKCU\\Software", (m_dir / "out.reg").string()});
  ASSERT_EQ(0, r.exitCode) << r.err;
  std::string bytes = ReadFile(m_dir / "out.reg");
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | (static_cast<BYTE>(bytes[i + 1]) << 8));
  }
  EXPECT_NE(std::u16string::npos, text.find(Utf8ToUtf16("[" + deepest + "]\r\n\"v\"=dword:00000001\r\n"))) << bytes.size();

  Dump before = DumpTree(db, u"Software");
  WriteFile(m_dir / "513.reg", header + "[HKEY_CURRENT_USER\\Software\\New]\r\n\r\n[" + deepest +
                                   "\\L]\r\n\"v\"=dword:00000002\r\n");
  r = reg({"import", (m_dir / "513.reg").string()});
  EXPECT_EQ(1, r.exitCode) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("513.reg:5: a key 513 levels deep (the registry allows 512)")) << r.err;
  EXPECT_TRUE(before == DumpTree(db, u"Software"));

  ASSERT_EQ(0, reg({"set", "HKCU\\Software\\Deep", "v", "dword", "1"}).exitCode);
  ASSERT_TRUE(qg_test::AppendKeyChain(db, "Software\\Deep", 20000, "D"));
  r = reg({"export", "HKCU\\Software\\Deep", (m_dir / "deep.reg").string()});
  EXPECT_EQ(1, r.exitCode) << r.err;  // an exit code: no signal ended it
  EXPECT_EQ("quillgrid reg: cannot export \"HKEY_CURRENT_USER\\Software\\Deep\": a key more than 512 levels deep "
            "(the registry's limit)\n",
            r.err);
  EXPECT_FALSE(fs::exists(m_dir / "deep.reg"));
  r = reg({"delete", "HKCU\\Software\\Deep"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(1, reg({"query", "HKCU\\Software\\Deep"}).exitCode);
}

TEST_F(RegCommandTest, RegistryFromEnvironment) {
  setenv("QUILLGRID_REGISTRY", Db("env.sqlite3").c_str(), 1);
  RunResult r = RunQuillgrid(m_dir, {"reg", "set", "HKLM\\Software\\E", "v", "sz", "x"});
  unsetenv("QUILLGRID_REGISTRY");
  ASSERT_EQ(0, r.exitCode) << r.err;
  Dump d;
  RegSetDatabasePath(Db("env.sqlite3"));
  HKEY h = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\E", 0, KEY_READ, &h));
  RegCloseKey(h);
  RegSetDatabasePath("");
}

// Where an export goes: a file is replaced whole (a link there is replaced, not written through),
// a device gets the bytes and stays a device, a full disk and a folder are refused with one
// message naming the file; the old file stays on any failure.
TEST_F(RegCommandTest, ExportTargets) {
  Populate(Db("a.sqlite3"));
  WriteFile(m_dir / "old.reg", "old export");
  WriteFile(m_dir / "precious", "precious");
  fs::create_symlink(m_dir / "precious", m_dir / "link.reg");
  fs::create_directories(m_dir / "folder.reg");
  const struct {
    std::string target;
    int code;
    std::string error;  // the whole of standard error
  } cases[] = {
      {(m_dir / "old.reg").string(), 0, ""},
      {(m_dir / "link.reg").string(), 0, ""},
      {"/dev/null", 0, ""},
      {"/dev/full", 1, "quillgrid reg: /dev/full: cannot write: No space left on device\n"},
      {(m_dir / "folder.reg").string(), 1, "quillgrid reg: " + (m_dir / "folder.reg").string() + ": is a folder\n"},
  };
  for (const auto& c : cases) {
    RunResult r = RunQuillgrid(m_dir, {"--registry", Db("a.sqlite3"), "reg", "export", "HKCU\\Software\\RoundTrip", c.target});
    EXPECT_EQ(r.exitCode, c.code) << c.target;
    EXPECT_EQ(r.err, c.error) << c.target;
  }
  EXPECT_EQ(ReadFile(m_dir / "old.reg").substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(ReadFile(m_dir / "old.reg"), ReadFile(m_dir / "link.reg"));
  EXPECT_FALSE(fs::is_symlink(m_dir / "link.reg"));
  EXPECT_EQ(ReadFile(m_dir / "precious"), "precious");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_directory(m_dir / "folder.reg"));
  for (const auto& e : fs::directory_iterator(m_dir / ""))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
}

}  // namespace
