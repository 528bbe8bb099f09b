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
class CMenu;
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
  //
  // What a driver does for a person, in any dialog: it shows the controls of the dialog's
  // children (State(): class, text, dialog-unit position, WS_VISIBLE, WS_DISABLED, items,
  // selection, check) and keeps showing them as they change; for an input it changes the
  // control's state first, then sends the notification as WM_COMMAND(MAKEWPARAM(id, code),
  // control handle) to the control's parent: typing sets the text and sends EN_CHANGE (an
  // editable combo: CBN_EDITCHANGE), a click on a button applies CButton::ApplyClick and sends
  // BN_CLICKED, choosing an item calls SetCurSel and sends CBN_SELCHANGE (LBN_SELCHANGE).
  // Hidden and disabled controls cannot be reached. Enter is a click on IDOK, Esc or closing
  // the window on IDCANCEL (also when no such button exists). A combo box that is a
  // CColourPickerCB (CBS_OWNERDRAWFIXED) draws each item as a swatch of its item data
  // (COLORREF 0x00BBGGRR) beside its text. A combo's open list is
  // CComboBox::GetDroppedWidth() wide. Texts use the "&" mnemonic form ("&&" is one "&").
  //
  // A property sheet (a CDialog that is a CPropertySheet, propsheet.h) comes here the same way.
  // Its children are the tab control AFX_IDC_TAB_CONTROL (items: the page captions; selection:
  // the active page), the buttons (IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP when shown, and any the
  // program added, such as a Template button) and the pages: child dialogs positioned in the
  // sheet, of which only the active one is visible. A page's controls are children of the page,
  // at positions relative to it, and their notifications go to the page. Choosing a tab calls
  // CPropertySheet::SetActivePage(index); when that returns FALSE the page refused to be left
  // and the tab goes back. Buttons of the sheet send WM_COMMAND to the sheet. The set of
  // children can change while the dialog runs (a page is created on its first activation,
  // controls are shown, hidden, enabled, retitled): redraw from the state after every input
  // and every message box.
  virtual INT_PTR RunModal(CDialog& dialog) = 0;

  // A popup menu (CMenu::TrackPopupMenu) at (x, y), owned by owner: returns the command id
  // the person chose from menu.Items(), or 0 for none (Esc, a click elsewhere). The default
  // chooses nothing.
  virtual UINT TrackPopupMenu(const CMenu& menu, UINT flags, int x, int y, CWnd* owner) {
    (void)menu, (void)flags, (void)x, (void)y, (void)owner;
    return 0;
  }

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
