/*
 * Shows a Win32 style message box through QMessageBox and returns the id of the chosen button. The
 * MB_ type is split up: IconOf picks the icon, while the mfc helpers supply the buttons, the
 * default and the result of closing. Captions come from MessageBoxButtonText in the UI language,
 * and a map from button to id turns the click back into a result.
 */
#include "platform/mfc/qt/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <map>

#include "platform/mfc/msgbox.h"
#include "platform/mfc/qt/control_widgets.h"
#include "platform/mfc/resources.h"

namespace qtui {

QString MessageBoxButtonText(int result, unsigned language) {
  if (language == LANGID_JAPANESE) {
    switch (result) {
      case IDOK: return QStringLiteral("OK");
      case IDCANCEL: return QStringLiteral("キャンセル");
      case IDABORT: return QStringLiteral("中止(&A)");
      case IDRETRY: return QStringLiteral("再試行(&R)");
      case IDIGNORE: return QStringLiteral("無視(&I)");
      case IDYES: return QStringLiteral("はい(&Y)");
      case IDNO: return QStringLiteral("いいえ(&N)");
      case IDTRYAGAIN: return QStringLiteral("再実行(&T)");
      case IDCONTINUE: return QStringLiteral("続行(&C)");
      // An id without a Japanese caption falls through to the English switch; one unknown there
      // too yields a null string.
      default: break;
    }
  }
  switch (result) {
    case IDOK: return QStringLiteral("OK");
    case IDCANCEL: return QStringLiteral("Cancel");
    case IDABORT: return QStringLiteral("&Abort");
    case IDRETRY: return QStringLiteral("&Retry");
    case IDIGNORE: return QStringLiteral("&Ignore");
    case IDYES: return QStringLiteral("&Yes");
    case IDNO: return QStringLiteral("&No");
    case IDTRYAGAIN: return QStringLiteral("&Try Again");
    case IDCONTINUE: return QStringLiteral("&Continue");
    default: return QString();
  }
}

namespace {

QMessageBox::Icon IconOf(UINT type) {
  // The mask removes the button and default bits: MB_YESNO | MB_ICONQUESTION is 0x24, of which
  // 0x20 remains.
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int RunMessageBox(QWidget* parent, const CString& text, const CString& caption, UINT type) {
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("messageBox"));
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  // Without this Qt guesses the format, and a message containing tags could be shown as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconOf(type));
  const unsigned language = AfxGetUiLanguage();
  // For buttons added by caption, exec's return value is not a Win32 id, so the clicked button is
  // looked up here.
  std::map<QAbstractButton*, int> results;
  const int defaultResult = mfc::MessageBoxDefault(type);
  const int closeResult = mfc::MessageBoxCloseResult(type);
  // One role for all: the buttons keep the type's order, whatever the style's layout of roles.
  for (int result : mfc::MessageBoxButtons(type)) {
    QPushButton* b = box.addButton(MessageBoxButtonText(result, language), QMessageBox::AcceptRole);
    b->setObjectName(QStringLiteral("button%1").arg(result));
    b->setProperty("result", result);
    results[b] = result;
    if (result == defaultResult) box.setDefaultButton(b);
    // Makes Esc and the close box count as a click on this button, which the map then resolves.
    if (result == closeResult) box.setEscapeButton(b);
  }
  // Zero means that closing is no answer, so the close box is removed. This is done before exec,
  // since changing window flags hides a visible window.
  if (!closeResult) box.setWindowFlag(Qt::WindowCloseButtonHint, false);
  // If the box ends without a known button and closing has no result, it is shown again: the
  // caller is never given 0.
  for (;;) {
    box.exec();
    auto it = results.find(box.clickedButton());
    if (it != results.end()) return it->second;
    if (closeResult) return closeResult;  // closed by Esc or the close box
  }
}

}  // namespace qtui
