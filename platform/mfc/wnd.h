// CWnd and message maps: the headless widget model.
//
// Every window of the framework is a plain C++ object holding its own state: id, Win32 class
// name, caption, position and size in dialog units, styles (WS_VISIBLE and WS_DISABLED are the
// visible and enabled state), list items, selection, check state and progress range. Controls
// and modal dialogs live only in this model. A modeless dialog (CDialog::Create) also gets a
// real top-level window from CreateWindowExW, captioned like the dialog, so that other
// processes find it with FindWindowW; its window procedure routes every message through the
// dialog's message map.
//
// Handles: a window that has a real window has that HWND in m_hWnd; a window of the model only
// gets a handle of its own (never passed to the window API) so that GetSafeHwnd() tells
// "created" from "not created" as usual.
//
// Message maps: a class declares DECLARE_MESSAGE_MAP() and defines its table with
//   BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//     ON_MESSAGE(WM_USER + 104, OnImportRequest)   // LRESULT OnImportRequest(WPARAM, LPARAM)
//     ON_COMMAND(IDC_GO, OnGo)                     // void OnGo()
//     ON_BN_CLICKED(IDC_CHECK, OnCheck)            // void OnCheck()
//     ON_CONTROL(CBN_SELCHANGE, IDC_LIST, OnPick)  // void OnPick()
//     ON_COMMAND_RANGE(IDC_A, IDC_D, OnRadio)      // void OnRadio(UINT id)
//   END_MESSAGE_MAP()
// Messages are looked up in the class's table, then its base's, up to CWnd; a message that no
// table handles goes to DefWindowProc.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/winstyles.h"
#include "platform/win/window.h"

class CWnd;
class CDialog;

inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;

// The window procedure of the framework's real windows (native_window.cpp).
LRESULT MfcWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace mfc {

struct NativeWindowOps;
bool CreateNativeWindow(CWnd& wnd, LPCWSTR caption, DWORD style, DWORD exStyle, HWND parent);

struct MessageMapEntry {
  enum class Kind { Message, Command, CommandRange };
  Kind kind = Kind::Message;
  UINT message = 0;       // Message
  UINT code = 0;          // Command: the notification code (0 is BN_CLICKED and menu commands)
  UINT idFirst = 0;       // Command, CommandRange
  UINT idLast = 0;        // CommandRange
  std::function<LRESULT(CWnd&, WPARAM, LPARAM)> handler;
};

struct MessageMap {
  const MessageMap* (*base)();  // null for CWnd's own
  std::vector<MessageMapEntry> entries;
};

template <class T>
MessageMapEntry OnMessageEntry(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM)) {
  MessageMapEntry e;
  e.kind = MessageMapEntry::Kind::Message;
  e.message = message;
  e.handler = [fn](CWnd& w, WPARAM wp, LPARAM lp) { return (static_cast<T&>(w).*fn)(wp, lp); };
  return e;
}

template <class T>
MessageMapEntry OnCommandEntry(UINT code, UINT id, void (T::*fn)()) {
  MessageMapEntry e;
  e.kind = MessageMapEntry::Kind::Command;
  e.code = code;
  e.idFirst = e.idLast = id;
  e.handler = [fn](CWnd& w, WPARAM, LPARAM) -> LRESULT {
    (static_cast<T&>(w).*fn)();
    return 0;
  };
  return e;
}

template <class T>
MessageMapEntry OnCommandRangeEntry(UINT first, UINT last, void (T::*fn)(UINT)) {
  MessageMapEntry e;
  e.kind = MessageMapEntry::Kind::CommandRange;
  e.idFirst = first;
  e.idLast = last;
  e.handler = [fn](CWnd& w, WPARAM wp, LPARAM) -> LRESULT {
    (static_cast<T&>(w).*fn)(static_cast<UINT>(wp & 0xFFFF));
    return 0;
  };
  return e;
}

// The state every window of the model carries; controls read the parts that concern them.
struct WidgetState {
  int id = 0;
  CString className;
  CString text;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD exStyle = 0;
  std::vector<CString> items;         // combo and list boxes
  std::vector<DWORD_PTR> itemData;    // one per item
  int curSel = -1;                    // selected item, -1 for none
  int check = 0;                      // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
  int lower = 0, upper = 100, pos = 0, step = 10;  // progress bars
  int limitText = 0;                  // edit controls: 0 for no limit
  int droppedWidth = 0;               // combo boxes: the width of the open list, 0 for the box's own
};

}  // namespace mfc

#define DECLARE_MESSAGE_MAP()                              \
 protected:                                                \
  static const ::mfc::MessageMap* GetThisMessageMap();     \
  const ::mfc::MessageMap* GetMessageMap() const override; \
                                                           \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                \
  const ::mfc::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const ::mfc::MessageMap* theClass::GetThisMessageMap() {                                  \
    using ThisClass = theClass;                                                             \
    using TheBaseClass = baseClass;                                                         \
    static const ::mfc::MessageMap map{&TheBaseClass::GetThisMessageMap, {
#define END_MESSAGE_MAP() \
  }                       \
  }                       \
  ;                       \
  return &map;            \
  }

#define ON_MESSAGE(message, fn) ::mfc::OnMessageEntry<ThisClass>((message), &ThisClass::fn),
#define ON_COMMAND(id, fn) ::mfc::OnCommandEntry<ThisClass>(0, (id), &ThisClass::fn),
#define ON_CONTROL(code, id, fn) ::mfc::OnCommandEntry<ThisClass>((code), (id), &ThisClass::fn),
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_COMMAND_RANGE(first, last, fn) ::mfc::OnCommandRangeEntry<ThisClass>((first), (last), &ThisClass::fn),

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  // The handle, or null when the window is not created.
  HWND GetSafeHwnd() const { return m_hWnd; }
  // Whether the window exists (created and not destroyed).
  bool IsCreated() const { return m_hWnd != nullptr; }
  // Whether this window has a real window of the window API behind it.
  bool HasNativeWindow() const { return m_native != nullptr; }
  // The window object behind a handle (native or of the model); null when none.
  static CWnd* FromHandle(HWND hwnd);

  // Creates a top-level window of the model only (no real window): for windows that exist to
  // receive messages inside this process. FALSE when already created.
  BOOL CreateModelWindow(LPCWSTR className, LPCWSTR caption, DWORD style = WS_POPUP);
  // Creates a child window of the model (a control) under parent. FALSE when parent is null.
  BOOL CreateControl(LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int cx, int cy, CWnd* parent, int id,
                     DWORD exStyle = 0);
  // Takes over the control id of the dialog parent: this object becomes that control, with its
  // state, and GetDlgItem(id) returns it. FALSE when there is no such control.
  BOOL SubclassDlgItem(int id, CWnd* parent);
  // Destroys the window: WM_DESTROY then WM_NCDESTROY through the message map, children first
  // being destroyed after their parent's WM_DESTROY. FALSE when it was not created.
  virtual BOOL DestroyWindow();

  // Messages: SendMessage goes through the window procedure (and the window API for a real
  // window); WindowProc routes through the message map, then to DefWindowProc.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Looks the message up in the message maps; TRUE and *result when a handler took it.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // WM_COMMAND: TRUE when a message-map entry handled the command.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void OnDestroy() {}
  virtual void PostNcDestroy() {}
  // Called when SubclassDlgItem has made this object the control (a control class's set-up).
  virtual void PreSubclassWindow() {}

  // Text.
  void SetWindowText(LPCWSTR text);
  void GetWindowText(CString& text) const { text = m_state.text; }
  CString GetWindowText() const { return m_state.text; }
  int GetWindowTextLength() const { return m_state.text.GetLength(); }

  // State.
  BOOL EnableWindow(BOOL enable = TRUE);  // returns whether it was disabled before
  BOOL IsWindowEnabled() const { return IsCreated() && !(m_state.style & WS_DISABLED); }
  BOOL ShowWindow(int cmdShow);           // returns whether it was visible before
  BOOL IsWindowVisible() const;           // visible itself and every parent visible
  DWORD GetStyle() const { return m_state.style; }
  DWORD GetExStyle() const { return m_state.exStyle; }
  BOOL ModifyStyle(DWORD remove, DWORD add);
  int GetDlgCtrlID() const { return m_state.id; }
  void MoveWindow(int x, int y, int cx, int cy);  // dialog units, as the state keeps them
  // Centres the window on the screen (recorded; there is no screen here).
  void CenterWindow() { m_bCentered = true; }
  bool IsCentered() const { return m_bCentered; }

  // Tree.
  CWnd* GetParent() const { return m_pParent; }
  CWnd* GetOwner() const { return m_pOwner; }  // a top-level window's owner (a dialog's parent argument)
  CWnd* GetTopLevelParent();  // this window when it has no parent
  CWnd* GetDlgItem(int id) const;
  const std::vector<CWnd*>& GetChildren() const { return m_children; }

  // Dialog-item shorthands.
  void SetDlgItemText(int id, LPCWSTR text);
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int first, int last, int checked);
  int GetCheckedRadioButton(int first, int last) const;

  // A message box owned by this window (MessageBoxW with the window's handle).
  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = 0);

  // The whole state (for the UI driver and tests).
  const mfc::WidgetState& State() const { return m_state; }
  mfc::WidgetState& MutableState() { return m_state; }

 protected:
  static const mfc::MessageMap* GetThisMessageMap();
  virtual const mfc::MessageMap* GetMessageMap() const;

  // Registers this object under a handle of the model; for windows without a real window.
  void AttachModelHandle();
  // Records a real window's handle (the window procedure calls it from WM_CREATE).
  void AttachNativeHandle(HWND hwnd, const mfc::NativeWindowOps* ops);
  void Detach();
  void AddChild(CWnd* child);
  void RemoveChild(CWnd* child);
  // Tells the UI driver that the text of this window changed (when its top level is shown).
  void NotifyTextChanged();

  mfc::WidgetState m_state;
  CWnd* m_pParent = nullptr;
  CWnd* m_pOwner = nullptr;
  std::vector<CWnd*> m_children;                   // in creation order
  std::vector<std::unique_ptr<CWnd>> m_ownedChildren;  // the controls made from a template
  const mfc::NativeWindowOps* m_native = nullptr;
  bool m_bCentered = false;

  friend class CDialog;
  friend LRESULT MfcWindowProcedure(HWND, UINT, WPARAM, LPARAM);
  friend bool mfc::CreateNativeWindow(CWnd&, LPCWSTR, DWORD, DWORD, HWND);
};

namespace mfc {

// The calls into the window API for a window that has a real one (set by native_window.cpp,
// which only code that creates real windows links).
struct NativeWindowOps {
  LRESULT (*send)(HWND, UINT, WPARAM, LPARAM);
  LRESULT (*defProc)(HWND, UINT, WPARAM, LPARAM);
  BOOL (*destroy)(HWND);
  BOOL (*show)(HWND, int);
};

// Creates the real top-level window of wnd: class "#32770", the given caption and styles; the
// window procedure routes messages to wnd.WindowProc. Returns false when the window API refused.
bool CreateNativeWindow(CWnd& wnd, LPCWSTR caption, DWORD style, DWORD exStyle, HWND parent);

}  // namespace mfc
