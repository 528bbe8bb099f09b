// The Qt widget of each control of the widget model, and how its state is shown.
//
// A control is known by its Win32 class name and styles ("Button" with BS_AUTOCHECKBOX is a
// check box, "Edit" with ES_MULTILINE a multi-line edit, ...). MakeControlWidget creates the
// widget once; ShowState then copies the model's state onto it (text, check, items, selection,
// range and position, enabled, visible, read-only), changing only what differs and with the
// widget's signals blocked, so that showing the state never reads as a person's action.
#pragma once

#include <QTabBar>
#include <QWidget>

#include "platform/mfc/wnd.h"
#include "platform/mfc/qt/dialog_units.h"

namespace qtui {

enum class ControlKind {
  Label,        // Static with text (SS_LEFT, SS_CENTER, SS_RIGHT, SS_SIMPLE, SS_LEFTNOWORDWRAP)
  Frame,        // Static frames, rectangles and etched lines
  GroupBox,     // Button, BS_GROUPBOX
  PushButton,   // Button, BS_PUSHBUTTON / BS_DEFPUSHBUTTON / BS_PUSHBOX / BS_OWNERDRAW
  CheckBox,     // Button, BS_CHECKBOX / BS_AUTOCHECKBOX / BS_3STATE / BS_AUTO3STATE
  RadioButton,  // Button, BS_RADIOBUTTON / BS_AUTORADIOBUTTON
  LineEdit,     // Edit
  TextEdit,     // Edit, ES_MULTILINE
  ComboBox,     // ComboBox: drop-down (editable), drop-down list, owner-drawn colour combo
  ListBox,      // ListBox
  Progress,     // msctls_progress32
  Tab,          // SysTabControl32: the tab captions over a panel
  Page,         // a child dialog (#32770): a property page, a container of controls
  Other,        // a class the driver does not draw: an empty placeholder
};

ControlKind KindOf(const mfc::WidgetState& state);

// Whether a combo box shows its items as colour swatches: an owner-drawn one that keeps a
// COLORREF in each item's data.
bool IsColourCombo(const mfc::WidgetState& state);

// A new widget for the control, child of parent (not yet placed or shown).
QWidget* MakeControlWidget(ControlKind kind, const mfc::WidgetState& state, QWidget* parent);

// Copies the state onto the widget (geometry apart).
void ShowState(ControlKind kind, const mfc::WidgetState& state, QWidget* widget);

// Makes the caption of a label, button, check box or radio button fit the widget as placed: when
// the text is wider (or, wrapped, taller) than the template leaves for it, the widget's font is
// narrowed in steps of 5% down to 70% of its width, so that no caption is cut and none runs
// into its neighbour; the dialog units stay those of the dialog's font.
void FitCaption(ControlKind kind, QWidget* widget);
// What a caption needs in a widget of the kind: its text, and beside a check box's or radio
// button's text the indicator and the gap.
QSize CaptionNeeds(ControlKind kind, const QWidget* widget, const QFont& font);

// The pixel rectangle of a control: its dialog-unit rectangle converted; a drop-down combo box
// (whose height in the template is that of its open list) is as high as its closed field.
QRect ControlRect(ControlKind kind, const mfc::WidgetState& state, const BaseUnits& units);

// A Windows caption as a Qt label text: '&' marks a mnemonic and "&&" is one '&' on a button;
// a static control's text loses its mnemonic marks (SS_NOPREFIX: kept as written).
QString ButtonText(const CString& text);
QString LabelText(const CString& text, DWORD style);

// The tab bar of a tab control (a TabControlWidget).
QTabBar* TabBarOf(QWidget* tabControl);

inline QString ToQString(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
inline CString FromQString(const QString& s) {
  return CString(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}

}  // namespace qtui
