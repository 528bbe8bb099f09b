/*
 * Turns embedded resource scripts into per-language sets and answers lookups of strings, dialogs,
 * menus and binary data from them. Each module enters a shared, mutex-guarded registry when
 * constructed and leaves it when destroyed; a handle is resolved by searching that registry.
 * Scripts are parsed on the first lookup, and searches then fall back from the wanted language to
 * English and on to the remaining sets. The Win32-style functions at the end pick a module, ask it
 * for the item and hand out pointers into its data, so such results must not outlive the module.
 */
#include "platform/mfc/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/mfc/cstring.h"
#include "platform/mfc/rc_parser.h"
#include "platform/win/debug.h"
#include "base/utf.h"

namespace mfc {

namespace {

char16_t Lower(char16_t c) { return CharToLowerW(c); }

// The size test must come first: std::equal takes its length from a alone and would read past a
// shorter b.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// Live modules, in the order they were created.
struct Registry {
  std::mutex mutex;
  std::vector<CResourceModule*> modules;
};
// Built on first use, so a module that is itself a static object can register during start-up. It
// is complete before that module's constructor ends, so it is also destroyed after it.
Registry& Modules() {
  static Registry r;
  return r;
}

// Chosen per thread: one thread's AfxSetResourceHandle leaves the others on their own choice or
// the default.
thread_local HINSTANCE t_current = nullptr;
thread_local bool t_currentSet = false;

// 0 means no override, leaving the choice to the environment.
LANGID g_override = 0;

}  // namespace

// Accepts the three Win32 spellings: an integer packed in the pointer, "#123" for the number 123,
// and plain text. "#", "#12a" and "#70000" stay text, the last because it exceeds 0xFFFF.
ResourceName ResourceName::FromPointer(LPCWSTR p) {
  if (IS_INTRESOURCE(p)) return ResourceName(static_cast<UINT>(reinterpret_cast<UINT_PTR>(p)));
  std::u16string_view s(p);
  if (s.size() > 1 && s[0] == u'#') {
    UINT n = 0;
    for (char16_t c : s.substr(1)) {
      if (c < u'0' || c > u'9') return ResourceName(std::u16string(s));
      n = n * 10 + (c - u'0');
      // Tested after every digit, so n is at most 65535 before the next multiplication and cannot
      // overflow on a long digit string.
      if (n > 0xFFFF) return ResourceName(std::u16string(s));
    }
    return ResourceName(n);
  }
  return ResourceName(std::u16string(s));
}

// Not symmetric: this is the stored name and wanted the request. A text request also finds a
// numbered resource through its remembered symbol, while a numeric request compares the number
// alone.
bool ResourceName::Matches(const ResourceName& wanted) const {
  if (wanted.IsNumber()) return IsNumber() && id == wanted.id;
  if (!IsNumber()) return EqualNoCase(name, wanted.name);
  return !symbol.empty() && EqualNoCase(symbol, wanted.name);
}

std::u16string ResourceName::ToString() const {
  if (!IsNumber()) return name;
  if (!symbol.empty()) return symbol;
  return Utf8ToUtf16(std::to_string(id));
}

const DialogControl* DialogTemplate::FindControl(int wanted) const {
  for (const auto& c : controls)
    if (c.id == wanted) return &c;
  return nullptr;
}

CResourceModule::CResourceModule(std::u16string name, std::span<const EmbeddedFile> files)
    : m_name(std::move(name)), m_files(files.begin(), files.end()) {
  auto& r = Modules();
  std::lock_guard lock(r.mutex);
  r.modules.push_back(this);
}

CResourceModule::CResourceModule(std::u16string name, std::vector<ResourceSet> sets) : m_name(std::move(name)) {
  // Uses up m_once, so a later EnsureLoaded parses nothing and leaves these ready-made sets in
  // place.
  std::call_once(m_once, [&] { m_sets = std::move(sets); });
  auto& r = Modules();
  std::lock_guard lock(r.mutex);
  r.modules.push_back(this);
}

CResourceModule::~CResourceModule() {
  auto& r = Modules();
  std::lock_guard lock(r.mutex);
  r.modules.erase(std::remove(r.modules.begin(), r.modules.end(), this), r.modules.end());
}

// The handle is compared with those of live modules, so one whose module has been destroyed gives
// null unless a new module has the same handle.
CResourceModule* CResourceModule::FromHandle(HINSTANCE h) {
  if (!h) return nullptr;
  auto& r = Modules();
  std::lock_guard lock(r.mutex);
  for (CResourceModule* m : r.modules)
    if (m->Handle() == h) return m;
  return nullptr;
}

// Runs once per module, with concurrent callers waiting for the result. A parse failure returns
// normally and so counts as done: later calls do not retry.
void CResourceModule::EnsureLoaded() const {
  std::call_once(m_once, [this] {
    auto resolve = [this](const std::string& from, const std::string& name, std::string& resolved, std::string& content) {
      // The including script's folder is tried before the root: "a.png" named in "ui/main.rc" is
      // sought as "ui/a.png", then as "a.png".
      for (const std::string& candidate : {JoinResourcePath(from, name), JoinResourcePath("", name)}) {
        for (const auto& f : m_files) {
          if (candidate == f.name) {
            resolved = f.name;
            content.assign(reinterpret_cast<const char*>(f.data), f.size);
            return true;
          }
        }
      }
      return false;
    };
    for (const auto& f : m_files) {
      const std::string_view n(f.name);
      if (n.size() < 3 || n.substr(n.size() - 3) != ".rc") continue;
      std::string error;
      const std::string_view text(reinterpret_cast<const char*>(f.data), f.size);
      if (!ParseResourceScript(text, f.name, resolve, m_sets, error)) {
        m_error = error;
        // The parser may have added part of the failing script, so everything goes, including sets
        // from scripts that parsed well. The module is then empty rather than half loaded.
        m_sets.clear();
        OutputDebugStringW(Utf8ToUtf16("Resources of " + Utf16ToUtf8(m_name) + ": " + error + "\n").c_str());
        return;
      }
    }
  });
}

const std::string& CResourceModule::LoadError() const {
  EnsureLoaded();
  return m_error;
}

const std::vector<ResourceSet>& CResourceModule::Sets() const {
  EnsureLoaded();
  return m_sets;
}

const ResourceSet* CResourceModule::SetFor(LANGID language) const {
  for (const auto& s : m_sets)
    if (s.language == language) return &s;
  return nullptr;
}

namespace {

// Calls find on the set of the language, then of 1033, then of every other set.
template <class T, class Find>
const T* Lookup(const std::vector<ResourceSet>& sets, LANGID language, Find find) {
  // Keeps going after a set of the right language that lacks the item, since several sets may
  // share a language.
  auto in = [&](LANGID l) -> const T* {
    for (const auto& s : sets)
      if (s.language == l)
        if (const T* r = find(s)) return r;
    return nullptr;
  };
  if (const T* r = in(language)) return r;
  if (language != LANGID_ENGLISH_US)
    if (const T* r = in(LANGID_ENGLISH_US)) return r;
  // Repeats the sets already tried, which costs time but cannot change the result.
  for (const auto& s : sets)
    if (const T* r = find(s)) return r;
  return nullptr;
}

}  // namespace

const std::u16string* CResourceModule::FindString(UINT id, LANGID language) const {
  EnsureLoaded();
  return Lookup<std::u16string>(m_sets, language, [id](const ResourceSet& s) -> const std::u16string* {
    auto it = s.strings.find(id);
    return it == s.strings.end() ? nullptr : &it->second;
  });
}

const DialogTemplate* CResourceModule::FindDialog(const ResourceName& name, LANGID language) const {
  EnsureLoaded();
  return Lookup<DialogTemplate>(m_sets, language, [&](const ResourceSet& s) -> const DialogTemplate* {
    for (const auto& d : s.dialogs)
      if (d.name.Matches(name)) return &d;
    return nullptr;
  });
}

const MenuTemplate* CResourceModule::FindMenu(const ResourceName& name, LANGID language) const {
  EnsureLoaded();
  return Lookup<MenuTemplate>(m_sets, language, [&](const ResourceSet& s) -> const MenuTemplate* {
    for (const auto& m : s.menus)
      if (m.name.Matches(name)) return &m;
    return nullptr;
  });
}

const BinaryResource* CResourceModule::FindBinary(const ResourceName& name, std::u16string_view type, LANGID language) const {
  EnsureLoaded();
  return Lookup<BinaryResource>(m_sets, language, [&](const ResourceSet& s) -> const BinaryResource* {
    for (const auto& b : s.binaries)
      if (EqualNoCase(b.type, type) && b.name.Matches(name)) return &b;
    return nullptr;
  });
}

LANGID UiLanguageFromLocaleName(const char* locale) {
  // The && chain stops at a terminator, so "" and "j" are not read past their end. "ja_JP.UTF-8"
  // gives Japanese, "C" or null English.
  if (locale && (locale[0] == 'j' || locale[0] == 'J') && (locale[1] == 'a' || locale[1] == 'A')) return LANGID_JAPANESE;
  return LANGID_ENGLISH_US;
}

LANGID UiLanguageFromEnvironment() {
  // LANGUAGE is a list of languages by preference ("ja:en"): its first entry counts.
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest(list);
    while (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    // Later entries are not consulted: ":ja:en" gives Japanese, but "fr:ja" gives English.
    if (!rest.empty()) return UiLanguageFromLocaleName(std::string(rest.substr(0, rest.find(':'))).c_str());
  }
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable set to an empty string counts as unset, and the next one is tried.
    if (v && *v) return UiLanguageFromLocaleName(v);
  }
  return LANGID_ENGLISH_US;
}

LANGID GetUiLanguage() { return g_override ? g_override : UiLanguageFromEnvironment(); }

void SetUiLanguageOverride(LANGID language) { g_override = language; }

}  // namespace mfc

HINSTANCE AfxGetResourceHandle() {
  if (mfc::t_currentSet) return mfc::t_current;
  auto& r = mfc::Modules();
  std::lock_guard lock(r.mutex);
  // Without a choice on this thread, the oldest live module serves as the default.
  return r.modules.empty() ? nullptr : r.modules.front()->Handle();
}

void AfxSetResourceHandle(HINSTANCE module) {
  mfc::t_current = module;
  // Passing null withdraws the thread's choice and brings back the default.
  mfc::t_currentSet = module != nullptr;
}

namespace {

// AfxGetResourceHandle has released the registry mutex before FromHandle locks it; holding it
// across both would deadlock, as std::mutex is not recursive.
mfc::CResourceModule* ModuleOf(HINSTANCE h) { return mfc::CResourceModule::FromHandle(h ? h : AfxGetResourceHandle()); }

}  // namespace

const mfc::DialogTemplate* AfxFindDialogTemplate(const mfc::ResourceName& name, HINSTANCE module) {
  mfc::CResourceModule* m = ModuleOf(module);
  return m ? m->FindDialog(name, AfxGetUiLanguage()) : nullptr;
}

const mfc::MenuTemplate* AfxFindMenuTemplate(const mfc::ResourceName& name, HINSTANCE module) {
  mfc::CResourceModule* m = ModuleOf(module);
  return m ? m->FindMenu(name, AfxGetUiLanguage()) : nullptr;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int cch) {
  mfc::CResourceModule* m = ModuleOf(instance);
  const std::u16string* s = m ? m->FindString(id, AfxGetUiLanguage()) : nullptr;
  if (!buffer) return 0;
  if (cch == 0) {  // read-only pointer form
    *reinterpret_cast<LPCWSTR*>(buffer) = s ? s->c_str() : nullptr;
    return s ? static_cast<int>(s->size()) : 0;
  }
  if (cch < 0) return 0;
  if (!s) {
    buffer[0] = 0;
    return 0;
  }
  // One unit is kept for the terminator: "Cancel" with cch 5 copies 4 units, stores "Canc" and
  // returns 4.
  const int n = std::min(static_cast<int>(s->size()), cch - 1);
  std::memcpy(buffer, s->data(), static_cast<std::size_t>(n) * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  mfc::CResourceModule* m = ModuleOf(module);
  if (!m || !name || !type) return nullptr;
  const mfc::ResourceName typeName = mfc::ResourceName::FromPointer(type);
  // Types are stored as text, so a numeric type is looked up by its decimal digits: both 10 and
  // "#10" search for "10".
  const mfc::BinaryResource* b = m->FindBinary(mfc::ResourceName::FromPointer(name), typeName.ToString(), AfxGetUiLanguage());
  return reinterpret_cast<HRSRC>(const_cast<mfc::BinaryResource*>(b));
}

// The HRSRC is already a pointer to the BinaryResource, and passes through unchanged for
// LockResource to cast back. Nothing is allocated.
HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) return 0;
  return static_cast<DWORD>(reinterpret_cast<const mfc::BinaryResource*>(resource)->bytes.size());
}

LPVOID LockResource(HGLOBAL data) {
  if (!data) return nullptr;
  auto* b = static_cast<mfc::BinaryResource*>(data);
  return b->bytes.empty() ? nullptr : b->bytes.data();
}

BOOL CString::LoadString(UINT id) {
  mfc::CResourceModule* m = ModuleOf(nullptr);
  const std::u16string* s = m ? m->FindString(id, AfxGetUiLanguage()) : nullptr;
  // A missing string leaves the current text untouched.
  if (!s) return FALSE;
  *this = *s;
  return TRUE;
}
