// DialogWindow: a real window showing one dialog of the widget model.
//
// The window mirrors the dialog, it does not replace it: its caption, size and controls come
// from the dialog's state (built from the template, changed since by the dialog code), one Qt
// widget per child control, in the children's order (which is the template's, and so the tab
// order). What a person does becomes the notification the dialog code expects, sent through
// the dialog's message map: a click BN_CLICKED (after the model applied the click to the check
// state), typing EN_CHANGE (after the model took the text), leaving an edit EN_KILLFOCUS,
// choosing in a combo box CBN_SELCHANGE, typing in one CBN_EDITCHANGE, choosing in a list box
// LBN_SELCHANGE; Enter is the default button's click (IDOK when none), Esc IDCANCEL, the close
// box WM_CLOSE. After each notification the whole state is shown again (Sync), so whatever the
// handler changed (texts, checks, items, enabled and visible states, even the caption) shows at
// once. The window never closes itself: the dialog ends (EndDialog) and the driver closes it.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "platform/mfc/dialog.h"
#include "platform/mfc/qt/control_widgets.h"
#include "platform/mfc/qt/dialog_units.h"

namespace qtui {

class DialogWindow : public QDialog {
 public:
  DialogWindow(CDialog& dialog, QWidget* parent);
  ~DialogWindow() override;

  CDialog& Dialog() const { return m_dialog; }
  const BaseUnits& Units() const { return m_units; }
  // Shows the model's state on the widgets (creating widgets for controls added since).
  void Sync();
  // The widget of a control id (the first with that id); null when none.
  QWidget* ControlWidget(int id) const;
  // The widget of the dialog's index-th child control; null past the last.
  QWidget* ControlWidgetAt(std::size_t index) const { return index < m_controls.size() ? m_controls[index].widget : nullptr; }
  // Called after a notification when the dialog has ended.
  void SetOnEnded(std::function<void()> f) { m_onEnded = std::move(f); }
  // Places the window: centred on its parent window, or on the screen.
  void Place();

 protected:
  void accept() override;
  void reject() override;
  void done(int) override {}
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Control {
    ControlKind kind;
    QWidget* widget;
  };
  void AddControl(std::size_t index);
  void Connect(std::size_t index);
  // Sends WM_COMMAND (id, code) from child index to the dialog, then shows the state.
  void Notify(std::size_t index, WORD code);
  void Command(WORD id);
  void AfterHandler();
  CWnd* ChildAt(std::size_t index) const;

  CDialog& m_dialog;
  BaseUnits m_units;
  std::vector<Control> m_controls;  // parallel to the dialog's children
  std::function<void()> m_onEnded;
};

// The dialog's window flags: a caption bar for WS_CAPTION (with a close box for WS_SYSMENU),
// none for a bare popup; a fixed size unless WS_THICKFRAME.
Qt::WindowFlags DialogWindowFlags(DWORD style);

}  // namespace qtui
