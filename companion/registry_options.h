// The companion's view of the option store: the registry key the add-in's option pages write,
// read with the add-in's encodings, and the state value the companion writes there.
//
// The store is HKEY_CURRENT_USER\Software\Tarvo\Quillgrid (the global section) and its sub-key
// CurrentOptions (the current-options section). Whole numbers are REG_DWORD, texts REG_SZ, real
// numbers REG_SZ text written with "%g". The companion reads a fresh copy of the options at every
// IMPORT_DONE, from the section an import uses: the current-options section when FuncState is 1
// and UseGlobalOption is 0, or when FuncState is 2; the global section otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "companion/import_gate.h"
#include "companion/options.h"
#include "platform/win/registry.h"

namespace qg::companion {

// Key paths below HKEY_CURRENT_USER.
inline constexpr const WCHAR* kGlobalSectionKey = u"Software\\Tarvo\\Quillgrid";
inline constexpr const WCHAR* kCurrentOptionsSectionKey = u"Software\\Tarvo\\Quillgrid\\CurrentOptions";

// One section of the store, opened for reading when constructed and closed when destroyed. A
// section that does not exist answers every name as missing (the callers' defaults apply); the
// companion never creates a section by reading it.
class RegistryOptionSource : public OptionSource {
 public:
  explicit RegistryOptionSource(const WCHAR* keyPath);
  ~RegistryOptionSource() override;
  RegistryOptionSource(const RegistryOptionSource&) = delete;
  RegistryOptionSource& operator=(const RegistryOptionSource&) = delete;

  // A REG_DWORD as a signed 32-bit number, as the add-in's callers take it; nullopt when
  // missing or of another type (a hand-written "1" as text is not read as 49).
  std::optional<std::int64_t> GetInt(const std::string& name) const override;
  // A REG_SZ or REG_EXPAND_SZ value as UTF-8, ending at its first NUL; nullopt when missing or
  // of another type.
  std::optional<std::string> GetString(const std::string& name) const override;

  bool Exists() const { return m_key != nullptr; }

 private:
  HKEY m_key = nullptr;
};

enum class OptionSection { kGlobal, kCurrentOptions };

// The section an import's options come from, from FuncState and UseGlobalOption of the global
// section.
OptionSection ImportOptionSection(const OptionSource& global);

// Reads the drawing options of an import as the registry holds them now.
DrawingOptions LoadRegistryDrawingOptions(OptionSection* usedSection = nullptr);

// Where the companion keeps the values it writes for its add-in: in the shared database, for an
// add-in in another process, or in this process's memory (RegSetProcessValueW) when the add-in
// runs in this process, so that other conversions sharing the database never read them.
enum class ValueScope { kShared, kThisProcess };

// Writes CurDrawingFolder (REG_SZ) to the global section, creating the keys when missing.
// False with *error set when the registry refuses.
bool WriteCurDrawingFolder(const std::string& folder, ValueScope scope, std::string* error);
// Forgets the CurDrawingFolder kept in this process's memory, if any.
void ForgetProcessCurDrawingFolder();

// How long an import may stay silent before the companion abandons it: ImportTimeout (REG_DWORD,
// seconds, 1 to 86400) of the global section, kDefaultImportTimeoutSeconds when it is missing.
// Another value, or another type, gives the default too, and *note says why.
std::chrono::seconds LoadImportTimeout(std::string* note);

}  // namespace qg::companion
