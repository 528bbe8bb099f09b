#include "platform/mfc/qt/dialog_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>

#include "platform/mfc/controls.h"
#include "platform/mfc/resources.h"

namespace qtui {

Qt::WindowFlags DialogWindowFlags(DWORD style) {
  Qt::WindowFlags f = Qt::Dialog;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) f |= Qt::WindowCloseButtonHint;
  } else {
    f |= Qt::FramelessWindowHint;
  }
  return f;
}

DialogWindow::DialogWindow(CDialog& dialog, QWidget* parent)
    : QDialog(parent, DialogWindowFlags(dialog.GetStyle())), m_dialog(dialog) {
  const mfc::DialogTemplate* t = dialog.GetTemplate();
  const bool japanese = t ? t->language == LANGID_JAPANESE : AfxGetUiLanguage() == LANGID_JAPANESE;
  setFont(DialogFont(t ? t->fontFace : std::u16string(), t ? t->fontSize : 0, japanese));
  m_units = BaseUnitsOf(font());
  setObjectName(QStringLiteral("dialog"));
  setModal(dialog.IsModal());
  for (std::size_t i = 0; i < dialog.GetChildren().size(); ++i) AddControl(i);
  Sync();
}

DialogWindow::~DialogWindow() = default;

CWnd* DialogWindow::ChildAt(std::size_t index) const {
  const auto& kids = m_dialog.GetChildren();
  return index < kids.size() ? kids[index] : nullptr;
}

void DialogWindow::AddControl(std::size_t index) {
  const CWnd* c = ChildAt(index);
  const ControlKind kind = KindOf(c->State());
  QWidget* w = MakeControlWidget(kind, c->State(), this);
  w->setProperty("controlId", c->GetDlgCtrlID());
  w->setObjectName(QStringLiteral("control%1").arg(c->GetDlgCtrlID()));
  // Group boxes lie below the controls they frame.
  if (kind == ControlKind::GroupBox) w->lower();
  if (!m_controls.empty()) {
    // Tab order: the children's order.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
      if (it->widget->focusPolicy() & Qt::TabFocus) {
        if (w->focusPolicy() & Qt::TabFocus) setTabOrder(it->widget, w);
        break;
      }
    }
  }
  m_controls.push_back({kind, w});
  Connect(index);
}

void DialogWindow::Connect(std::size_t index) {
  const Control& c = m_controls[index];
  QWidget* w = c.widget;
  switch (c.kind) {
    case ControlKind::PushButton:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, [this, index] { Notify(index, BN_CLICKED); });
      break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, [this, index] {
        if (auto* b = dynamic_cast<CButton*>(ChildAt(index))) b->ApplyClick();
        Notify(index, BN_CLICKED);
      });
      break;
    case ControlKind::LineEdit:
      QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textEdited, this, [this, index](const QString& text) {
        if (CWnd* c = ChildAt(index)) c->SetWindowText(FromQString(text));
        Notify(index, EN_CHANGE);
      });
      w->installEventFilter(this);
      break;
    case ControlKind::TextEdit:
      QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, this, [this, index, w] {
        QString text = static_cast<QPlainTextEdit*>(w)->toPlainText();
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        if (CWnd* c = ChildAt(index)) c->SetWindowText(FromQString(text));
        Notify(index, EN_CHANGE);
      });
      w->installEventFilter(this);
      break;
    case ControlKind::ComboBox: {
      auto* box = static_cast<QComboBox*>(w);
      QObject::connect(box, &QComboBox::activated, this, [this, index](int item) {
        if (auto* combo = dynamic_cast<CComboBox*>(ChildAt(index))) combo->SetCurSel(item);
        Notify(index, CBN_SELCHANGE);
      });
      if (box->lineEdit()) {
        QObject::connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, index](const QString& text) {
          if (CWnd* c = ChildAt(index)) c->SetWindowText(FromQString(text));
          Notify(index, CBN_EDITCHANGE);
        });
      }
      w->installEventFilter(this);
      break;
    }
    case ControlKind::ListBox: {
      auto* list = static_cast<QListWidget*>(w);
      QObject::connect(list, &QListWidget::currentRowChanged, this, [this, index](int row) {
        CWnd* c = ChildAt(index);
        auto* box = dynamic_cast<CListBox*>(c);
        if (!box || box->GetCurSel() == row) return;
        box->SetCurSel(row);
        // LBN_ notifications go to the parent only from a box with LBS_NOTIFY.
        if (c->GetStyle() & LBS_NOTIFY) Notify(index, LBN_SELCHANGE);
        else Sync();
      });
      QObject::connect(list, &QListWidget::itemDoubleClicked, this, [this, index] {
        CWnd* c = ChildAt(index);
        if (c && (c->GetStyle() & LBS_NOTIFY)) Notify(index, LBN_DBLCLK);
      });
      break;
    }
    default: break;
  }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
      if (m_controls[i].widget != watched) continue;
      // Leaving an edit is EN_KILLFOCUS; leaving a combo box CBN_KILLFOCUS.
      Notify(i, m_controls[i].kind == ControlKind::ComboBox ? CBN_KILLFOCUS : EN_KILLFOCUS);
      break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void DialogWindow::Notify(std::size_t index, WORD code) {
  CWnd* c = ChildAt(index);
  if (!c || !m_dialog.IsCreated() || m_dialog.IsEnded()) return;
  m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c->GetDlgCtrlID()), code),
                       reinterpret_cast<LPARAM>(c->GetSafeHwnd()));
  AfterHandler();
}

void DialogWindow::Command(WORD id) {
  if (!m_dialog.IsCreated() || m_dialog.IsEnded()) return;
  CWnd* c = m_dialog.GetDlgItem(id);
  // A disabled button cannot be pressed by Enter or Esc either.
  if (c && !c->IsWindowEnabled()) return;
  m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), c ? reinterpret_cast<LPARAM>(c->GetSafeHwnd()) : 0);
  AfterHandler();
}

void DialogWindow::AfterHandler() {
  if (m_dialog.IsCreated() && !m_dialog.IsEnded()) Sync();
  else if (m_onEnded) m_onEnded();
}

void DialogWindow::accept() {
  // Enter with no default push button: IDOK, as the dialog manager sends it.
  Command(IDOK);
}

void DialogWindow::reject() { Command(IDCANCEL); }

void DialogWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (!m_dialog.IsCreated() || m_dialog.IsEnded()) return;
  m_dialog.SendMessage(WM_CLOSE, 0, 0);
  AfterHandler();
}

void DialogWindow::Sync() {
  const auto& kids = m_dialog.GetChildren();
  for (std::size_t i = m_controls.size(); i < kids.size(); ++i) AddControl(i);
  const QString caption = ToQString(m_dialog.GetWindowText());
  if (windowTitle() != caption) setWindowTitle(caption);
  const QRect client = MapDialogRect(m_units, 0, 0, m_dialog.State().cx, m_dialog.State().cy);
  if (size() != client.size()) {
    if (m_dialog.GetStyle() & WS_THICKFRAME) resize(client.size());
    else setFixedSize(client.size());
  }
  for (std::size_t i = 0; i < m_controls.size(); ++i) {
    const Control& c = m_controls[i];
    if (i >= kids.size() || !kids[i]->IsCreated()) {
      c.widget->hide();
      continue;
    }
    const mfc::WidgetState& s = kids[i]->State();
    ShowState(c.kind, s, c.widget);
    const QRect r = ControlRect(c.kind, s, m_units);
    if (c.widget->geometry() != r) c.widget->setGeometry(r);
  }
  const bool enabled = m_dialog.IsWindowEnabled();
  if (isEnabled() != enabled) setEnabled(enabled);
}

QWidget* DialogWindow::ControlWidget(int id) const {
  const auto& kids = m_dialog.GetChildren();
  for (std::size_t i = 0; i < m_controls.size() && i < kids.size(); ++i)
    if (kids[i]->GetDlgCtrlID() == id) return m_controls[i].widget;
  return nullptr;
}

void DialogWindow::Place() {
  QRect area;
  if (parentWidget()) area = parentWidget()->window()->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  if (area.isEmpty()) return;
  QRect r(QPoint(0, 0), size());
  r.moveCenter(area.center());
  move(r.topLeft());
}

}  // namespace qtui
