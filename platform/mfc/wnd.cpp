#include "platform/mfc/wnd.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/mfc/controls.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/uidriver.h"

namespace {

// Every live window by handle (real and model handles alike). One UI thread uses them.
std::unordered_map<HWND, CWnd*>& Handles() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (IsCreated()) DestroyWindow();
  if (m_pParent) m_pParent->RemoveChild(this);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = Handles().find(hwnd);
  return it == Handles().end() ? nullptr : it->second;
}

void CWnd::AttachModelHandle() {
  m_hWnd = reinterpret_cast<HWND>(this);
  m_native = nullptr;
  Handles()[m_hWnd] = this;
}

void CWnd::AttachNativeHandle(HWND hwnd, const mfc::NativeWindowOps* ops) {
  m_hWnd = hwnd;
  m_native = ops;
  Handles()[hwnd] = this;
}

void CWnd::Detach() {
  if (m_hWnd) {
    auto it = Handles().find(m_hWnd);
    if (it != Handles().end() && it->second == this) Handles().erase(it);
  }
  m_hWnd = nullptr;
  m_native = nullptr;
}

void CWnd::AddChild(CWnd* child) {
  child->m_pParent = this;
  m_children.push_back(child);
}

void CWnd::RemoveChild(CWnd* child) {
  m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
  child->m_pParent = nullptr;
}

BOOL CWnd::CreateModelWindow(LPCWSTR className, LPCWSTR caption, DWORD style) {
  if (IsCreated()) return FALSE;
  m_state = mfc::WidgetState{};
  m_state.className = className;
  m_state.text = caption;
  m_state.style = style & ~WS_VISIBLE;
  AttachModelHandle();
  if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CWnd::CreateControl(LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int cx, int cy, CWnd* parent,
                         int id, DWORD exStyle) {
  if (!parent || IsCreated()) return FALSE;
  m_state.className = className;
  m_state.text = text;
  m_state.style = style | WS_CHILD;
  m_state.exStyle = exStyle;
  m_state.x = x;
  m_state.y = y;
  m_state.cx = cx;
  m_state.cy = cy;
  m_state.id = id;
  AttachModelHandle();
  parent->AddChild(this);
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(int id, CWnd* parent) {
  if (!parent || IsCreated()) return FALSE;
  CWnd* generic = parent->GetDlgItem(id);
  if (!generic || generic == this) return FALSE;
  m_state = generic->m_state;
  // Take the generic control's place among the parent's children, keeping the order.
  auto pos = std::find(parent->m_children.begin(), parent->m_children.end(), generic);
  *pos = this;
  m_pParent = parent;
  generic->m_pParent = nullptr;
  generic->Detach();
  auto owned = std::find_if(parent->m_ownedChildren.begin(), parent->m_ownedChildren.end(),
                            [generic](const std::unique_ptr<CWnd>& p) { return p.get() == generic; });
  if (owned != parent->m_ownedChildren.end()) parent->m_ownedChildren.erase(owned);
  AttachModelHandle();
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!IsCreated()) return FALSE;
  // Tell the driver first: PostNcDestroy may delete the object.
  if (m_pParent == nullptr && (m_state.style & WS_VISIBLE)) AfxGetUiDriver().OnWindowClosed(*this);
  if (m_native) {
    // The window API sends WM_DESTROY and WM_NCDESTROY back through the window procedure.
    m_native->destroy(m_hWnd);
  } else {
    WindowProc(WM_DESTROY, 0, 0);
    WindowProc(WM_NCDESTROY, 0, 0);
  }
  return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsCreated()) return 0;
  if (m_native) return m_native->send(m_hWnd, message, wParam, lParam);
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      m_state.text = reinterpret_cast<LPCWSTR>(lParam);
      if (!m_native) return TRUE;
      break;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      const int cch = static_cast<int>(wParam);
      if (!buffer || cch <= 0) return 0;
      const int n = std::min(m_state.text.GetLength(), cch - 1);
      std::memcpy(buffer, m_state.text.GetString(), static_cast<std::size_t>(n) * sizeof(WCHAR));
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return m_state.text.GetLength();
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_NCDESTROY: {
      // Children go with their parent.
      std::vector<CWnd*> children = m_children;
      for (CWnd* c : children)
        if (c->IsCreated()) c->DestroyWindow();
      for (CWnd* c : m_children) c->m_pParent = nullptr;
      const mfc::NativeWindowOps* native = m_native;
      const HWND h = m_hWnd;
      Detach();
      m_children.clear();
      m_ownedChildren.clear();
      if (native) native->defProc(h, message, wParam, lParam);
      PostNcDestroy();
      return 0;
    }
    default:
      break;
  }
  if (m_native) return m_native->defProc(m_hWnd, message, wParam, lParam);
  return 0;
}

const mfc::MessageMap* CWnd::GetThisMessageMap() {
  static const mfc::MessageMap map{nullptr, {}};
  return &map;
}

const mfc::MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      if (result) *result = 0;
      return TRUE;
    }
    return FALSE;
  }
  for (const mfc::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const auto& e : map->entries) {
      if (e.kind == mfc::MessageMapEntry::Kind::Message && e.message == message) {
        const LRESULT r = e.handler(*this, wParam, lParam);
        if (result) *result = r;
        return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  for (const mfc::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const auto& e : map->entries) {
      const bool hit = (e.kind == mfc::MessageMapEntry::Kind::Command && e.code == code && e.idFirst == id) ||
                       (e.kind == mfc::MessageMapEntry::Kind::CommandRange && code == 0 && id >= e.idFirst &&
                        id <= e.idLast);
      if (hit) {
        e.handler(*this, wParam, 0);
        return TRUE;
      }
    }
  }
  return FALSE;
}

void CWnd::SetWindowText(LPCWSTR text) {
  const CString t(text);
  if (t == m_state.text) return;
  if (m_native) {
    m_state.text = t;  // the window API gets it through WM_SETTEXT below
    m_native->send(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.GetString()));
  } else {
    m_state.text = t;
  }
  NotifyTextChanged();
}

void CWnd::NotifyTextChanged() {
  if (!IsCreated()) return;
  CWnd* top = GetTopLevelParent();
  if (top && top->IsWindowVisible()) AfxGetUiDriver().OnTextChanged(*this);
}

BOOL CWnd::EnableWindow(BOOL enable) {
  const BOOL wasDisabled = (m_state.style & WS_DISABLED) ? TRUE : FALSE;
  if (enable) m_state.style &= ~WS_DISABLED;
  else m_state.style |= WS_DISABLED;
  return wasDisabled;
}

BOOL CWnd::ShowWindow(int cmdShow) {
  const BOOL wasVisible = (m_state.style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = cmdShow != SW_HIDE;
  if (show) m_state.style |= WS_VISIBLE;
  else m_state.style &= ~WS_VISIBLE;
  if (m_native) m_native->show(m_hWnd, cmdShow);
  if (IsCreated() && !m_pParent && show != static_cast<bool>(wasVisible)) {
    if (show) AfxGetUiDriver().OnWindowShown(*this);
    else AfxGetUiDriver().OnWindowClosed(*this);
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  if (!IsCreated()) return FALSE;
  for (const CWnd* w = this; w; w = w->m_pParent)
    if (!(w->m_state.style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  const DWORD before = m_state.style;
  m_state.style = (m_state.style & ~remove) | add;
  return before != m_state.style;
}

void CWnd::MoveWindow(int x, int y, int cx, int cy) {
  m_state.x = x;
  m_state.y = y;
  m_state.cx = cx;
  m_state.cy = cy;
}

CWnd* CWnd::GetTopLevelParent() {
  CWnd* w = this;
  while (w->m_pParent) w = w->m_pParent;
  return w;
}

CWnd* CWnd::GetDlgItem(int id) const {
  for (CWnd* c : m_children)
    if (c->m_state.id == id) return c;
  return nullptr;
}

void CWnd::SetDlgItemText(int id, LPCWSTR text) {
  if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  CWnd* c = GetDlgItem(id);
  text = c ? c->m_state.text : CString();
  return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  CString s;
  if (isSigned) s.Format(u"%d", static_cast<int>(value));
  else s.Format(u"%u", value);
  SetDlgItemText(id, s);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  if (translated) *translated = FALSE;
  CString s;
  if (!GetDlgItem(id)) return 0;
  GetDlgItemText(id, s);
  s.Trim();
  const std::u16string& t = s.str();
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    if (t[i] == u'-') {
      if (!isSigned) return 0;
      negative = true;
    }
    ++i;
  }
  if (i == t.size()) return 0;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return 0;
    v = v * 10 + (t[i] - u'0');
    if (v > 0xFFFFFFFFLL) return 0;
  }
  if (negative) v = -v;
  if (isSigned && (v > 0x7FFFFFFF || v < -0x80000000LL)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(static_cast<int>(v));
}

void CWnd::CheckDlgButton(int id, UINT check) {
  if (CWnd* c = GetDlgItem(id)) c->m_state.check = static_cast<int>(check);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
  CWnd* c = GetDlgItem(id);
  return c ? static_cast<UINT>(c->m_state.check) : 0;
}

void CWnd::CheckRadioButton(int first, int last, int checked) {
  for (CWnd* c : m_children)
    if (c->m_state.id >= first && c->m_state.id <= last) c->m_state.check = c->m_state.id == checked ? BST_CHECKED : BST_UNCHECKED;
}

int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (CWnd* c : m_children)
    if (c->m_state.id >= first && c->m_state.id <= last && c->m_state.check == BST_CHECKED) return c->m_state.id;
  return 0;
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxW(m_native ? m_hWnd : nullptr, text, caption ? caption : AfxGetAppName(), type);
}
