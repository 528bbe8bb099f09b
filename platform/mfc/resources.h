// The resource loader: string tables, dialog templates, menus and binary resources of a module,
// in English (1033) and Japanese (1041).
//
// A module's resources are written as resource scripts (a subset of the .rc language, see
// rc_parser.h) and compiled into the library that owns them: qg_add_resources() in CMake runs
// the resource compiler at build time, which checks the scripts and embeds them with every file
// they include or reference, and defines a function returning the module's HINSTANCE. Nothing
// is read from the file system at run time.
//
// Language: an override set by AfxSetUiLanguage (tests, options), else the user's language: the
// first entry of LANGUAGE (a ':'-separated list), else the first non-empty of LC_ALL,
// LC_MESSAGES, LANG; a value starting with "ja" gives 1041, anything else 1033. A lookup falls back to 1033 and then to any language that has the
// resource.
//
// The current module ("module state"): AfxGetResourceHandle() is the module that CString::
// LoadString, dialogs and AfxMessageBox(id) take their resources from. Entry points called by
// a host make their own module current with CModuleStateGuard and the previous one comes back
// when the guard goes out of scope. Before any module is made current, the first module that
// was loaded is used.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/com/types.h"
#include "platform/mfc/winstyles.h"
#include "platform/win/window.h"

using LANGID = WORD;
inline constexpr LANGID LANGID_ENGLISH_US = 1033;
inline constexpr LANGID LANGID_JAPANESE = 1041;

// MAKEINTRESOURCE: a small integer id passed where a resource name is expected.
inline LPCWSTR MAKEINTRESOURCEW(UINT id) { return reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(id & 0xFFFF)); }
inline bool IS_INTRESOURCE(LPCWSTR p) { return (reinterpret_cast<UINT_PTR>(p) >> 16) == 0; }

namespace mfc {

// A resource's name: a 16-bit number, or a text name (case-insensitive, as resource names are).
// A number that came from a #define also keeps its symbol, so it can be found by either.
struct ResourceName {
  UINT id = 0;
  std::u16string name;    // empty for a plain number
  std::u16string symbol;  // the #define name of a number, when it had one

  ResourceName() = default;
  ResourceName(UINT n) : id(n) {}
  ResourceName(std::u16string text) : name(std::move(text)) {}
  // MAKEINTRESOURCE values become numbers; "#123" text becomes the number 123.
  static ResourceName FromPointer(LPCWSTR p);

  bool IsNumber() const { return name.empty(); }
  bool Matches(const ResourceName& wanted) const;
  std::u16string ToString() const;  // the number in decimal or the name
};

struct DialogControl {
  int id = 0;                  // -1 (IDC_STATIC) for labels without an id
  std::u16string className;    // "Static", "Button", "Edit", "ComboBox", "ListBox",
                               // "msctls_progress32", ... (the Win32 class names)
  std::u16string text;         // caption
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD exStyle = 0;
  std::vector<std::u16string> items;  // initial items of a combo or list box (ITEMS statement)
};

struct DialogTemplate {
  ResourceName name;
  LANGID language = LANGID_ENGLISH_US;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string caption;
  int fontSize = 0;
  std::u16string fontFace;
  std::vector<DialogControl> controls;

  const DialogControl* FindControl(int id) const;
};

struct MenuItem {
  std::u16string text;  // empty for a separator
  UINT id = 0;
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  std::vector<MenuItem> children;  // a popup has children (and no id)
  bool IsPopup() const { return !children.empty() || (!separator && id == 0 && !text.empty()); }
};

struct MenuTemplate {
  ResourceName name;
  LANGID language = LANGID_ENGLISH_US;
  std::vector<MenuItem> items;
};

struct BinaryResource {
  ResourceName name;
  std::u16string type;  // "IMAGE", "PNG", "REGISTRY", "TYPELIB", ... (upper case)
  LANGID language = LANGID_ENGLISH_US;
  std::vector<BYTE> bytes;
};

// Everything one language of a module defines.
struct ResourceSet {
  LANGID language = LANGID_ENGLISH_US;
  std::map<UINT, std::u16string> strings;
  std::vector<DialogTemplate> dialogs;
  std::vector<MenuTemplate> menus;
  std::vector<BinaryResource> binaries;
};

// One file compiled into a module: a resource script, a header it includes, or the bytes of a
// binary resource. Names are relative to the module's resource folder, with '/' separators.
struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// The resources of one module. Parsed once, on first use.
class CResourceModule {
 public:
  // files: the embedded files; scripts are those whose name ends in ".rc".
  CResourceModule(std::u16string name, std::span<const EmbeddedFile> files);
  // A module built directly from parsed sets (tests).
  CResourceModule(std::u16string name, std::vector<ResourceSet> sets);
  ~CResourceModule();
  CResourceModule(const CResourceModule&) = delete;
  CResourceModule& operator=(const CResourceModule&) = delete;

  HINSTANCE Handle() const { return reinterpret_cast<HINSTANCE>(const_cast<CResourceModule*>(this)); }
  // The module behind a handle; null for a handle that is not a live module.
  static CResourceModule* FromHandle(HINSTANCE h);

  const std::u16string& Name() const { return m_name; }
  // An error from parsing the scripts (empty when they parsed); the module is then empty.
  const std::string& LoadError() const;

  // Lookups in the given language, falling back to 1033, then to any language. Null when absent.
  const std::u16string* FindString(UINT id, LANGID language) const;
  const DialogTemplate* FindDialog(const ResourceName& name, LANGID language) const;
  const MenuTemplate* FindMenu(const ResourceName& name, LANGID language) const;
  const BinaryResource* FindBinary(const ResourceName& name, std::u16string_view type, LANGID language) const;
  const std::vector<ResourceSet>& Sets() const;

 private:
  void EnsureLoaded() const;
  const ResourceSet* SetFor(LANGID language) const;

  std::u16string m_name;
  std::vector<EmbeddedFile> m_files;
  mutable std::once_flag m_once;
  mutable std::vector<ResourceSet> m_sets;
  mutable std::string m_error;
};

// The language of the resources: the override when set, else the user's locale.
LANGID GetUiLanguage();
// Sets (non-zero) or clears (0) the language override.
void SetUiLanguageOverride(LANGID language);
// The language for one locale name ("ja_JP.UTF-8" gives 1041, "de_DE", "C", "" give 1033).
LANGID UiLanguageFromLocaleName(const char* locale);
// The language the environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
LANGID UiLanguageFromEnvironment();

}  // namespace mfc

// The module whose resources are current (see above). Null when no module was ever loaded.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The language the resource lookups use (mfc::GetUiLanguage).
inline LANGID AfxGetUiLanguage() { return mfc::GetUiLanguage(); }

// Makes a module current for the lifetime of the guard and restores the previous one after.
class CModuleStateGuard {
 public:
  explicit CModuleStateGuard(HINSTANCE module) : m_previous(AfxGetResourceHandle()) { AfxSetResourceHandle(module); }
  ~CModuleStateGuard() { AfxSetResourceHandle(m_previous); }
  CModuleStateGuard(const CModuleStateGuard&) = delete;
  CModuleStateGuard& operator=(const CModuleStateGuard&) = delete;

 private:
  HINSTANCE m_previous;
};

// The entry-point idiom: AFX_MANAGE_STATE(QuillgridResources()); at the top of a method makes
// the add-in's module current until the method returns.
#define AFX_MANAGE_STATE(module) CModuleStateGuard afxModuleStateGuard_(module)

// Lookups in the current module (or the given one) and the current language.
const mfc::DialogTemplate* AfxFindDialogTemplate(const mfc::ResourceName& name, HINSTANCE module = nullptr);
const mfc::MenuTemplate* AfxFindMenuTemplate(const mfc::ResourceName& name, HINSTANCE module = nullptr);

// The Win32 resource calls the add-in uses. A null instance means the current module.
// LoadStringW copies at most cch-1 code units and a terminator; returns the number copied, or
// 0 when there is no such string. With cch 0 it stores a pointer to the read-only text in
// *buffer (as LPCWSTR*) and returns its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int cch);
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;
// type: a text type ("IMAGE") or MAKEINTRESOURCE of a number. Null when absent.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
