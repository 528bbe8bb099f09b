/*
 * Turns the calls and notifications of the dialog model into Qt widgets. m_windows maps shown
 * dialogs to their DialogWindow, and the notification handlers look a window up there before they
 * Sync it with the model. A modal dialog lives inside RunModal with an event loop of its own; a
 * modeless one is created by OnWindowShown and dropped by OnWindowClosed, and Pump handles events
 * for it in between. ParentFor picks the owner for windows, boxes, choosers and menus alike.
 * EnsureApplication must have succeeded before a driver is used, as widgets need a QApplication.
 */
#include "platform/mfc/qt/qt_driver.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QEventLoop>
#include <QStyleFactory>

#include <cstdlib>

#include "platform/mfc/controls.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/qt/choosers.h"
#include "platform/mfc/qt/message_box.h"

namespace qtui {

// Creates the application when there is none, then calls itself: the second pass finds qApp and
// judges the platform Qt settled on. Offscreen counts as no display unless QUILLGRID_QT_OFFSCREEN
// is set.
bool EnsureApplication() {
  if (qApp) return QGuiApplication::platformName() != QLatin1String("offscreen") || std::getenv("QUILLGRID_QT_OFFSCREEN");
  // Qt ends the process when its platform cannot start; the list makes it fall back to a
  // platform without windows instead, which tells us that there is no display to use.
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen");
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "quillgrid";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);  // lives as long as the process
  // Otherwise closing the last dialog would make Qt quit its event loops.
  app->setQuitOnLastWindowClosed(false);
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  return EnsureApplication();
}

CQtUiDriver::CQtUiDriver() { m_sincePump.start(); }

CQtUiDriver::~CQtUiDriver() {
  for (auto& [wnd, window] : m_windows) delete window.data();
}

DialogWindow* CQtUiDriver::WindowOf(const CWnd& dialog) const {
  auto it = m_windows.find(&dialog);
  return it == m_windows.end() ? nullptr : it->second.data();
}

QWidget* CQtUiDriver::ParentFor(HWND owner, const CWnd* ownerWnd) const {
  if (!ownerWnd) ownerWnd = CWnd::FromHandle(owner);
  if (ownerWnd) {
    // A control finds the window of its nearest ancestor that has one.
    for (const CWnd* w = ownerWnd; w; w = w->GetParent())
      if (DialogWindow* window = WindowOf(*w)) return window;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

int CQtUiDriver::ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) {
  return RunMessageBox(ParentFor(owner, nullptr), text, caption, type);
}

INT_PTR CQtUiDriver::RunModal(CDialog& dialog) {
  DialogWindow window(dialog, ParentFor(nullptr, dialog.GetOwner()));
  m_windows[&dialog] = &window;
  QEventLoop loop;
  window.SetOnEnded([&loop] { loop.quit(); });
  window.Place();
  window.show();
  // The dialog may have ended while it was placed or shown; quit() on a loop that is not running
  // yet has no effect, and exec() would then wait for an end that has already passed.
  if (!dialog.IsEnded()) loop.exec();
  m_windows.erase(&dialog);
  window.hide();
  return dialog.GetEndResult();
}

namespace {

void AddItems(QMenu& menu, const std::vector<mfc::MenuItem>& items) {
  for (const mfc::MenuItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
    } else if (item.IsPopup()) {
      QMenu* sub = menu.addMenu(ButtonText(CString(item.text)));
      AddItems(*sub, item.children);
    } else {
      QAction* a = menu.addAction(ButtonText(CString(item.text)));
      a->setData(item.id);
      a->setEnabled(!item.grayed);
      // Must come before setChecked, which Qt ignores on an action that is not checkable.
      a->setCheckable(item.checked);
      a->setChecked(item.checked);
    }
  }
}

}  // namespace

UINT CQtUiDriver::TrackPopupMenu(const CMenu& menu, UINT, int, int, CWnd* owner) {
  QWidget* parent = ParentFor(nullptr, owner);
  QMenu popup(parent);
  popup.setObjectName(QStringLiteral("popupMenu"));
  AddItems(popup, menu.Items());
  QPoint at = QCursor::pos();
  QWidget* under = QApplication::widgetAt(at);
  // Away from the owner's window the mouse gives no useful place: the menu goes below the focused
  // control, or to the middle of the window when nothing has the focus.
  if (!parent || !under || under->window() != parent->window()) {
    QWidget* focus = parent ? parent->window()->focusWidget() : nullptr;
    if (focus) at = focus->mapToGlobal(QPoint(0, focus->height()));
    else if (parent) at = parent->window()->mapToGlobal(parent->window()->rect().center());
  }
  QAction* chosen = popup.exec(at);
  return chosen ? chosen->data().toUInt() : 0;
}

bool CQtUiDriver::ChooseFile(FileChooserRequest& request) { return RunFileChooser(ParentFor(request.owner, nullptr), request); }

bool CQtUiDriver::ChooseFolder(FolderChooserRequest& request) {
  return RunFolderChooser(ParentFor(request.owner, nullptr), request);
}

void CQtUiDriver::OnWindowShown(CWnd& window) {
  auto* dialog = dynamic_cast<CDialog*>(&window);
  // A modal dialog gets its window in RunModal; windows of the model without a template (the
  // hidden message windows) have nothing to show.
  if (!dialog || dialog->IsModal() || !dialog->GetTemplate() || WindowOf(window)) return;
  auto* w = new DialogWindow(*dialog, ParentFor(nullptr, dialog->GetOwner()));
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  m_windows[&window] = w;
  w->Place();
  w->show();
  w->repaint();
  Pump(true);
}

void CQtUiDriver::OnWindowClosed(CWnd& window) {
  auto it = m_windows.find(&window);
  if (it == m_windows.end()) return;
  DialogWindow* w = it->second.data();
  const bool modal = window.IsCreated() && dynamic_cast<CDialog*>(&window) && static_cast<CDialog&>(window).IsModal();
  if (modal) return;  // RunModal closes its own window
  m_windows.erase(it);
  // A later bar at the same address must not inherit the record of this one.
  for (auto b = m_barShown.begin(); b != m_barShown.end();)
    b = b->second.top == &window ? m_barShown.erase(b) : std::next(b);
  if (w) {
    w->hide();
    // Deleted later, because the call may come from one of this window's own handlers.
    w->deleteLater();
  }
  Pump(true);
}

void CQtUiDriver::OnTextChanged(CWnd& control) {
  if (DialogWindow* w = WindowOf(*control.GetTopLevelParent())) {
    w->Sync();
    if (!w->Dialog().IsModal()) Pump(true);
  }
}

void CQtUiDriver::OnProgress(CProgressCtrl& bar) {
  // The bar is shown again when it moved by a hundredth of its range (or its range changed);
  // events are handled, and so the window painted, at most every 40 ms.
  int lower = 0, upper = 0;
  bar.GetRange(lower, upper);
  // At least 1, so an empty range does not divide by zero. With a range of 0 to 200 and position
  // 100, percent is 50.
  const long long span = std::max(1LL, std::llabs(static_cast<long long>(upper) - lower));
  const int percent = static_cast<int>((static_cast<long long>(bar.GetPos()) - lower) * 100 / span);
  auto& shown = m_barShown[&bar];
  const bool moved = shown.percent != percent || shown.lower != lower || shown.upper != upper;
  if (!moved && m_sincePump.elapsed() < 40) return;
  CWnd* top = bar.GetTopLevelParent();
  DialogWindow* w = WindowOf(*top);
  if (!w) return;
  shown = {percent, lower, upper, top};
  w->Sync();
  Pump(false);
}

void CQtUiDriver::Pump(bool force) {
  if (!force && m_sincePump.elapsed() < 40) return;
  // Clicks and keys stay queued, so they cannot re-enter dialog code that is in the middle of its
  // work.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  m_sincePump.restart();
}

}  // namespace qtui
