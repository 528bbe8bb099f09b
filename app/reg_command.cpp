#include "app/reg_command.h"

#include "app/command.h"
#include "app/reg_file.h"
#include "platform/win/output_file.h"
#include "platform/win/registry_fold.h"
#include "base/utf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qg_app {

namespace {

constexpr const char* kPrefix = "quillgrid reg: ";
constexpr size_t kMaxImportBytes = 64u << 20;

void Error(const std::string& message) { std::fprintf(stderr, "%s%s\n", kPrefix, message.c_str()); }

void Print(std::u16string_view line) {
  std::string s = Utf16ToUtf8(line);
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

bool ParseKey(const std::string& text, KeyPath* key) {
  std::string error;
  if (ParseKeyPath(Utf8ToUtf16(text), key, &error)) return true;
  Error(error);
  return false;
}

const char16_t* SubKeyOrNull(const KeyPath& key) { return key.subKey.empty() ? nullptr : key.subKey.c_str(); }

std::string Quote(std::u16string_view s) { return "\"" + Utf16ToUtf8(s) + "\""; }

// Opens the key or says why not.
bool OpenKey(const KeyPath& key, REGSAM access, HKEY* h) {
  LONG rc = RegOpenKeyExW(key.hive, SubKeyOrNull(key), 0, access, h);
  if (rc == ERROR_SUCCESS) return true;
  if (rc == ERROR_FILE_NOT_FOUND) {
    Error("key " + Quote(FormatKeyPath(key)) + " not found");
  } else {
    Error("cannot open " + Quote(FormatKeyPath(key)) + ": " + DescribeError(rc));
  }
  return false;
}

// The spelling the value was created with (names compare without regard to case).
std::u16string StoredName(HKEY h, const std::u16string& name) {
  char16_t buf[16384];
  for (DWORD i = 0;; ++i) {
    DWORD cch = 16384;
    if (RegEnumValueW(h, i, buf, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return name;
    if (qg_win::EqualNoCase(std::u16string_view(buf, cch), name)) return std::u16string(buf, cch);
  }
}

// Reads one value; returns the Win32 result.
LONG ReadValue(HKEY h, const std::u16string& name, RegValue* value) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = 0, type = 0;
    LONG rc = RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    value->data.assign(size, 0);
    rc = RegQueryValueExW(h, name.c_str(), nullptr, &type, value->data.data(), &size);
    if (rc == ERROR_MORE_DATA) continue;  // it grew in between
    if (rc != ERROR_SUCCESS) return rc;
    value->data.resize(size);
    value->type = type;
    value->name = StoredName(h, name);
    return ERROR_SUCCESS;
  }
  return ERROR_MORE_DATA;
}

void PrintValue(const RegValue& v) {
  std::u16string name = v.name.empty() ? u"(Default)" : v.name;
  std::string type = TypeName(v.type);
  Print(u"    " + name + u"    " + std::u16string(type.begin(), type.end()) + u"    " + FormatValueData(v));
}

bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long* out) {
  if (text.empty()) return false;
  int base = 10;
  size_t start = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  unsigned long long v = 0;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    int d = (c >= '0' && c <= '9') ? c - '0'
            : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                     : -1;
    if (d < 0) return false;
    if (v > (max - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  *out = v;
  return true;
}

std::basic_string<unsigned char> Utf16Bytes(std::u16string_view s) {
  std::basic_string<unsigned char> out;
  for (char16_t c : s) {
    out += static_cast<unsigned char>(c & 0xFF);
    out += static_cast<unsigned char>(c >> 8);
  }
  return out;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Error("cannot open " + path + ": " + std::strerror(errno));
    return false;
  }
  bytes->clear();
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error("cannot read " + path + ": " + std::strerror(errno));
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(buf, static_cast<size_t>(n));
    if (bytes->size() > kMaxImportBytes) {
      Error(path + ": too large for a registry file");
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

// Writes the file whole or not at all (a temporary created safely beside it, synced and put in
// place; a device such as /dev/null written directly).
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  qg_win::OutputFile out;
  if (out.Open(path, {.sync = true}) && out.Write(bytes.data(), bytes.size()) && out.Commit()) return true;
  Error(out.Error());
  return false;
}

CommandAction SetupReg(CLI::App& reg) {
  auto args = std::make_shared<RegArgs>();
  auto action = std::make_shared<int (*)(const RegArgs&)>(nullptr);
  reg.require_subcommand(1);

  CLI::App* query = reg.add_subcommand("query", "List a key's values and subkeys, or show one value");
  query->add_option("key", args->key, "Key, e.g. HKCU\\Software\\Tarvo\\Quillgrid")->required();
  query->add_option("value", args->value, "Value name (\"\" for the default value)");
  query->callback([args, action, query] {
    args->hasValue = query->count("value") > 0;
    *action = RunRegQuery;
  });

  CLI::App* set = reg.add_subcommand("set", "Set a value, creating the key when missing");
  set->add_option("key", args->key, "Key")->required();
  set->add_option("value", args->value, "Value name (\"\" for the default value)")->required();
  set->add_option("type", args->type, "dword, qword, sz, expand_sz, multi_sz or binary")->required();
  set->add_option("data", args->data,
                  "Data: a number (decimal or 0x hex), text (multi_sz items separated by \\0), "
                  "or hex bytes (01,02,ff or 0102ff)")
      ->required();
  set->callback([args, action] {
    args->hasValue = true;
    *action = RunRegSet;
  });

  CLI::App* del = reg.add_subcommand("delete", "Delete a value, or a key with everything below it");
  del->add_option("key", args->key, "Key")->required();
  del->add_option("value", args->value, "Value name (\"\" for the default value)");
  del->callback([args, action, del] {
    args->hasValue = del->count("value") > 0;
    *action = RunRegDelete;
  });

  CLI::App* exp = reg.add_subcommand("export", "Write a key with everything below it to a .reg file");
  exp->add_option("key", args->key, "Key")->required();
  exp->add_option("file", args->file, "Output file")->required();
  exp->callback([action] { *action = RunRegExport; });

  CLI::App* imp = reg.add_subcommand("import", "Apply a .reg file: all of it or, on an error, nothing");
  imp->add_option("file", args->file, "Registry editor file")->required();
  imp->callback([action] { *action = RunRegImport; });

  return [args, action]() { return *action ? (*action)(*args) : kExitUsage; };
}

CommandRegistration g_registration("reg", "Read and change the registry database", SetupReg);

}  // namespace

bool ParseSetData(const std::string& typeText, const std::string& data, unsigned long* regType,
                  std::basic_string<unsigned char>* bytes, std::string* error) {
  std::u16string t = qg_win::FoldCase(Utf8ToUtf16(typeText));
  if (t.rfind(u"REG_", 0) == 0) t.erase(0, 4);
  bytes->clear();
  if (t == u"DWORD" || t == u"QWORD") {
    bool q = t == u"QWORD";
    unsigned long long v = 0;
    if (!ParseUnsigned(data, q ? ~0ull : 0xFFFFFFFFull, &v)) {
      *error = "bad " + std::string(q ? "qword" : "dword") + " \"" + data +
               "\" (expected a decimal number or 0x hex, at most " + (q ? "0xffffffffffffffff" : "0xffffffff") + ")";
      return false;
    }
    for (int i = 0; i < (q ? 8 : 4); ++i) *bytes += static_cast<unsigned char>(v >> (8 * i));
    *regType = q ? REG_QWORD : REG_DWORD;
    return true;
  }
  if (t == u"SZ" || t == u"EXPAND_SZ") {
    *bytes = Utf16Bytes(Utf8ToUtf16(data));
    *bytes += {0, 0};
    *regType = t == u"SZ" ? REG_SZ : REG_EXPAND_SZ;
    return true;
  }
  if (t == u"MULTI_SZ") {
    std::u16string text = Utf8ToUtf16(data);
    std::u16string items;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'0') {
        items += u'\0';
        ++i;
      } else {
        items += text[i];
      }
    }
    *bytes = Utf16Bytes(items);
    *bytes += {0, 0, 0, 0};
    if (items.empty()) *bytes = {0, 0};
    *regType = REG_MULTI_SZ;
    return true;
  }
  if (t == u"BINARY") {
    std::string hex;
    bool commas = data.find(',') != std::string::npos;
    size_t start = 0;
    while (start <= data.size() && !data.empty()) {
      size_t end = commas ? data.find(',', start) : std::string::npos;
      std::string tok = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (commas && (tok.empty() || tok.size() > 2)) {
        *error = "bad binary data \"" + data + "\" (expected hex bytes like 01,02,ff or 0102ff)";
        return false;
      }
      if (commas && tok.size() == 1) tok = "0" + tok;
      hex += tok;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (hex.size() % 2 != 0) {
      *error = "bad binary data \"" + data + "\" (an odd number of hex digits)";
      return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
      unsigned long long v = 0;
      if (!ParseUnsigned("0x" + hex.substr(i, 2), 0xFF, &v)) {
        *error = "bad binary data \"" + data + "\" (expected hex bytes like 01,02,ff or 0102ff)";
        return false;
      }
      *bytes += static_cast<unsigned char>(v);
    }
    *regType = REG_BINARY;
    return true;
  }
  *error = "unknown type \"" + typeText + "\" (expected dword, qword, sz, expand_sz, multi_sz or binary)";
  return false;
}

int RunRegQuery(const RegArgs& args) {
  KeyPath key;
  if (!ParseKey(args.key, &key)) return kExitUsage;
  HKEY h = nullptr;
  if (!OpenKey(key, KEY_READ, &h)) return kExitFailure;
  std::u16string path = FormatKeyPath(key);
  int result = kExitOk;
  if (args.hasValue) {
    RegValue v;
    LONG rc = ReadValue(h, Utf8ToUtf16(args.value), &v);
    if (rc == ERROR_SUCCESS) {
      Print(path);
      PrintValue(v);
    } else {
      Error((args.value.empty() ? std::string("the default value") : "value \"" + args.value + "\"") +
            (rc == ERROR_FILE_NOT_FOUND ? " not found in " + Quote(path) : ": " + DescribeError(rc)));
      result = kExitFailure;
    }
    RegCloseKey(h);
    return result;
  }
  Print(path);
  DWORD maxName = 0, maxData = 0;
  LONG rc = RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                             nullptr, nullptr);
  std::vector<char16_t> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type = 0;
    rc = RegEnumValueW(h, i, name.data(), &cch, nullptr, &type, data.data(), &cb);
    if (rc == ERROR_SUCCESS) {
      PrintValue(RegValue{std::u16string(name.data(), cch), type, std::vector<BYTE>(data.begin(), data.begin() + cb)});
    }
  }
  bool first = true;
  char16_t keyName[256];
  for (DWORD i = 0;; ++i) {
    DWORD cch = 256;
    rc = RegEnumKeyExW(h, i, keyName, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    if (first) Print(u"");
    first = false;
    Print(FormatKeyPath(ChildKey(key, std::u16string_view(keyName, cch))));
  }
  RegCloseKey(h);
  if (rc != ERROR_NO_MORE_ITEMS) {
    Error("cannot list " + Quote(path) + ": " + DescribeError(rc));
    return kExitFailure;
  }
  return kExitOk;
}

int RunRegSet(const RegArgs& args) {
  KeyPath key;
  if (!ParseKey(args.key, &key)) return kExitUsage;
  unsigned long type = 0;
  std::basic_string<unsigned char> bytes;
  std::string error;
  if (!ParseSetData(args.type, args.data, &type, &bytes, &error) || !CheckValueName(Utf8ToUtf16(args.value), &error)) {
    Error(error);
    return kExitUsage;
  }
  HKEY h = nullptr;
  LONG rc = RegCreateKeyExW(key.hive, SubKeyOrNull(key), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
  if (rc != ERROR_SUCCESS) {
    Error("cannot create " + Quote(FormatKeyPath(key)) + ": " + DescribeError(rc));
    return kExitFailure;
  }
  rc = RegSetValueExW(h, Utf8ToUtf16(args.value).c_str(), 0, static_cast<DWORD>(type), bytes.data(),
                      static_cast<DWORD>(bytes.size()));
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) {
    Error("cannot set \"" + args.value + "\" in " + Quote(FormatKeyPath(key)) + ": " + DescribeError(rc));
    return kExitFailure;
  }
  return kExitOk;
}

int RunRegDelete(const RegArgs& args) {
  KeyPath key;
  if (!ParseKey(args.key, &key)) return kExitUsage;
  std::u16string path = FormatKeyPath(key);
  if (args.hasValue) {
    HKEY h = nullptr;
    if (!OpenKey(key, KEY_SET_VALUE, &h)) return kExitFailure;
    LONG rc = RegDeleteValueW(h, Utf8ToUtf16(args.value).c_str());
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) {
      Error((args.value.empty() ? std::string("the default value") : "value \"" + args.value + "\"") +
            (rc == ERROR_FILE_NOT_FOUND ? " not found in " + Quote(path) : ": " + DescribeError(rc)));
      return kExitFailure;
    }
    return kExitOk;
  }
  if (key.subKey.empty()) {
    Error("a root key cannot be deleted");
    return kExitUsage;
  }
  LONG rc = RegDeleteTreeW(key.hive, key.subKey.c_str());
  if (rc == ERROR_FILE_NOT_FOUND) {
    Error("key " + Quote(path) + " not found");
    return kExitFailure;
  }
  if (rc != ERROR_SUCCESS) {
    Error("cannot delete " + Quote(path) + ": " + DescribeError(rc));
    return kExitFailure;
  }
  return kExitOk;
}

int RunRegExport(const RegArgs& args) {
  KeyPath key;
  if (!ParseKey(args.key, &key)) return kExitUsage;
  std::u16string text;
  LONG rc = ExportRegText(key, &text);
  if (rc == ERROR_FILE_NOT_FOUND) {
    Error("key " + Quote(FormatKeyPath(key)) + " not found");
    return kExitFailure;
  }
  if (rc != ERROR_SUCCESS) {
    Error("cannot export " + Quote(FormatKeyPath(key)) + ": " + DescribeError(rc));
    return kExitFailure;
  }
  return WriteWholeFile(args.file, EncodeUtf16Le(text)) ? kExitOk : kExitFailure;
}

int RunRegImport(const RegArgs& args) {
  std::string bytes;
  if (!ReadWholeFile(args.file, &bytes)) return kExitFailure;
  std::vector<RegOperation> ops;
  std::string error;
  if (!ParseRegFile(bytes, args.file, &ops, &error) || !ApplyRegOperations(ops, args.file, &error)) {
    Error(error);
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace qg_app
