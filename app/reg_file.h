// Registry key paths as users write them, value formatting, and registry editor files (.reg):
// parsing them into a list of operations, applying the list in one transaction, and exporting a
// key with everything below it.
//
// The file format is the registry editor's "Windows Registry Editor Version 5.00" (UTF-16LE) and
// the older "REGEDIT4" (8-bit text):
//   [HKEY_CURRENT_USER\Software\Tarvo]     open (create) a key; later values go into it
//   [-HKEY_CURRENT_USER\Software\Old]      delete a key with everything below it
//   "Name"="text"                          REG_SZ; \\ and \" are the only escapes
//   @="text"                               the key's default value
//   "Count"=dword:0000000a                 REG_DWORD, hexadecimal
//   "Raw"=hex:01,02,ff                     REG_BINARY
//   "Path"=hex(2):25,00,00,00              any type by number (2 expand, 7 multi, b qword) as bytes
//   "Name"=-                               delete a value
// A line ending in a backslash continues on the next one (hex data); lines starting with ";" are
// comments. In REGEDIT4 files the bytes of hex(1), hex(2) and hex(7) are 8-bit text.
#pragma once

#include "platform/win/registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace qg_app {

// A key named by hive and path below it.
struct KeyPath {
  HKEY hive = nullptr;
  std::u16string hiveName;  // the hive's full name, "HKEY_CURRENT_USER"
  std::u16string subKey;    // below the hive, backslash-separated, no leading or trailing backslash
};

// Parses "HKCU\Software\X" or "HKEY_CURRENT_USER\Software\X" (hive names without regard to case,
// one trailing backslash allowed). False with *error set for an unknown hive, an empty component,
// a key name longer than the registry allows or a path deeper than its 512 levels.
bool ParseKeyPath(std::u16string_view text, KeyPath* out, std::string* error);
// False with *error set for a value name longer than the registry allows (16,383 characters).
bool CheckValueName(std::u16string_view name, std::string* error);
// "HKEY_CURRENT_USER\Software\X", as the registry editor writes it.
std::u16string FormatKeyPath(const KeyPath& key);
// key's subkey of that name.
KeyPath ChildKey(const KeyPath& key, std::u16string_view name);

struct RegValue {
  std::u16string name;  // empty: the default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const RegValue&) const = default;
};

// "REG_SZ", "REG_DWORD", ...; "REG_0x1234" for a type without a name.
std::string TypeName(DWORD type);
// The data as a person reads it: text up to its NUL, multi-strings joined with "\0", numbers as
// 0x hex, everything else as hex bytes.
std::u16string FormatValueData(const RegValue& value);

// One line of a .reg file (with continuation lines) for the value, without the line end.
std::u16string FormatRegLine(const RegValue& value);

// What a .reg file asks for, in file order.
struct RegOperation {
  enum Kind { kOpenKey, kDeleteKey, kSetValue, kDeleteValue };
  Kind kind;
  KeyPath key;     // the key of the section
  RegValue value;  // name (kSetValue, kDeleteValue), type and data (kSetValue)
  int line = 0;    // line of the file where it starts
};

// Parses a whole file (raw bytes: UTF-16LE with BOM, UTF-8 with or without BOM, or 8-bit text).
// On failure returns false with *error "<fileName>:<line>: <what was expected>" and no operations.
bool ParseRegFile(std::string_view bytes, const std::string& fileName, std::vector<RegOperation>* ops,
                  std::string* error);

// Applies the operations in one registry transaction: all of them or, on the first failure,
// none (with *error naming the line). Deleting a key or value that does not exist is no failure.
bool ApplyRegOperations(const std::vector<RegOperation>& ops, const std::string& fileName, std::string* error);

// The text of a .reg file holding key with all its values and subkeys (header included, CRLF line
// ends). Returns a Win32 error (ERROR_FILE_NOT_FOUND for a missing key, ERROR_BADKEY when the
// database holds keys below it deeper than the registry allows).
LONG ExportRegText(const KeyPath& key, std::u16string* text);

// UTF-16LE bytes with a byte order mark.
std::string EncodeUtf16Le(std::u16string_view text);

// A short description of a Win32 registry error for messages; those about the database name its
// file.
std::string DescribeError(LONG code);

}  // namespace qg_app
