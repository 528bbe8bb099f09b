#include "app/ui_choice.h"

#include <dlfcn.h>

#include <cstdlib>

#include "app/addin_library.h"
#include "platform/mfc/qt/qt_module.h"
#include "platform/mfc/terminal_driver.h"
#include "platform/mfc/uidriver.h"

namespace qg_app {

namespace {

constexpr const char* kQtModuleName = "libquillgrid-qt.so";

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Loads the module and creates its driver; null with error set when that fails.
IUiDriver* LoadGraphicalDriver(std::string& error) {
  const std::string path = BundledLibrary(kQtModuleName);
  if (path.empty()) {
    error = std::string("the graphical driver (") + kQtModuleName + ") is not installed beside the program";
    return nullptr;
  }
  // Never closed: Qt's objects live until the process ends.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    error = why ? why : "cannot load " + path;
    return nullptr;
  }
  auto entry = reinterpret_cast<QtUiDriverEntry>(dlsym(module, kQtUiDriverEntry));
  if (!entry) {
    error = path + " has no " + kQtUiDriverEntry;
    return nullptr;
  }
  IUiDriver* driver = entry();
  if (!driver) error = "Qt cannot open the display";
  return driver;
}

// The graphical driver of --ui auto: Qt is loaded when the first window or message box comes, so
// that commands which show none start as fast as before; when it cannot be loaded then, the
// terminal driver takes over.
class CLazyGraphicalDriver : public IUiDriver {
 public:
  int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) override {
    return Driver().ShowMessageBox(owner, text, caption, type);
  }
  INT_PTR RunModal(CDialog& dialog) override { return Driver().RunModal(dialog); }
  bool ChooseFile(FileChooserRequest& request) override { return Driver().ChooseFile(request); }
  bool ChooseFolder(FolderChooserRequest& request) override { return Driver().ChooseFolder(request); }
  void OnWindowShown(CWnd& window) override { Driver().OnWindowShown(window); }
  void OnWindowClosed(CWnd& window) override { Driver().OnWindowClosed(window); }
  void OnTextChanged(CWnd& control) override { Driver().OnTextChanged(control); }
  void OnProgress(CProgressCtrl& bar) override { Driver().OnProgress(bar); }

 private:
  IUiDriver& Driver() {
    if (!m_tried) {
      m_tried = true;
      std::string error;
      m_loaded = LoadGraphicalDriver(error);
    }
    return m_loaded ? *m_loaded : m_terminal;
  }
  bool m_tried = false;
  IUiDriver* m_loaded = nullptr;  // never deleted: Qt's objects live until the process ends
  CTerminalUiDriver m_terminal;
};

}  // namespace

bool ParseUiChoice(const std::string& text, UiChoice& choice) {
  if (text == "auto") choice = UiChoice::Auto;
  else if (text == "gui") choice = UiChoice::Gui;
  else if (text == "terminal") choice = UiChoice::Terminal;
  else return false;
  return true;
}

bool HasDisplay() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

bool InstallUiDriver(UiChoice choice, std::string& error) {
  if (choice == UiChoice::Terminal) {
    AfxSetUiDriver(nullptr);
    return true;
  }
  if (!HasDisplay()) {
    if (choice == UiChoice::Auto) return true;
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (choice == UiChoice::Auto) {
    static CLazyGraphicalDriver lazy;
    AfxSetUiDriver(&lazy);
    return true;
  }
  static IUiDriver* graphical = nullptr;  // one for the process, never deleted
  if (!graphical) graphical = LoadGraphicalDriver(error);
  if (!graphical) return false;
  AfxSetUiDriver(graphical);
  return true;
}

}  // namespace qg_app
