// The UI driver: the one place where the framework meets a person.
//
// Message boxes, modal dialogs, file and folder choosers go to the installed driver, and it is
// told when top-level windows are shown or closed, when a control's text changes in a shown
// window and when a progress bar moves. Tests install a CScriptedUiDriver (scripted_driver.h);
// the command line uses the CTerminalUiDriver (terminal_driver.h), which is the default.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

class CWnd;
class CDialog;
class CProgressCtrl;

// An open or save file chooser. On success the driver sets path and returns true.
struct FileChooserRequest {
  bool save = false;
  CString title;
  CString defaultExt;     // without the dot: "opt"
  CString fileName;       // initial file name: "Untitled"
  CString filter;         // "Quillgrid Options Files (*.opt)|*.opt|All Files (*.*)|*.*||"
  CString initialFolder;  // empty: the driver's choice
  DWORD flags = 0;        // OFN_* flags as the caller gave them
  HWND owner = nullptr;
  CString path;           // the answer
};

// A folder chooser. On success the driver sets path and returns true.
struct FolderChooserRequest {
  CString title;
  CString initialFolder;
  HWND owner = nullptr;
  CString path;  // the answer
};

class IUiDriver {
 public:
  virtual ~IUiDriver() = default;

  // A message box (MessageBoxW, AfxMessageBox): returns IDOK, IDCANCEL, IDYES, IDNO, ...;
  // type holds the MB_* buttons, icon and default-button bits.
  virtual int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) = 0;

  // Runs a modal dialog whose controls exist and whose OnInitDialog has run. The driver acts
  // on the dialog (typing, clicking, choosing) until the dialog calls EndDialog; the result of
  // EndDialog is the dialog's result. A driver that cannot run the dialog returns a result
  // without ending it (then that result is used).
  virtual INT_PTR RunModal(CDialog& dialog) = 0;

  virtual bool ChooseFile(FileChooserRequest& request) = 0;
  virtual bool ChooseFolder(FolderChooserRequest& request) = 0;

  // Notifications (nothing to answer).
  virtual void OnWindowShown(CWnd& window) { (void)window; }    // a top-level window became visible
  virtual void OnWindowClosed(CWnd& window) { (void)window; }   // hidden or destroyed
  virtual void OnTextChanged(CWnd& control) { (void)control; }  // in a shown top-level window
  virtual void OnProgress(CProgressCtrl& bar) { (void)bar; }    // range or position changed
};

// The installed driver (the terminal driver until another is installed).
IUiDriver& AfxGetUiDriver();
// Installs a driver (null: the terminal driver again); returns the one installed before.
IUiDriver* AfxSetUiDriver(IUiDriver* driver);

// Installs a driver for a scope.
class CUiDriverGuard {
 public:
  explicit CUiDriverGuard(IUiDriver& driver) : m_previous(AfxSetUiDriver(&driver)) {}
  ~CUiDriverGuard() { AfxSetUiDriver(m_previous); }
  CUiDriverGuard(const CUiDriverGuard&) = delete;
  CUiDriverGuard& operator=(const CUiDriverGuard&) = delete;

 private:
  IUiDriver* m_previous;
};
