// The real windows behind modeless dialogs: window class "#32770", whose procedure hands every
// message to the CWnd that owns the window.
#include "platform/mfc/wnd.h"

namespace mfc {

namespace {

const NativeWindowOps kOps = {
    &SendMessageW,
    &DefWindowProcW,
    &::DestroyWindow,
    &::ShowWindow,
};

bool RegisterDialogClass() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &MfcWindowProcedure;
    wc.lpszClassName = u"#32770";
    RegisterClassW(&wc);  // 0 when this process registered it already: the class is there
    return true;
  }();
  return registered;
}

}  // namespace

bool CreateNativeWindow(CWnd& wnd, LPCWSTR caption, DWORD style, DWORD exStyle, HWND parent) {
  RegisterDialogClass();
  const auto& s = wnd.State();
  HWND h = CreateWindowExW(exStyle, u"#32770", caption, style, s.x, s.y, s.cx, s.cy, parent, nullptr, nullptr, &wnd);
  if (!h) return false;
  if (wnd.m_hWnd != h) wnd.AttachNativeHandle(h, &kOps);  // in case WM_CREATE did not reach us
  return true;
}

}  // namespace mfc

LRESULT MfcWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  if (!wnd && message == WM_CREATE && lParam) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    wnd = static_cast<CWnd*>(cs->lpCreateParams);
    if (wnd) wnd->AttachNativeHandle(hwnd, &mfc::kOps);
  }
  if (!wnd) return DefWindowProcW(hwnd, message, wParam, lParam);
  return wnd->WindowProc(message, wParam, lParam);
}
