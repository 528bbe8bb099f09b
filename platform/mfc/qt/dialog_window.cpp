/*
 * Turns Qt input on a dialog's widgets into the Win32 messages its model expects, and repaints the
 * widgets from the model afterwards. A signal runs a lambda set up in Connect, which first updates
 * the model where needed, then calls Notify; that sends WM_COMMAND synchronously and ends in
 * AfterHandler, which either calls Sync or reports that the dialog has ended. Sync walks the tree
 * of containers, makes widgets for children it has not met and copies state onto the rest. What
 * ties both directions together is position: controls[i] belongs to child i of the container's
 * window, so entries are appended and hidden but not removed or reordered.
 */
#include "platform/mfc/qt/dialog_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabBar>

#include "platform/mfc/controls.h"
#include "platform/mfc/propsheet.h"
#include "platform/mfc/resources.h"

namespace qtui {

namespace {

// The template a window's font comes from: its own, or for a property sheet its first page's.
const mfc::DialogTemplate* FontTemplate(const CWnd& wnd) {
  // A dialog without a template of its own is asked whether it is a sheet; then page 0 decides,
  // first by the template it holds and otherwise by looking its template name up in the resources.
  // Null means that no template was found, which FontOf accepts.
  auto* dialog = dynamic_cast<const CDialog*>(&wnd);
  if (!dialog) return nullptr;
  if (const mfc::DialogTemplate* t = dialog->GetTemplate()) return t;
  if (auto* sheet = dynamic_cast<const CPropertySheet*>(dialog)) {
    if (CPropertyPage* first = sheet->GetPage(0)) {
      if (const mfc::DialogTemplate* t = first->GetTemplate()) return t;
      return AfxFindDialogTemplate(first->GetTemplateName());
    }
  }
  return nullptr;
}

QFont FontOf(const CWnd& wnd) {
  // Without a template the empty face and size 0 make DialogFont choose its default, Liberation
  // Sans at 8 points (MulDiv(8, 96, 72) = 11 pixels), and the UI language decides whether the
  // Japanese faces are added.
  const mfc::DialogTemplate* t = FontTemplate(wnd);
  const bool japanese = t ? t->language == LANGID_JAPANESE : AfxGetUiLanguage() == LANGID_JAPANESE;
  return DialogFont(t ? t->fontFace : std::u16string(), t ? t->fontSize : 0, japanese);
}

}  // namespace

Qt::WindowFlags DialogWindowFlags(DWORD style) {
  Qt::WindowFlags f = Qt::Dialog;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a window
  // with WS_BORDER alone has no caption and becomes frameless. CustomizeWindowHint switches off
  // Qt's default title bar buttons, which leaves the close box to WS_SYSMENU.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) f |= Qt::WindowCloseButtonHint;
  } else {
    f |= Qt::FramelessWindowHint;
  }
  return f;
}

// Keeps a reference to the dialog, which must therefore outlive the window. The order matters: the
// units are measured from the font just set, and Sync needs the root's window, host and units to
// create and place the first widgets.
DialogWindow::DialogWindow(CDialog& dialog, QWidget* parent)
    : QDialog(parent, DialogWindowFlags(dialog.GetStyle())), m_dialog(dialog) {
  setFont(FontOf(dialog));
  setObjectName(QStringLiteral("dialog"));
  setModal(dialog.IsModal());
  m_root.wnd = &dialog;
  m_root.host = this;
  m_root.units = BaseUnitsOf(font());
  Sync();
}

DialogWindow::~DialogWindow() = default;

// Looked up afresh at each signal, because a handler may have changed the list of children since
// the widget was connected; null when the index is past its end.
CWnd* DialogWindow::ChildAt(const Container& c, std::size_t index) {
  const auto& kids = c.wnd->GetChildren();
  return index < kids.size() ? kids[index] : nullptr;
}

// Expects index to equal c.controls.size(), as in SyncContainer: the new entry is pushed at the
// end and Connect then reads it back by that index.
void DialogWindow::AddControl(Container& c, std::size_t index) {
  const CWnd* child = ChildAt(c, index);
  const ControlKind kind = KindOf(child->State());
  QWidget* w = MakeControlWidget(kind, child->State(), c.host);
  w->setProperty("controlId", child->GetDlgCtrlID());
  w->setObjectName(QStringLiteral("control%1").arg(child->GetDlgCtrlID()));
  // Group boxes and tab panels lie below the controls they frame.
  if (kind == ControlKind::GroupBox || kind == ControlKind::Tab) w->lower();
  // Tab order: the children's order.
  for (auto it = c.controls.rbegin(); it != c.controls.rend(); ++it) {
    // Searches backwards for the nearest earlier control that takes Tab, so labels and frames
    // between two fields are skipped: for edit, label, edit the third is chained to the first. The
    // search stops there even if the new widget takes no Tab focus itself.
    if (it->widget->focusPolicy() & Qt::TabFocus) {
      if (w->focusPolicy() & Qt::TabFocus) setTabOrder(it->widget, w);
      break;
    }
  }
  Control control{kind, w, nullptr};
  if (kind == ControlKind::Page) {
    // Allocated separately so that its address stays the same when the parent's controls vector
    // grows and moves its entries; the lambdas made in Connect hold that address. Its controls
    // start empty and are filled when SyncContainer descends into the page.
    control.page = std::make_unique<Container>();
    control.page->wnd = const_cast<CWnd*>(child);
    control.page->host = w;
    w->setFont(FontOf(*child));
    control.page->units = BaseUnitsOf(w->font());
  }
  c.controls.push_back(std::move(control));
  Connect(c, index);
}

// The lambdas capture the container's address and the index, not a reference to the Control, which
// would dangle once the vector reallocates.
void DialogWindow::Connect(Container& c, std::size_t index) {
  Container* in = &c;
  QWidget* w = c.controls[index].widget;
  switch (c.controls[index].kind) {
    case ControlKind::PushButton:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, [this, in, index] { Notify(*in, index, BN_CLICKED); });
      break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, [this, in, index] {
        // Qt has already toggled the button by now. The model works out its own check state, the
        // handler reads that, and the Sync after it makes the widget agree with the model.
        if (auto* b = dynamic_cast<CButton*>(ChildAt(*in, index))) b->ApplyClick();
        Notify(*in, index, BN_CLICKED);
      });
      break;
    case ControlKind::LineEdit:
      QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textEdited, this, [this, in, index](const QString& text) {
        if (CWnd* child = ChildAt(*in, index)) child->SetWindowText(FromQString(text));
        Notify(*in, index, EN_CHANGE);
      });
      w->installEventFilter(this);
      break;
    case ControlKind::TextEdit:
      // Unlike textEdited, textChanged is also emitted when the program sets the text. ShowState
      // must keep the signals blocked, or showing a text would come back here as typing.
      QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, this, [this, in, index, w] {
        QString text = static_cast<QPlainTextEdit*>(w)->toPlainText();
        // Qt separates lines with a single \n, a Windows edit control with \r\n: "a\nb", 3
        // characters, reaches the model as 4.
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        if (CWnd* child = ChildAt(*in, index)) child->SetWindowText(FromQString(text));
        Notify(*in, index, EN_CHANGE);
      });
      w->installEventFilter(this);
      break;
    case ControlKind::ComboBox: {
      auto* box = static_cast<QComboBox*>(w);
      // activated is emitted for a person's choice, including choosing the current item again, so
      // CBN_SELCHANGE can arrive with the selection unchanged.
      QObject::connect(box, &QComboBox::activated, this, [this, in, index](int item) {
        if (auto* combo = dynamic_cast<CComboBox*>(ChildAt(*in, index))) combo->SetCurSel(item);
        Notify(*in, index, CBN_SELCHANGE);
      });
      if (box->lineEdit()) {
        QObject::connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, in, index](const QString& text) {
          if (CWnd* child = ChildAt(*in, index)) child->SetWindowText(FromQString(text));
          Notify(*in, index, CBN_EDITCHANGE);
        });
      }
      w->installEventFilter(this);
      break;
    }
    case ControlKind::ListBox: {
      auto* list = static_cast<QListWidget*>(w);
      QObject::connect(list, &QListWidget::currentRowChanged, this, [this, in, index](int row) {
        CWnd* child = ChildAt(*in, index);
        auto* box = dynamic_cast<CListBox*>(child);
        // Drops a row the model already holds, so that a selection which came from the model sends
        // no LBN_SELCHANGE.
        if (!box || box->GetCurSel() == row) return;
        box->SetCurSel(row);
        // LBN_ notifications go to the parent only from a box with LBS_NOTIFY.
        if (child->GetStyle() & LBS_NOTIFY) Notify(*in, index, LBN_SELCHANGE);
        else Sync();
      });
      QObject::connect(list, &QListWidget::itemDoubleClicked, this, [this, in, index] {
        CWnd* child = ChildAt(*in, index);
        if (child && (child->GetStyle() & LBS_NOTIFY)) Notify(*in, index, LBN_DBLCLK);
      });
      break;
    }
    case ControlKind::Tab:
      QObject::connect(TabBarOf(w), &QTabBar::currentChanged, this, [this, in, index](int tab) {
        if (!m_dialog.IsCreated() || m_dialog.IsEnded()) return;
        // A sheet's tabs choose its page; the page being left may refuse.
        if (auto* sheet = dynamic_cast<CPropertySheet*>(in->wnd)) sheet->SetActivePage(tab);
        else if (CWnd* child = ChildAt(*in, index)) child->MutableState().curSel = tab;
        // The bar already shows the clicked tab. If the sheet kept its old page, the Sync in here
        // moves the bar back.
        AfterHandler();
      });
      break;
    default: break;
  }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Leaving an edit is EN_KILLFOCUS; leaving a combo box CBN_KILLFOCUS.
    std::vector<Container*> todo{&m_root};
    // The watched widget does not know its container, so the tree is searched with an explicit
    // stack, pages included. Only edits and combo boxes have this filter installed by Connect.
    while (!todo.empty()) {
      Container* c = todo.back();
      todo.pop_back();
      for (std::size_t i = 0; i < c->controls.size(); ++i) {
        if (c->controls[i].page) todo.push_back(c->controls[i].page.get());
        if (c->controls[i].widget == watched) {
          Notify(*c, i, c->controls[i].kind == ControlKind::ComboBox ? CBN_KILLFOCUS : EN_KILLFOCUS);
          // Returns at once, since the handler and its Sync may have added controls to the vectors
          // being walked. The base class result lets the widget handle its own focus loss.
          return QDialog::eventFilter(watched, event);
        }
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void DialogWindow::Notify(Container& c, std::size_t index, WORD code) {
  CWnd* child = ChildAt(c, index);
  // Signals can still arrive while the dialog or a page is going away, a focus loss for example;
  // they are dropped here.
  if (!child || !m_dialog.IsCreated() || m_dialog.IsEnded() || !c.wnd->IsCreated()) return;
  // The low word holds the control id and the high word the code: EN_CHANGE (0x0300) from control
  // 1001 (0x03E9) gives 0x030003E9.
  c.wnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(child->GetDlgCtrlID()), code),
                     reinterpret_cast<LPARAM>(child->GetSafeHwnd()));
  AfterHandler();
}

// Presses a button by id for Enter and Esc. The control need not exist: without a Cancel button
// IDCANCEL is still sent, with lParam 0, so the dialog can handle it.
void DialogWindow::Command(WORD id) {
  if (!m_dialog.IsCreated() || m_dialog.IsEnded()) return;
  CWnd* c = m_dialog.GetDlgItem(id);
  // A disabled button cannot be pressed by Enter or Esc either.
  if (c && !c->IsWindowEnabled()) return;
  m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), c ? reinterpret_cast<LPARAM>(c->GetSafeHwnd()) : 0);
  AfterHandler();
}

// Callers check that the dialog is live before they send, so its end is noticed by the call whose
// handler brought it about; the model is not shown again after that.
void DialogWindow::AfterHandler() {
  if (m_dialog.IsCreated() && !m_dialog.IsEnded()) Sync();
  else if (m_onEnded) m_onEnded();
}

void DialogWindow::accept() { Command(IDOK); }

// QDialog calls this for Esc. Like accept, it only sends the command and leaves the window open,
// so a handler can refuse.
void DialogWindow::reject() { Command(IDCANCEL); }

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->modifiers();
  if (enter) {
    bool hasDefault = false;
    // A hidden default button does not count, matching QDialog's own search, which would otherwise
    // find nothing to click and lose the key. Buttons inside pages are included.
    for (QPushButton* b : findChildren<QPushButton*>()) hasDefault = hasDefault || (b->isDefault() && b->isVisible());
    if (!hasDefault) {
      // No default push button: Enter is IDOK all the same, as the dialog manager sends it.
      event->accept();
      Command(IDOK);
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
  // Ignored before anything else, so that Qt does not hide the window whatever WM_CLOSE leads to.
  // QWidget::close() does not hide it either, for the same reason.
  event->ignore();
  if (!m_dialog.IsCreated() || m_dialog.IsEnded()) return;
  m_dialog.SendMessage(WM_CLOSE, 0, 0);
  AfterHandler();
}

void DialogWindow::Sync() {
  const QString caption = ToQString(m_dialog.GetWindowText());
  if (windowTitle() != caption) setWindowTitle(caption);
  // The model keeps the client size in dialog units: 200 x 100 with base units 6 x 13 is 300 x 163
  // pixels (162.5 rounded up).
  const QRect client = MapDialogRect(m_root.units, 0, 0, m_dialog.State().cx, m_dialog.State().cy);
  if (size() != client.size()) {
    if (m_dialog.GetStyle() & WS_THICKFRAME) resize(client.size());
    else setFixedSize(client.size());
  }
  SyncContainer(m_root);
  const bool enabled = m_dialog.IsWindowEnabled();
  if (isEnabled() != enabled) setEnabled(enabled);
}

void DialogWindow::SyncContainer(Container& c) {
  const auto& kids = c.wnd->GetChildren();
  // Starts at the first child without a widget: with 5 entries and 7 children, indices 5 and 6 are
  // added.
  for (std::size_t i = c.controls.size(); i < kids.size(); ++i) AddControl(c, i);
  for (std::size_t i = 0; i < c.controls.size(); ++i) {
    Control& control = c.controls[i];
    if (i >= kids.size() || !kids[i]->IsCreated()) {
      // Hidden rather than deleted, because erasing an entry would shift the later ones away from
      // the indices their lambdas captured.
      control.widget->hide();
      continue;
    }
    const mfc::WidgetState& s = kids[i]->State();
    ShowState(control.kind, s, control.widget);
    const QRect r = ControlRect(control.kind, s, c.units);
    if (control.widget->geometry() != r) control.widget->setGeometry(r);
    // Comes after setGeometry because the caption is fitted to the widget's placed size.
    FitCaption(control.kind, control.widget);
    if (control.page) SyncContainer(*control.page);
  }
}

const DialogWindow::Container* DialogWindow::FindContainer(const Container& in, const CWnd* wnd) const {
  if (in.wnd == wnd) return &in;
  for (const Control& c : in.controls)
    if (c.page)
      if (const Container* found = FindContainer(*c.page, wnd)) return found;
  return nullptr;
}

QWidget* DialogWindow::ControlWidget(int id, const CWnd* page) const {
  const Container* c = FindContainer(m_root, page ? page : &m_dialog);
  if (!c) return nullptr;
  const auto& kids = c->wnd->GetChildren();
  // Bounded by both lists, whose lengths can differ between a change in the model and the next
  // Sync.
  for (std::size_t i = 0; i < c->controls.size() && i < kids.size(); ++i)
    if (kids[i]->GetDlgCtrlID() == id) return c->controls[i].widget;
  return nullptr;
}

QWidget* DialogWindow::ControlWidgetAt(std::size_t index, const CWnd* page) const {
  const Container* c = FindContainer(m_root, page ? page : &m_dialog);
  return c && index < c->controls.size() ? c->controls[index].widget : nullptr;
}

QWidget* DialogWindow::PageWidget(const CWnd& page) const {
  const Container* c = FindContainer(m_root, &page);
  // The root is excluded: its host is this window, not a page.
  return c && c != &m_root ? c->host : nullptr;
}

void DialogWindow::Place() {
  QRect area;
  if (parentWidget()) area = parentWidget()->window()->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  // With neither a parent nor a screen to centre on, the window stays where it is.
  if (area.isEmpty()) return;
  QRect r(QPoint(0, 0), size());
  // A 300 x 163 window over a parent frame of 800 x 600 at (100, 100) goes to (350, 318). The size
  // must already be set, which the constructor's Sync does.
  r.moveCenter(area.center());
  move(r.topLeft());
}

}  // namespace qtui
