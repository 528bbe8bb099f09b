// Message boxes as QMessageBox: the buttons of the MB_ type in their order, the icon of its
// MB_ICON bits, its MB_DEFBUTTONn as the default button, Esc and the close box giving the close
// result (IDCANCEL where there is a Cancel button, IDOK for a lone OK, otherwise none: the box
// then cannot be closed without a choice). Labels are in the user's language (English or
// Japanese), as the system's boxes are.
#pragma once

#include <QWidget>

#include "platform/mfc/cstring.h"

namespace qtui {

// Runs the box modally over parent (null: no parent) and returns the id of the button pressed.
int RunMessageBox(QWidget* parent, const CString& text, const CString& caption, UINT type);

// The label of a button result (IDOK, IDYES, ...) in a language (1033 or 1041).
QString MessageBoxButtonText(int result, unsigned language);

}  // namespace qtui
