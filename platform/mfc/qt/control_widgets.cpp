/*
 * Turns the model's control state into Qt widgets and keeps them in step with it. KindOf derives a
 * kind from window class and style, MakeControlWidget builds the widget with the settings that the
 * style fixes, and ShowState then copies text, items, selection and flags, and can be repeated
 * after each change. The kind passed along with a widget must be the one it was made with, because
 * the casts are unchecked. ControlRect gives a control's place in pixels, and FitCaption narrows
 * the font when a caption does not fit it.
 */
#include "platform/mfc/qt/control_widgets.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>

namespace qtui {

namespace {

// A tab control: the tab captions along the top of a panel, as the common control draws them.
class TabControlWidget : public QWidget {
 public:
  explicit TabControlWidget(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)), m_panel(new QFrame(this)) {
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The panel lies behind the bar, so the tabs cover its top edge where the two overlap.
    m_panel->lower();
  }
  QTabBar* Bar() const { return m_bar; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int h = m_bar->sizeHint().height();
    m_bar->setGeometry(0, 0, width(), h);
    // The panel starts one pixel up, under the tabs: with a bar 24 high in a widget 200 high it
    // runs from 23 for 177 pixels and ends at the bottom edge.
    m_panel->setGeometry(0, h - 1, width(), height() - h + 1);
  }

 private:
  QTabBar* m_bar;
  QFrame* m_panel;
};

// Window class names are compared without regard to case, as Windows does.
bool IsClass(const mfc::WidgetState& s, const char16_t* name) { return s.className.CompareNoCase(name) == 0; }

// The low five bits of a static's style are one number, the type; flags such as SS_NOPREFIX lie
// above them, so the type must be compared whole and not tested bit by bit.
DWORD StaticType(DWORD style) { return style & 0x1F; }

// The colour of a COLORREF (0x00BBGGRR).
QColor FromColorRef(DWORD_PTR c) {
  // Red is in the lowest byte: 0x000000FF gives (255, 0, 0).
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A bordered block of colour, twice as wide as high: a font height of 16 gives 24 by 12 pixels,
// and the side does not go below 8.
QIcon Swatch(DWORD_PTR colour, int height) {
  const int side = std::max(8, height - 4);
  QPixmap p(side * 2, side);
  p.fill(FromColorRef(colour));
  QPainter painter(&p);
  painter.setPen(Qt::black);
  // drawRect with a one-pixel pen paints one pixel beyond the given size, hence the -1.
  painter.drawRect(0, 0, p.width() - 1, p.height() - 1);
  return QIcon(p);
}

// Nothing is checked at run time: a widget made for another kind would be undefined behaviour.
template <class W>
W* As(QWidget* w) {
  return static_cast<W*>(w);
}

// Brings a combo box in line with the model. The list is rebuilt only when the count, a text or,
// for colours, an item's data differs, so an unchanged list is not disturbed.
void ShowItems(QComboBox* box, const mfc::WidgetState& s, bool colour) {
  bool same = box->count() == static_cast<int>(s.items.size());
  for (int i = 0; same && i < box->count(); ++i) {
    same = box->itemText(i) == ToQString(s.items[static_cast<std::size_t>(i)]) &&
           (!colour || box->itemData(i).toULongLong() == static_cast<qulonglong>(s.itemData[static_cast<std::size_t>(i)]));
  }
  if (!same) {
    box->clear();
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      const DWORD_PTR data = i < s.itemData.size() ? s.itemData[i] : 0;
      // The colour is stored as item data too, since the comparison above cannot read it back from
      // the icon.
      if (colour) box->addItem(Swatch(data, box->fontMetrics().height()), ToQString(s.items[i]), static_cast<qulonglong>(data));
      else box->addItem(ToQString(s.items[i]));
    }
  }
  // Must follow the filling: Qt selects the first item added to an empty box, while the model may
  // say -1, nothing selected.
  if (box->currentIndex() != s.curSel) box->setCurrentIndex(s.curSel);
  // Comes after the index, because choosing an item overwrites the edit field with that item's
  // text, and the model's text may be something else.
  if (box->isEditable() && box->currentText() != ToQString(s.text)) box->setEditText(ToQString(s.text));
}

void ShowItems(QListWidget* list, const mfc::WidgetState& s) {
  bool same = list->count() == static_cast<int>(s.items.size());
  for (int i = 0; same && i < list->count(); ++i) same = list->item(i)->text() == ToQString(s.items[static_cast<std::size_t>(i)]);
  // A rebuild drops the current row, so the selection is restored after it.
  if (!same) {
    list->clear();
    for (const auto& item : s.items) list->addItem(ToQString(item));
  }
  if (list->currentRow() != s.curSel) list->setCurrentRow(s.curSel);
  if (s.curSel < 0) list->clearSelection();
}

}  // namespace

// Classes are told apart first, then the style within the class. The order of the tests does not
// matter, as the class names differ.
ControlKind KindOf(const mfc::WidgetState& s) {
  if (IsClass(s, u"Static")) {
    switch (StaticType(s.style)) {
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
      case SS_SIMPLE:
      case SS_LEFTNOWORDWRAP:
        return ControlKind::Label;
      default:
        // Static types that do not show text, such as rectangles and etched lines, are drawn as
        // frames.
        return ControlKind::Frame;
    }
  }
  if (IsClass(s, u"Button")) {
    switch (s.style & BS_TYPEMASK) {
      case BS_GROUPBOX: return ControlKind::GroupBox;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: return ControlKind::CheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
      // Takes in plain and default push buttons and any button type not listed above.
      default: return ControlKind::PushButton;
    }
  }
  if (IsClass(s, u"Edit")) return (s.style & ES_MULTILINE) ? ControlKind::TextEdit : ControlKind::LineEdit;
  if (IsClass(s, u"ComboBox")) return ControlKind::ComboBox;
  if (IsClass(s, u"ListBox")) return ControlKind::ListBox;
  if (IsClass(s, u"msctls_progress32")) return ControlKind::Progress;
  if (IsClass(s, u"SysTabControl32")) return ControlKind::Tab;
  if (IsClass(s, u"#32770")) return ControlKind::Page;
  return ControlKind::Other;
}

// An owner-drawn combo box is treated as a list of colours, with each item's data read as a
// COLORREF.
bool IsColourCombo(const mfc::WidgetState& s) {
  return IsClass(s, u"ComboBox") && (s.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Qt buttons, group boxes and tabs read '&' as a mnemonic mark and "&&" as a literal one, just as
// Windows does, so the text passes unchanged.
QString ButtonText(const CString& text) { return ToQString(text); }

// A QLabel without a buddy would show the marks, so they are removed here: "&Name" becomes "Name"
// and "A && B" becomes "A & B". With SS_NOPREFIX each '&' is ordinary text.
QString LabelText(const CString& text, DWORD style) {
  const QString t = ToQString(text);
  if (style & SS_NOPREFIX) return t;
  QString out;
  out.reserve(t.size());
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == u'&') {  // a mnemonic mark is dropped, "&&" is one '&'
      if (i + 1 < t.size() && t[i + 1] == u'&') {
        out += u'&';
        // Skips the second '&' of the pair, which would otherwise be taken for a mark of its own.
        ++i;
      }
      continue;
    }
    out += t[i];
  }
  return out;
}

// Applies only what the style settles at creation; text, items, check state, visibility and
// enabling come from ShowState. The parent owns the new widget.
QWidget* MakeControlWidget(ControlKind kind, const mfc::WidgetState& s, QWidget* parent) {
  QWidget* w = nullptr;
  switch (kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(parent);
      Qt::Alignment h = Qt::AlignLeft;
      if (StaticType(s.style) == SS_CENTER) h = Qt::AlignHCenter;
      if (StaticType(s.style) == SS_RIGHT) h = Qt::AlignRight;
      label->setAlignment(h | ((s.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
      // SS_LEFT, SS_CENTER and SS_RIGHT wrap at word breaks, as the static control does.
      const DWORD type = StaticType(s.style);
      label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
      // Without this, Qt guesses the format, and a caption that looks like HTML would be rendered
      // as such.
      label->setTextFormat(Qt::PlainText);
      if (s.style & SS_SUNKEN) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      w = label;
      break;
    }
    case ControlKind::Frame: {
      auto* frame = new QFrame(parent);
      switch (StaticType(s.style)) {
        case SS_ETCHEDHORZ: frame->setFrameStyle(QFrame::HLine | QFrame::Sunken); break;
        case SS_ETCHEDVERT: frame->setFrameStyle(QFrame::VLine | QFrame::Sunken); break;
        case SS_ETCHEDFRAME: frame->setFrameStyle(QFrame::Box | QFrame::Sunken); break;
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
          frame->setAutoFillBackground(true);
          // The black, gray and white rectangles use palette roles and so follow the desktop's
          // colours.
          frame->setBackgroundRole(StaticType(s.style) == SS_WHITERECT ? QPalette::Light
                                   : StaticType(s.style) == SS_GRAYRECT ? QPalette::Mid
                                                                         : QPalette::WindowText);
          break;
        default: frame->setFrameStyle(QFrame::Box | QFrame::Plain); break;
      }
      w = frame;
      break;
    }
    case ControlKind::GroupBox: w = new QGroupBox(parent); break;
    case ControlKind::PushButton: {
      auto* b = new QPushButton(parent);
      // Inside a dialog Qt makes push buttons auto-default, and a focused one would take over
      // Enter from the button marked BS_DEFPUSHBUTTON.
      b->setAutoDefault(false);
      b->setDefault((s.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      w = b;
      break;
    }
    case ControlKind::CheckBox: {
      auto* b = new QCheckBox(parent);
      const DWORD type = s.style & BS_TYPEMASK;
      b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      // Right-to-left layout puts the box to the right of its text, which is what BS_LEFTTEXT asks
      // for.
      if (s.style & BS_LEFTTEXT) b->setLayoutDirection(Qt::RightToLeft);
      w = b;
      break;
    }
    case ControlKind::RadioButton: {
      auto* b = new QRadioButton(parent);
      // The group is the model's (WS_GROUP to WS_GROUP), not Qt's (all radio buttons of a parent).
      b->setAutoExclusive(false);
      if (s.style & BS_LEFTTEXT) b->setLayoutDirection(Qt::RightToLeft);
      w = b;
      break;
    }
    case ControlKind::LineEdit: {
      auto* e = new QLineEdit(parent);
      // The pattern also accepts an empty field, so the user can delete the last digit. The edit
      // is the validator's parent and frees it.
      if (s.style & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
      if (s.style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
      if (s.style & ES_CENTER) e->setAlignment(Qt::AlignHCenter);
      else if (s.style & ES_RIGHT) e->setAlignment(Qt::AlignRight);
      e->setFrame((s.style & WS_BORDER) || (s.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
      w = e;
      break;
    }
    case ControlKind::TextEdit: {
      auto* e = new QPlainTextEdit(parent);
      e->setLineWrapMode((s.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      // Tab moves to the next control instead of inserting a tab character.
      e->setTabChangesFocus(true);
      w = e;
      break;
    }
    case ControlKind::ComboBox: {
      auto* box = new QComboBox(parent);
      // The low two bits hold the combo type; of the three types only the drop-down list has no
      // edit field.
      box->setEditable((s.style & 0x3) != CBS_DROPDOWNLIST);
      // The items belong to the model, so pressing Enter in the edit field must not add one to
      // Qt's list.
      box->setInsertPolicy(QComboBox::NoInsert);
      // The same proportions as Swatch, 24 by 12 for a font height of 16, so that the icons are
      // not scaled.
      if (IsColourCombo(s)) box->setIconSize(QSize(box->fontMetrics().height() * 2 - 8, box->fontMetrics().height() - 4));
      w = box;
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode((s.style & LBS_NOSEL) ? QAbstractItemView::NoSelection : QAbstractItemView::SingleSelection);
      w = list;
      break;
    }
    case ControlKind::Progress: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      if (s.style & PBS_VERTICAL) bar->setOrientation(Qt::Vertical);
      w = bar;
      break;
    }
    case ControlKind::Tab: w = new TabControlWidget(parent); break;
    case ControlKind::Page:
    case ControlKind::Other: w = new QWidget(parent); break;
  }
  // A tab stop takes focus by Tab and by click. Without WS_TABSTOP, display-only kinds take none,
  // and the others can still be clicked into.
  w->setFocusPolicy((s.style & WS_TABSTOP) ? Qt::StrongFocus : (kind == ControlKind::Label || kind == ControlKind::Frame ||
                                                                 kind == ControlKind::GroupBox || kind == ControlKind::Progress ||
                                                                 kind == ControlKind::Page || kind == ControlKind::Tab
                                                                     ? Qt::NoFocus
                                                                     : Qt::ClickFocus));
  return w;
}

void ShowState(ControlKind kind, const mfc::WidgetState& s, QWidget* w) {
  // The setters below would otherwise emit change signals as though the user had made the change.
  const QSignalBlocker quiet(w);
  switch (kind) {
    case ControlKind::Label: {
      const QString t = LabelText(s.text, s.style);
      if (As<QLabel>(w)->text() != t) As<QLabel>(w)->setText(t);
      break;
    }
    case ControlKind::GroupBox: {
      const QString t = ButtonText(s.text);
      if (As<QGroupBox>(w)->title() != t) As<QGroupBox>(w)->setTitle(t);
      break;
    }
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
      auto* b = As<QAbstractButton>(w);
      const QString t = ButtonText(s.text);
      if (b->text() != t) b->setText(t);
      if (kind == ControlKind::CheckBox) {
        const Qt::CheckState c = s.check == BST_CHECKED ? Qt::Checked : s.check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked;
        if (As<QCheckBox>(w)->checkState() != c) As<QCheckBox>(w)->setCheckState(c);
      } else if (kind == ControlKind::RadioButton) {
        if (b->isChecked() != (s.check == BST_CHECKED)) b->setChecked(s.check == BST_CHECKED);
      }
      break;
    }
    case ControlKind::LineEdit: {
      auto* e = As<QLineEdit>(w);
      const QString t = ToQString(s.text);
      // Written only when different, since setText moves the cursor to the end and would disturb
      // someone typing.
      if (e->text() != t) e->setText(t);
      e->setReadOnly((s.style & ES_READONLY) != 0);
      // A limit of 0 or less means none was set, and the field gets QLineEdit's default maximum.
      e->setMaxLength(s.limitText > 0 ? s.limitText : 32767);
      break;
    }
    case ControlKind::TextEdit: {
      auto* e = As<QPlainTextEdit>(w);
      // The edit keeps "\r\n" line ends; Qt keeps '\n'.
      QString t = ToQString(s.text);
      t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      // Compared after the conversion; with "\r\n" left in, a text of several lines would look
      // changed each time and the cursor would be reset.
      if (e->toPlainText() != t) e->setPlainText(t);
      e->setReadOnly((s.style & ES_READONLY) != 0);
      break;
    }
    case ControlKind::ComboBox: ShowItems(As<QComboBox>(w), s, IsColourCombo(s)); break;
    case ControlKind::ListBox: ShowItems(As<QListWidget>(w), s); break;
    case ControlKind::Progress: {
      auto* bar = As<QProgressBar>(w);
      // The limits may come in either order: 100 and 0 give the range 0 to 100.
      const int lo = std::min(s.lower, s.upper), hi = std::max(s.lower, s.upper);
      // Equal limits are widened by one, because Qt shows a range of 0 to 0 as a moving busy bar.
      if (bar->minimum() != lo || bar->maximum() != hi) bar->setRange(lo, hi == lo ? lo + 1 : hi);
      if (bar->value() != s.pos) bar->setValue(s.pos);
      break;
    }
    case ControlKind::Tab: {
      QTabBar* bar = TabBarOf(w);
      // The blocker above covers only the outer widget; the bar is an object of its own and emits
      // its own signals.
      const QSignalBlocker quietBar(bar);
      while (bar->count() > static_cast<int>(s.items.size())) bar->removeTab(bar->count() - 1);
      // Existing tabs are reused and renamed in place, and missing ones are added at the end.
      for (std::size_t i = 0; i < s.items.size(); ++i) {
        const QString t = ButtonText(s.items[i]);
        if (static_cast<int>(i) >= bar->count()) bar->addTab(t);
        else if (bar->tabText(static_cast<int>(i)) != t) bar->setTabText(static_cast<int>(i), t);
      }
      // With no selection in the model, the bar keeps the tab it has.
      if (s.curSel >= 0 && bar->currentIndex() != s.curSel) bar->setCurrentIndex(s.curSel);
      break;
    }
    case ControlKind::Page:
    case ControlKind::Frame:
    case ControlKind::Other: break;
  }
  // Page templates carry WS_DISABLED (the resource editor's default for child dialogs); a sheet
  // shows its pages enabled all the same.
  const bool enabled = kind == ControlKind::Page || !(s.style & WS_DISABLED);
  if (w->isEnabled() != enabled) w->setEnabled(enabled);
  const bool visible = (s.style & WS_VISIBLE) != 0;
  // isHidden tells whether this widget itself was hidden. isVisible would also be false while the
  // dialog is not yet shown, and so could not be compared with the style.
  if (w->isHidden() == visible) w->setVisible(visible);
}

// The size a caption needs in the given font. A label is measured at the widget's present width,
// with wrapping where it is on; buttons are measured as one line plus the style's indicator or
// margin. Other kinds give an invalid size.
QSize CaptionNeeds(ControlKind kind, const QWidget* w, const QFont& font) {
  const QFontMetrics m(font);
  QString text;
  int extra = 0;
  QStyleOptionButton option;
  option.initFrom(w);
  switch (kind) {
    case ControlKind::Label: {
      const auto* label = static_cast<const QLabel*>(w);
      const int flags = (label->wordWrap() ? Qt::TextWordWrap : 0) | static_cast<int>(label->alignment());
      return m.boundingRect(QRect(0, 0, w->width(), 100000), flags, label->text()).size();
    }
    case ControlKind::CheckBox:
      extra = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, w) +
              w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, w);
      break;
    case ControlKind::RadioButton:
      extra = w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, w) +
              w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, w);
      break;
    case ControlKind::PushButton: extra = w->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, w); break;
    default: return QSize();
  }
  text = static_cast<const QAbstractButton*>(w)->text();
  // Drops each '&' that is not followed by another, so that "Save && E&xit" is measured as "Save &
  // Exit".
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return QSize(m.horizontalAdvance(text) + extra, m.height());
}

// Narrows a caption's font until the text fits. The widget must already have its final size,
// because the text is measured against it.
void FitCaption(ControlKind kind, QWidget* w) {
  if (kind != ControlKind::Label && kind != ControlKind::CheckBox && kind != ControlKind::RadioButton &&
      kind != ControlKind::PushButton)
    return;
  // Starts from the parent's font, since the widget's own may still be narrowed from an earlier
  // call; a shorter caption or a wider control thus gets the full width back.
  const QFont inherited = w->parentWidget() ? w->parentWidget()->font() : w->font();
  const int full = inherited.stretch() > 0 ? inherited.stretch() : 100;
  QFont font = inherited;
  // From 100 it tries 95, 90 and so on down to 70. A text that needs 120 pixels at 100 fits a
  // width of 110 at about 90; one that fits at no step keeps 70.
  for (int stretch = full; stretch >= 70; stretch -= 5) {
    font.setStretch(stretch);
    const QSize need = CaptionNeeds(kind, w, font);
    if (need.width() <= w->width() && need.height() <= w->height()) break;
  }
  if (font.stretch() == full) {
    // Setting a default QFont removes the widget's own font, and it follows its parent's again.
    if (w->testAttribute(Qt::WA_SetFont)) w->setFont(QFont());  // the dialog's font again
  } else if (w->font() != font) {
    w->setFont(font);
  }
}

// Valid only for a widget made for ControlKind::Tab.
QTabBar* TabBarOf(QWidget* tabControl) { return static_cast<TabControlWidget*>(tabControl)->Bar(); }

QRect ControlRect(ControlKind kind, const mfc::WidgetState& s, const BaseUnits& units) {
  QRect r = MapDialogRect(units, s.x, s.y, s.cx, s.cy);
  if (kind == ControlKind::ComboBox && (s.style & 0x3) != CBS_SIMPLE) {
    // The closed field: the font's height and the edit's borders and margins, as the combo box
    // control sizes itself (its list drops below it).
    r.setHeight(std::min(r.height(), units.cy + 8));
  }
  return r;
}

}  // namespace qtui
