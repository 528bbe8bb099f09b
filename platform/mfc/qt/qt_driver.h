// CQtUiDriver: the UI driver of a desktop, on Qt 6 Widgets.
//
// Modal dialogs run as real windows (DialogWindow) in an event loop of their own until the
// dialog code calls EndDialog; a modeless dialog (the progress window of an import) gets its
// window when the dialog is shown and loses it when hidden or destroyed, and while the import
// runs the window follows the progress notifications: the bar is shown again when it moved by a
// hundredth, and events are handled (the window painted) at most every 40 ms, so a million steps
// cost a million compares, not a million paints. Message boxes are QMessageBox
// with the type's buttons, icon, default and Esc button; the choosers are Qt's file dialog; a
// popup menu is a QMenu at the mouse when it is over the owner's window (the person clicked
// there), else under the focused control.
//
// One QApplication serves the process; it is created by the first driver (CreateQtUiDriver).
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <map>

#include "platform/mfc/uidriver.h"
#include "platform/mfc/qt/dialog_window.h"

namespace qtui {

class CQtUiDriver : public IUiDriver {
 public:
  CQtUiDriver();
  ~CQtUiDriver() override;

  int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) override;
  INT_PTR RunModal(CDialog& dialog) override;
  UINT TrackPopupMenu(const CMenu& menu, UINT flags, int x, int y, CWnd* owner) override;
  bool ChooseFile(FileChooserRequest& request) override;
  bool ChooseFolder(FolderChooserRequest& request) override;
  void OnWindowShown(CWnd& window) override;
  void OnWindowClosed(CWnd& window) override;
  void OnTextChanged(CWnd& control) override;
  void OnProgress(CProgressCtrl& bar) override;

  // The window of a dialog of the model (modal or modeless) while it is shown; null otherwise.
  DialogWindow* WindowOf(const CWnd& dialog) const;

 private:
  // The window that owns a new window: the one of owner's top level, else the active one.
  QWidget* ParentFor(HWND owner, const CWnd* ownerWnd) const;
  void Pump(bool force);

  struct BarShown {
    int percent = -1, lower = 0, upper = 0;
    const CWnd* top = nullptr;  // the window of the bar
  };
  std::map<const CWnd*, QPointer<DialogWindow>> m_windows;
  std::map<const CProgressCtrl*, BarShown> m_barShown;  // what each bar of a shown window shows
  QElapsedTimer m_sincePump;
};

// The QApplication of the process, created on first call (platform: Qt's choice). Null when no
// display can be reached.
bool EnsureApplication();

}  // namespace qtui
