#include "app/reg_file.h"

#include "platform/win/registry_fold.h"
#include "base/utf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qg_app {

namespace {

struct Hive {
  const char16_t* full;
  const char16_t* abbreviation;
  HKEY handle;
};

const Hive kHives[] = {
    {u"HKEY_CLASSES_ROOT", u"HKCR", HKEY_CLASSES_ROOT},
    {u"HKEY_CURRENT_USER", u"HKCU", HKEY_CURRENT_USER},
    {u"HKEY_LOCAL_MACHINE", u"HKLM", HKEY_LOCAL_MACHINE},
};

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

const char kHexLower[] = "0123456789abcdef";

void AppendHexByte(std::u16string& out, BYTE b) {
  out += static_cast<char16_t>(kHexLower[b >> 4]);
  out += static_cast<char16_t>(kHexLower[b & 15]);
}

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string EscapeQuoted(std::u16string_view s) {
  std::u16string out = u"\"";
  for (char16_t c : s) {
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
  out += u'"';
  return out;
}

// The text of a REG_SZ that a quoted string reproduces exactly, or false: the data must be whole
// UTF-16 units ending in one NUL, with no other NUL and no line break.
bool PlainString(const std::vector<BYTE>& data, std::u16string* text) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  size_t n = data.size() / 2 - 1;
  if (data[2 * n] != 0 || data[2 * n + 1] != 0) return false;
  text->clear();
  for (size_t i = 0; i < n; ++i) {
    auto c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (c == 0 || c == u'\r' || c == u'\n') return false;
    *text += c;
  }
  return true;
}

std::u16string TextFromBytes(const std::vector<BYTE>& data) {
  std::u16string s;
  for (size_t i = 0; i + 1 < data.size(); i += 2) s += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  return s;
}

std::vector<BYTE> BytesFromText(std::u16string_view s, bool withNul) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  if (withNul) out.insert(out.end(), {0, 0});
  return out;
}

// Windows-1252 for the 8-bit text of old files and of files that are not UTF-8.
char16_t FromCp1252(BYTE b) {
  static const char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return (b >= 0x80 && b < 0xA0) ? k80[b - 0x80] : static_cast<char16_t>(b);
}

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (c < 0x80) {
      n = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
    } else {
      return false;
    }
    if (s.size() - i < n + 1) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

// Decodes a file's bytes; false for UTF-16 with an odd byte count.
bool DecodeFile(std::string_view bytes, std::u16string* text) {
  auto b = [&](size_t i) { return static_cast<BYTE>(bytes[i]); };
  text->clear();
  if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    bool little = b(0) == 0xFF;
    if (bytes.size() % 2 != 0) return false;
    for (size_t i = 2; i < bytes.size(); i += 2) {
      *text += little ? static_cast<char16_t>(b(i) | (b(i + 1) << 8)) : static_cast<char16_t>((b(i) << 8) | b(i + 1));
    }
    return true;
  }
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    *text = Utf8ToUtf16(bytes.substr(3));
    return true;
  }
  if (ValidUtf8(bytes)) {
    *text = Utf8ToUtf16(bytes);
  } else {
    for (char c : bytes) *text += FromCp1252(static_cast<BYTE>(c));
  }
  return true;
}

// Reads a quoted string starting at s[pos] == '"'; on success pos is past the closing quote.
bool ParseQuoted(std::u16string_view s, size_t* pos, std::u16string* out, std::string* what) {
  out->clear();
  size_t i = *pos + 1;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c == u'"') {
      *pos = i + 1;
      return true;
    }
    if (c == u'\\') {
      if (i + 1 >= s.size()) break;
      char16_t e = s[i + 1];
      if (e != u'\\' && e != u'"') {
        *what = "unknown escape \"\\" + U8(std::u16string(1, e)) + "\" in a string (write \\\\ for a backslash)";
        return false;
      }
      *out += e;
      i += 2;
      continue;
    }
    *out += c;
    ++i;
  }
  *what = "unterminated string (expected a closing \")";
  return false;
}

bool ParseHexBytes(std::u16string_view s, std::vector<BYTE>* out, std::string* what) {
  out->clear();
  s = Trim(s);
  if (s.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t comma = s.find(u',', start);
    std::u16string_view tok = Trim(s.substr(start, comma == std::u16string_view::npos ? s.npos : comma - start));
    bool last = comma == std::u16string_view::npos;
    if (tok.empty()) {
      if (last && !out->empty()) return true;  // a trailing comma
      *what = "empty hex byte";
      return false;
    }
    if (tok.size() > 2 || HexDigit(tok[0]) < 0 || (tok.size() == 2 && HexDigit(tok[1]) < 0)) {
      *what = "bad hex byte \"" + U8(tok) + "\" (expected two hex digits)";
      return false;
    }
    out->push_back(static_cast<BYTE>(tok.size() == 2 ? HexDigit(tok[0]) * 16 + HexDigit(tok[1]) : HexDigit(tok[0])));
    if (last) return true;
    start = comma + 1;
  }
}

// Parses the text after "=". Sets *isDelete for "-".
bool ParseData(std::u16string_view s, bool oldFormat, RegValue* value, bool* isDelete, std::string* what) {
  *isDelete = false;
  s = Trim(s);
  if (s == u"-") {
    *isDelete = true;
    return true;
  }
  if (!s.empty() && s[0] == u'"') {
    size_t pos = 0;
    std::u16string text;
    if (!ParseQuoted(s, &pos, &text, what)) return false;
    if (!Trim(s.substr(pos)).empty()) {
      *what = "unexpected text after the string: \"" + U8(Trim(s.substr(pos))) + "\"";
      return false;
    }
    value->type = REG_SZ;
    value->data = BytesFromText(text, true);
    return true;
  }
  auto startsWith = [&](std::u16string_view p) {
    return s.size() >= p.size() && qg_win::EqualNoCase(s.substr(0, p.size()), p);
  };
  if (startsWith(u"dword:")) {
    std::u16string_view digits = Trim(s.substr(6));
    if (digits.empty() || digits.size() > 8) {
      *what = "expected 1 to 8 hex digits after \"dword:\"";
      return false;
    }
    DWORD v = 0;
    for (char16_t c : digits) {
      int d = HexDigit(c);
      if (d < 0) {
        *what = "bad hex digits after \"dword:\": \"" + U8(digits) + "\"";
        return false;
      }
      v = v * 16 + static_cast<DWORD>(d);
    }
    value->type = REG_DWORD;
    value->data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                   static_cast<BYTE>(v >> 24)};
    return true;
  }
  if (startsWith(u"hex")) {
    size_t pos = 3;
    DWORD type = REG_BINARY;
    if (pos < s.size() && s[pos] == u'(') {
      size_t close = s.find(u')', pos);
      std::u16string_view digits = close == s.npos ? std::u16string_view() : s.substr(pos + 1, close - pos - 1);
      if (digits.empty() || digits.size() > 8) {
        *what = "expected a hex type number in \"hex(...)\"";
        return false;
      }
      type = 0;
      for (char16_t c : digits) {
        int d = HexDigit(c);
        if (d < 0) {
          *what = "bad type number in \"hex(" + U8(digits) + ")\"";
          return false;
        }
        type = type * 16 + static_cast<DWORD>(d);
      }
      pos = close + 1;
    }
    if (pos >= s.size() || s[pos] != u':') {
      *what = "expected \":\" after \"hex\"";
      return false;
    }
    if (!ParseHexBytes(s.substr(pos + 1), &value->data, what)) return false;
    value->type = type;
    if (oldFormat && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
      // Old files hold these as 8-bit text.
      std::u16string text;
      for (BYTE b : value->data) text += FromCp1252(b);
      value->data = BytesFromText(text, false);
    }
    return true;
  }
  *what = "expected a string, dword:, hex: or - after \"=\"";
  return false;
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find(u'\n', start);
    std::u16string_view line = text.substr(start, nl == text.npos ? text.npos : nl - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == text.npos) break;
    start = nl + 1;
  }
  return lines;
}

// Writes a key's section: its name and its values.
LONG ExportValues(HKEY h, const KeyPath& path, std::u16string* out) {
  *out += u"[" + FormatKeyPath(path) + u"]\r\n";
  DWORD maxName = 0, maxData = 0;
  LONG rc = RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                             nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<char16_t> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0;; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type = 0;
    rc = RegEnumValueW(h, i, name.data(), &cch, nullptr, &type, data.data(), &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return rc;
    RegValue v{std::u16string(name.data(), cch), type, std::vector<BYTE>(data.begin(), data.begin() + cb)};
    if (v.name.find_first_of(u"\r\n") != std::u16string::npos) return ERROR_INVALID_NAME;
    *out += FormatRegLine(v) + u"\r\n";
  }
  *out += u"\r\n";
  return ERROR_SUCCESS;
}

// The names of a key's subkeys, in the registry's order.
LONG ListSubkeys(HKEY h, std::vector<std::u16string>* names) {
  std::vector<char16_t> keyName(256);
  for (DWORD i = 0;; ++i) {
    DWORD cch = static_cast<DWORD>(keyName.size());
    LONG rc = RegEnumKeyExW(h, i, keyName.data(), &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {
      keyName.resize(keyName.size() * 4);
      --i;
      continue;
    }
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    names->emplace_back(keyName.data(), cch);
  }
}

// A key on the way down: its handle, the length of its path, and its subkeys still to export.
struct ExportLevel {
  HKEY handle;
  size_t pathLength;
  std::vector<std::u16string> children;
  size_t next = 0;
};

// Exports the key open as top (which the caller closes) and everything below it, each key before
// its subkeys, in the registry's order. The walk keeps its own stack of levels, not the call
// stack's: a database deeper than the registry allows ends in the registry's refusal to open a key
// below level 512 (ERROR_BADKEY), never in a stack overflow.
LONG ExportTree(HKEY top, const KeyPath& key, std::u16string* out) {
  KeyPath path = key;
  std::vector<ExportLevel> levels;
  auto enter = [&](HKEY h) {
    levels.push_back(ExportLevel{h, path.subKey.size(), {}});
    LONG rc = ExportValues(h, path, out);
    return rc == ERROR_SUCCESS ? ListSubkeys(h, &levels.back().children) : rc;
  };
  LONG rc = enter(top);
  while (rc == ERROR_SUCCESS && !levels.empty()) {
    ExportLevel& level = levels.back();
    if (level.next == level.children.size()) {
      if (levels.size() > 1) RegCloseKey(level.handle);
      levels.pop_back();
      continue;
    }
    const std::u16string& child = level.children[level.next++];
    if (child.find_first_of(u"\r\n") != std::u16string::npos) {
      rc = ERROR_INVALID_NAME;
      break;
    }
    HKEY sub = nullptr;
    rc = RegOpenKeyExW(level.handle, child.c_str(), 0, KEY_READ, &sub);
    if (rc != ERROR_SUCCESS) break;
    path.subKey.resize(level.pathLength);
    path = ChildKey(path, child);
    rc = enter(sub);
  }
  for (size_t i = 1; i < levels.size(); ++i) RegCloseKey(levels[i].handle);
  return rc;
}

}  // namespace

bool ParseKeyPath(std::u16string_view text, KeyPath* out, std::string* error) {
  size_t slash = text.find(u'\\');
  std::u16string_view root = text.substr(0, slash);
  const Hive* hive = nullptr;
  for (const auto& h : kHives) {
    if (qg_win::EqualNoCase(root, h.full) || qg_win::EqualNoCase(root, h.abbreviation)) hive = &h;
  }
  if (!hive) {
    *error = "unknown root key \"" + U8(root) + "\" (expected HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "
             "HKEY_CLASSES_ROOT or HKCU, HKLM, HKCR)";
    return false;
  }
  std::u16string_view rest = slash == text.npos ? std::u16string_view() : text.substr(slash + 1);
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  if (!rest.empty()) {
    if (rest.front() == u'\\' || rest.find(u"\\\\") != rest.npos) {
      *error = "empty key name in \"" + U8(text) + "\"";
      return false;
    }
    // The registry refuses these too; here they are named (without the path, which can be long).
    size_t levels = 0;
    for (size_t start = 0; start <= rest.size(); ++levels) {
      size_t end = std::min(rest.find(u'\\', start), rest.size());
      if (end - start > qg_win::kMaxKeyNameLength) {
        *error = "a key name of " + std::to_string(end - start) + " characters (the registry allows " +
                 std::to_string(qg_win::kMaxKeyNameLength) + ")";
        return false;
      }
      start = end + 1;
    }
    if (levels > qg_win::kMaxKeyDepth) {
      *error = "a key " + std::to_string(levels) + " levels deep (the registry allows " +
               std::to_string(qg_win::kMaxKeyDepth) + ")";
      return false;
    }
  }
  out->hive = hive->handle;
  out->hiveName = hive->full;
  out->subKey = std::u16string(rest);
  return true;
}

bool CheckValueName(std::u16string_view name, std::string* error) {
  if (name.size() <= qg_win::kMaxValueNameLength) return true;
  *error = "a value name of " + std::to_string(name.size()) + " characters (the registry allows " +
           std::to_string(qg_win::kMaxValueNameLength) + ")";
  return false;
}

std::u16string FormatKeyPath(const KeyPath& key) {
  return key.subKey.empty() ? key.hiveName : key.hiveName + u"\\" + key.subKey;
}

KeyPath ChildKey(const KeyPath& key, std::u16string_view name) {
  KeyPath child = key;
  child.subKey = key.subKey.empty() ? std::u16string(name) : key.subKey + u"\\" + std::u16string(name);
  return child;
}

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK: return "REG_LINK";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "REG_0x%x", type);
      return buf;
    }
  }
}

std::u16string FormatValueData(const RegValue& value) {
  const auto& d = value.data;
  char buf[32];
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::u16string s = TextFromBytes(d);
      return s.substr(0, s.find(u'\0'));
    }
    case REG_MULTI_SZ: {
      std::u16string s = TextFromBytes(d);
      while (!s.empty() && s.back() == 0) s.pop_back();
      std::u16string out;
      for (char16_t c : s) {
        if (c == 0) {
          out += u"\\0";
        } else {
          out += c;
        }
      }
      return out;
    }
    case REG_DWORD:
      if (d.size() == 4) {
        std::snprintf(buf, sizeof buf, "0x%x", d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<DWORD>(d[3]) << 24));
        return Ascii(buf);
      }
      break;
    case REG_QWORD:
      if (d.size() == 8) {
        unsigned long long v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | d[static_cast<size_t>(i)];
        std::snprintf(buf, sizeof buf, "0x%llx", v);
        return Ascii(buf);
      }
      break;
    default: break;
  }
  std::u16string out;
  static const char kHexUpper[] = "0123456789ABCDEF";
  for (BYTE b : d) {
    out += static_cast<char16_t>(kHexUpper[b >> 4]);
    out += static_cast<char16_t>(kHexUpper[b & 15]);
  }
  return out;
}

std::u16string FormatRegLine(const RegValue& value) {
  std::u16string line = value.name.empty() ? u"@" : EscapeQuoted(value.name);
  line += u'=';
  std::u16string text;
  if (value.type == REG_SZ && PlainString(value.data, &text)) return line + EscapeQuoted(text);
  if (value.type == REG_DWORD && value.data.size() == 4) {
    const auto& d = value.data;
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<DWORD>(d[3]) << 24));
    return line + Ascii(buf);
  }
  if (value.type == REG_BINARY) {
    line += u"hex:";
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
    line += Ascii(buf);
  }
  size_t lineLen = line.size();
  for (size_t i = 0; i < value.data.size(); ++i) {
    AppendHexByte(line, value.data[i]);
    lineLen += 2;
    if (i + 1 < value.data.size()) {
      line += u',';
      ++lineLen;
      if (lineLen >= 76) {
        line += u"\\\r\n  ";
        lineLen = 2;
      }
    }
  }
  return line;
}

bool ParseRegFile(std::string_view bytes, const std::string& fileName, std::vector<RegOperation>* ops,
                  std::string* error) {
  ops->clear();
  std::u16string text;
  if (!DecodeFile(bytes, &text)) {
    *error = fileName + ": not a registry file (UTF-16 text with an odd number of bytes)";
    return false;
  }
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  auto lines = SplitLines(text);
  auto fail = [&](size_t index, const std::string& what) {
    *error = fileName + ":" + std::to_string(index + 1) + ": " + what;
    ops->clear();
    return false;
  };

  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  if (i == lines.size()) return fail(0, "empty file (expected \"Windows Registry Editor Version 5.00\")");
  std::u16string_view header = Trim(lines[i]);
  bool oldFormat = false;
  if (header == u"REGEDIT4") {
    oldFormat = true;
  } else if (header != u"Windows Registry Editor Version 5.00") {
    return fail(i, "expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
  }

  bool haveKey = false, keyDeleted = false;
  KeyPath current;
  for (++i; i < lines.size(); ++i) {
    std::u16string_view t = Trim(lines[i]);
    if (t.empty() || t[0] == u';') continue;
    std::string what;
    if (t[0] == u'[') {
      if (t.back() != u']' || t.size() < 3) return fail(i, "expected \"]\" at the end of the key name");
      std::u16string_view inner = t.substr(1, t.size() - 2);
      bool del = inner[0] == u'-';
      if (del) inner.remove_prefix(1);
      KeyPath key;
      if (!ParseKeyPath(inner, &key, &what)) return fail(i, what);
      if (del && key.subKey.empty()) return fail(i, "a root key cannot be deleted");
      ops->push_back(RegOperation{del ? RegOperation::kDeleteKey : RegOperation::kOpenKey, key, {},
                                  static_cast<int>(i + 1)});
      haveKey = true;
      keyDeleted = del;
      current = key;
      continue;
    }
    if (t[0] != u'"' && t[0] != u'@') return fail(i, "expected a key \"[...]\", a value \"name\"=... or @=...");
    if (!haveKey) return fail(i, "value before the first key \"[...]\"");
    if (keyDeleted) return fail(i, "value in a section that deletes its key");
    size_t startLine = i;
    RegValue value;
    size_t pos = 1;
    if (t[0] == u'"') {
      pos = 0;
      if (!ParseQuoted(t, &pos, &value.name, &what) || !CheckValueName(value.name, &what)) return fail(i, what);
    }
    while (pos < t.size() && IsSpace(t[pos])) ++pos;
    if (pos >= t.size() || t[pos] != u'=') return fail(i, "expected \"=\" after the value name");
    std::u16string data(Trim(t.substr(pos + 1)));
    if (data.size() >= 3 && qg_win::EqualNoCase(std::u16string_view(data).substr(0, 3), u"hex")) {
      // Hex data may continue on the following lines.
      while (!data.empty() && data.back() == u'\\') {
        data.pop_back();
        if (i + 1 >= lines.size()) return fail(i, "the file ends inside a continued line");
        data += Trim(lines[++i]);
      }
    }
    bool isDelete = false;
    if (!ParseData(data, oldFormat, &value, &isDelete, &what)) return fail(startLine, what);
    ops->push_back(RegOperation{isDelete ? RegOperation::kDeleteValue : RegOperation::kSetValue, current,
                                std::move(value), static_cast<int>(startLine + 1)});
  }
  return true;
}

bool ApplyRegOperations(const std::vector<RegOperation>& ops, const std::string& fileName, std::string* error) {
  RegistryTransaction txn;
  if (txn.Status() != ERROR_SUCCESS) {
    *error = "cannot open the registry: " + DescribeError(txn.Status());
    return false;
  }
  HKEY current = nullptr;
  auto closeCurrent = [&] {
    if (current) RegCloseKey(current);
    current = nullptr;
  };
  auto fail = [&](const RegOperation& op, const std::string& what, LONG rc) {
    closeCurrent();
    txn.Rollback();
    *error = fileName + ":" + std::to_string(op.line) + ": " + what + ": " + DescribeError(rc);
    return false;
  };
  for (const auto& op : ops) {
    std::u16string path = FormatKeyPath(op.key);
    const char16_t* sub = op.key.subKey.empty() ? nullptr : op.key.subKey.c_str();
    LONG rc = ERROR_SUCCESS;
    switch (op.kind) {
      case RegOperation::kOpenKey:
        closeCurrent();
        rc = RegCreateKeyExW(op.key.hive, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &current, nullptr);
        if (rc != ERROR_SUCCESS) return fail(op, "cannot create " + U8(path), rc);
        break;
      case RegOperation::kDeleteKey:
        closeCurrent();
        rc = RegDeleteTreeW(op.key.hive, sub);
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return fail(op, "cannot delete " + U8(path), rc);
        break;
      case RegOperation::kSetValue:
        rc = RegSetValueExW(current, op.value.name.c_str(), 0, op.value.type,
                            op.value.data.empty() ? nullptr : op.value.data.data(),
                            static_cast<DWORD>(op.value.data.size()));
        if (rc != ERROR_SUCCESS) return fail(op, "cannot set a value in " + U8(path), rc);
        break;
      case RegOperation::kDeleteValue:
        rc = RegDeleteValueW(current, op.value.name.c_str());
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
          return fail(op, "cannot delete a value in " + U8(path), rc);
        }
        break;
    }
  }
  closeCurrent();
  LONG rc = txn.Commit();
  if (rc != ERROR_SUCCESS) {
    *error = fileName + ": cannot save the changes: " + DescribeError(rc);
    return false;
  }
  return true;
}

LONG ExportRegText(const KeyPath& key, std::u16string* text) {
  // One transaction gives a consistent picture while other processes write.
  RegistryTransaction txn;
  HKEY h = nullptr;
  LONG rc = RegOpenKeyExW(key.hive, key.subKey.empty() ? nullptr : key.subKey.c_str(), 0, KEY_READ, &h);
  if (rc != ERROR_SUCCESS) return rc;
  *text = u"Windows Registry Editor Version 5.00\r\n\r\n";
  rc = ExportTree(h, key, text);
  RegCloseKey(h);
  txn.Rollback();
  return rc;
}

std::string EncodeUtf16Le(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  out.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::string DescribeError(LONG code) {
  switch (code) {
    case ERROR_SUCCESS: return "no error";
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "invalid handle";
    case ERROR_OUTOFMEMORY:
    case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
    case ERROR_INVALID_PARAMETER: return "invalid parameter";
    case ERROR_INVALID_NAME: return "a name that cannot be written to a file";
    case ERROR_BAD_PATHNAME: return "bad key path";
    case ERROR_KEY_DELETED: return "the key was deleted";
    case ERROR_BADKEY:
      return "a key more than " + std::to_string(qg_win::kMaxKeyDepth) + " levels deep (the registry's limit)";
    case ERROR_BADDB: return "the registry database " + RegGetDatabasePath() + " is corrupt";
    case ERROR_CANTOPEN: return "the registry database " + RegGetDatabasePath() + " cannot be opened";
    case ERROR_CANTREAD: return "the registry database " + RegGetDatabasePath() + " cannot be read";
    case ERROR_CANTWRITE: return "the registry database " + RegGetDatabasePath() + " cannot be written";
    case ERROR_SHARING_VIOLATION:
      return "the registry database " + RegGetDatabasePath() + " is still in use by another process after " +
             std::to_string(qg_win::kLockWaitSeconds) + " s";
    default: return "error " + std::to_string(code);
  }
}

}  // namespace qg_app
