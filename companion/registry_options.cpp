#include "companion/registry_options.h"

#include <vector>

#include "base/utf.h"

namespace qg::companion {

RegistryOptionSource::RegistryOptionSource(const WCHAR* keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) m_key = key;
}

RegistryOptionSource::~RegistryOptionSource() {
  if (m_key) RegCloseKey(m_key);
}

std::optional<std::int64_t> RegistryOptionSource::GetInt(const std::string& name) const {
  if (!m_key) return std::nullopt;
  const std::u16string wname = Utf8ToUtf16(name);
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExW(m_key, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return std::nullopt;
  return std::int64_t(std::int32_t(value));
}

std::optional<std::string> RegistryOptionSource::GetString(const std::string& name) const {
  if (!m_key) return std::nullopt;
  const std::u16string wname = Utf8ToUtf16(name);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(m_key, wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
  if (size && RegQueryValueExW(m_key, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                               &size) != ERROR_SUCCESS)
    return std::nullopt;
  return Utf16ToUtf8(std::u16string(buffer.data()));  // ends at the first NUL
}

OptionSection ImportOptionSection(const OptionSource& global) {
  const std::int64_t funcState = std::uint32_t(global.Int("FuncState", 0));
  if (funcState == 2) return OptionSection::kCurrentOptions;
  if (funcState == 1 && global.Int("UseGlobalOption", 0) == 0) return OptionSection::kCurrentOptions;
  return OptionSection::kGlobal;
}

DrawingOptions LoadRegistryDrawingOptions(OptionSection* usedSection) {
  const RegistryOptionSource global(kGlobalSectionKey);
  const OptionSection section = ImportOptionSection(global);
  if (usedSection) *usedSection = section;
  if (section == OptionSection::kGlobal) return LoadDrawingOptions(global, global);
  const RegistryOptionSource current(kCurrentOptionsSectionKey);
  return LoadDrawingOptions(current, global);
}

bool WriteCurDrawingFolder(const std::string& folder, ValueScope scope, std::string* error) {
  HKEY key = nullptr;
  // The key is made in the database either way: the add-in opens it before it reads the value.
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kGlobalSectionKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    const std::u16string text = Utf8ToUtf16(folder);
    const auto* data = reinterpret_cast<const BYTE*>(text.c_str());
    const DWORD size = DWORD((text.size() + 1) * sizeof(WCHAR));
    rc = scope == ValueScope::kThisProcess ? RegSetProcessValueW(key, u"CurDrawingFolder", REG_SZ, data, size)
                                           : RegSetValueExW(key, u"CurDrawingFolder", 0, REG_SZ, data, size);
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS) {
    if (error) *error = "cannot write CurDrawingFolder to the registry (error " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

void ForgetProcessCurDrawingFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kGlobalSectionKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteProcessValueW(key, u"CurDrawingFolder");
  RegCloseKey(key);
}

std::chrono::seconds LoadImportTimeout(std::string* note) {
  constexpr std::chrono::seconds kDefault{kDefaultImportTimeoutSeconds};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kGlobalSectionKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return kDefault;
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG rc = RegQueryValueExW(key, u"ImportTimeout", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc == ERROR_FILE_NOT_FOUND) return kDefault;
  if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value >= 1 && value <= 86400)
    return std::chrono::seconds(value);
  if (note) {
    *note = rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value
                ? "ImportTimeout " + std::to_string(value) + " is not between 1 and 86400 seconds"
                : "ImportTimeout is not a REG_DWORD";
    *note += "; imports may stay silent for " + std::to_string(kDefault.count()) + " s";
  }
  return kDefault;
}

}  // namespace qg::companion
