// quillgrid reg: read and change the registry database from the command line.
//
//   quillgrid reg query KEY [VALUE]          list a key's values and subkeys, or show one value
//   quillgrid reg set KEY VALUE TYPE DATA    TYPE: dword, qword, sz, expand_sz, multi_sz, binary
//   quillgrid reg delete KEY [VALUE]         delete a value, or the key with everything below it
//   quillgrid reg export KEY FILE            write a registry editor file (UTF-16LE, CRLF)
//   quillgrid reg import FILE                apply a registry editor file, all of it or nothing
//
// KEY is HKEY_CURRENT_USER\Software\... (or HKCU, HKLM, HKCR); an empty VALUE "" is the default
// value. Exit code 0 on success, 1 on failure (missing key or value, bad file), 2 on bad usage.
#pragma once

#include <string>

namespace qg_app {

struct RegArgs {
  std::string key;
  std::string value;
  bool hasValue = false;
  std::string type;
  std::string data;
  std::string file;
};

int RunRegQuery(const RegArgs& args);
int RunRegSet(const RegArgs& args);
int RunRegDelete(const RegArgs& args);
int RunRegExport(const RegArgs& args);
int RunRegImport(const RegArgs& args);

// Parses the DATA of "reg set" for a type name; false with *error for bad data or an unknown type.
bool ParseSetData(const std::string& type, const std::string& data, unsigned long* regType,
                  std::basic_string<unsigned char>* bytes, std::string* error);

}  // namespace qg_app
