#include "options/registry.h"

#include <string>
#include <vector>

#include "platform/win/crt.h"
#include "platform/win/error.h"

namespace {
HKEY g_root = nullptr;
CString g_company;

// Closes a key handle at scope exit.
struct KeyCloser {
  HKEY key;
  ~KeyCloser() {
    if (key) RegCloseKey(key);
  }
};
}  // namespace

void CRegistry::SetRegistryKey(HKEY root, LPCWSTR company) {
  g_root = root;
  g_company = company ? company : u"";
}

HKEY CRegistry::OpenSection(LPCWSTR section) {
  if (g_company.IsEmpty() || !g_root) return nullptr;
  // "software" always exists under a Windows hive; a fresh registry database may not have it
  // yet, so it is created like the company key.
  HKEY software = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(g_root, u"software", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                      &software, &disposition) != ERROR_SUCCESS)
    return nullptr;
  KeyCloser closeSoftware{software};
  HKEY company = nullptr;
  if (RegCreateKeyExW(software, g_company, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                      &company, &disposition) != ERROR_SUCCESS)
    return nullptr;
  if (!section || !*section) return company;
  KeyCloser closeCompany{company};
  HKEY key = nullptr;
  if (RegCreateKeyExW(company, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, &key,
                      &disposition) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

UINT CRegistry::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) {
  HKEY key = OpenSection(section);
  if (!key) return static_cast<UINT>(defaultValue);
  KeyCloser close{key};
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof value)
    return static_cast<UINT>(defaultValue);
  return value;
}

CString CRegistry::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) {
  CString fallback(defaultValue ? defaultValue : u"");
  HKEY key = OpenSection(section);
  if (!key) return fallback;
  KeyCloser close{key};
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return fallback;
  std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
  if (size && RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
                  ERROR_SUCCESS)
    return fallback;
  return CString(buffer.data());  // ends at the first NUL
}

BOOL CRegistry::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) {
  HKEY key = OpenSection(section);
  if (!key) return FALSE;
  KeyCloser close{key};
  DWORD data = static_cast<DWORD>(value);
  return RegSetValueExW(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
         ERROR_SUCCESS;
}

BOOL CRegistry::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) {
  if (!entry) {
    // Delete the whole section below the company key.
    HKEY company = OpenSection(nullptr);
    if (!company) return FALSE;
    KeyCloser close{company};
    if (!section || !*section) return FALSE;
    return RegDeleteTreeW(company, section) == ERROR_SUCCESS;
  }
  HKEY key = OpenSection(section);
  if (!key) return FALSE;
  KeyCloser close{key};
  if (!value) {
    LONG rc = RegDeleteValueW(key, entry);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
  }
  std::u16string text(value);
  return RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

double CRegistry::GetProfileDouble(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultText) {
  return _wcstod(GetProfileString(section, entry, defaultText));
}

BOOL CRegistry::WriteProfileDouble(LPCWSTR section, LPCWSTR entry, double value) {
  CString text;
  text.Format(u"%g", value);
  return WriteProfileString(section, entry, text);
}

CString CRegistry::GetImportSection(int funcState) {
  if (funcState == 2) return kCurrentOptionsSection;
  if (funcState == 1 && GetProfileInt(kGlobalSection, u"UseGlobalOption", 0) == 0) return kCurrentOptionsSection;
  return kGlobalSection;
}

CString CRegistry::GetSheetSection(int funcState) {
  if (funcState == 1 && GetProfileInt(kGlobalSection, u"UseGlobalOption", 0) == 0) return kCurrentOptionsSection;
  return kGlobalSection;
}
