#include "platform/mfc/msgbox.h"

#include "platform/mfc/uidriver.h"

namespace {

CString& AppName() {
  static CString name(u"Quillgrid");
  return name;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return AfxGetUiDriver().ShowMessageBox(owner, CString(text), CString(caption ? caption : u"Error"), type);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) { return MessageBoxW(nullptr, text, AfxGetAppName(), type); }

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(promptId);
  return AfxMessageBox(text, type, helpId);
}

LPCWSTR AfxGetAppName() { return AppName().GetString(); }

void AfxSetAppName(LPCWSTR name) { AppName() = name ? name : u""; }

namespace mfc {

std::vector<int> MessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

int MessageBoxDefault(UINT type) {
  const auto buttons = MessageBoxButtons(type);
  const std::size_t n = (type & MB_DEFMASK) >> 8;
  return n < buttons.size() ? buttons[n] : buttons[0];
}

int MessageBoxCloseResult(UINT type) {
  const auto buttons = MessageBoxButtons(type);
  for (int b : buttons)
    if (b == IDCANCEL) return IDCANCEL;
  return buttons.size() == 1 ? buttons[0] : 0;
}

const char* MessageBoxButtonLabel(int result) {
  switch (result) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDTRYAGAIN: return "Try Again";
    case IDCONTINUE: return "Continue";
    default: return "?";
  }
}

}  // namespace mfc
