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
//
// A child dialog (a property page) is a container of its own: a widget at its place in the
// parent, its controls converted with its own template's font, their notifications sent to it.
// A property sheet's tab control shows the page captions; choosing a tab asks the sheet to
// activate that page (SetActivePage), and a page that refuses to be left keeps its tab. A
// sheet has no template: its font is its first page's.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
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
  const BaseUnits& Units() const { return m_root.units; }
  // Shows the model's state on the widgets (creating widgets for controls added since).
  void Sync();
  // The widget of a control id of the dialog (the first with that id), or of a page's control
  // when page is given; null when none.
  QWidget* ControlWidget(int id, const CWnd* page = nullptr) const;
  // The widget of the dialog's index-th child control (of the page's when given); null past
  // the last.
  QWidget* ControlWidgetAt(std::size_t index, const CWnd* page = nullptr) const;
  // The widget that holds a page's controls; null when the page has none.
  QWidget* PageWidget(const CWnd& page) const;
  // Called after a notification when the dialog has ended.
  void SetOnEnded(std::function<void()> f) { m_onEnded = std::move(f); }
  // Places the window: centred on its parent window, or on the screen.
  void Place();

 protected:
  void accept() override;
  void reject() override;
  void done(int) override {}
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Container;
  struct Control {
    ControlKind kind;
    QWidget* widget;
    std::unique_ptr<Container> page;  // for a child dialog
  };
  // A window of the model whose children are shown in host.
  struct Container {
    CWnd* wnd = nullptr;
    QWidget* host = nullptr;
    BaseUnits units;
    std::vector<Control> controls;  // parallel to wnd's children
  };
  void AddControl(Container& c, std::size_t index);
  void Connect(Container& c, std::size_t index);
  void SyncContainer(Container& c);
  // Sends WM_COMMAND (id, code) from child index of c to c's window, then shows the state.
  void Notify(Container& c, std::size_t index, WORD code);
  void Command(WORD id);
  void AfterHandler();
  static CWnd* ChildAt(const Container& c, std::size_t index);
  const Container* FindContainer(const Container& in, const CWnd* wnd) const;

  CDialog& m_dialog;
  Container m_root;
  std::function<void()> m_onEnded;
};

// The dialog's window flags: a caption bar for WS_CAPTION (with a close box for WS_SYSMENU),
// none for a bare popup; a fixed size unless WS_THICKFRAME.
Qt::WindowFlags DialogWindowFlags(DWORD style);

}  // namespace qtui
