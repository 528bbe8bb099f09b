// Windows and window messages.
//
// A window is a handle with a class, a caption and a procedure. FindWindowW finds windows of this
// process and of other processes of the same user by exact caption. SendMessageW is synchronous:
// a window of the calling thread is called directly; a window of another process is reached
// through a Unix socket in the user's runtime directory, the caller blocking until the receiver's
// procedure returns its LRESULT. While a thread blocks in a send it still serves messages sent to
// its own windows, so nested request/response works as on Windows. Between processes a pointer
// never travels: WM_COPYDATA carries the bytes of its COPYDATASTRUCT, WM_SETTEXT its text and
// WM_GETTEXT the text copied back into the caller's buffer (within its size); the system's
// messages whose parameters point into the sender's memory (WM_CREATE, WM_NCCREATE, ...) are
// refused (ERROR_ACCESS_DENIED), as is any frame of them a peer writes by hand. Other messages
// carry wParam and lParam as 64-bit values (message_frame.h).
//
// Threads: a window belongs to the thread that created it, and its procedure only ever runs on
// that thread. SendMessageW to a window of another thread of this process is refused (0,
// ERROR_ACCESS_DENIED); PostMessageW from any thread queues the message for the owner. The
// first thread that creates a window (or sends to another process) owns the process's message
// port: only its windows can be found and reached from other processes, and only it may send to
// them. The add-in and the companion each run on one thread, which is all this needs.
//
// The message port, its directory and its checks are described in message_port.h.
#pragma once

#include "platform/com/types.h"

struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;
using ATOM = WORD;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_USERDATA = -21;

// The data of a WM_COPYDATA message (lParam points at it). The receiver may read lpData only
// while it handles the message.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  void* lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  void* hIcon;
  void* hCursor;
  void* hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct CREATESTRUCTW {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Registers a window class by name for this process. Returns 0 when the name is taken.
ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Creates a window of a registered class. The procedure receives WM_CREATE (lParam: the
// CREATESTRUCTW) before this returns; a WM_CREATE result of -1 destroys the window and returns
// null. The caption makes the window findable by FindWindowW from any process of the same user.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR caption, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY, then WM_NCDESTROY, and frees the handle; later sends to it return 0.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL IsWindowVisible(HWND hwnd);
// A window of another process is sent WM_SETTEXT, its text travelling with the send.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int cch);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Finds a window whose caption equals windowName exactly (and whose class equals className
// when that is not null), in this process first, then in other processes of this user.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// Calls the window's procedure and returns its result; 0 at once for a window that is gone.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's thread; FALSE for a window that is gone, and for a message
// whose parameters point at data that would be gone by then (ERROR_MESSAGE_SYNC_ONLY).
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// The message loop. GetMessageW blocks until a message is posted to this thread (or a send from
// another process arrives, which it serves before waiting on); returns 0 for WM_QUIT.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);

// Serves incoming messages for up to timeoutMs milliseconds (-1: until a WM_QUIT); returns
// FALSE when a WM_QUIT arrived. A stand-in for MsgWaitForMultipleObjects loops.
BOOL PumpMessages(int timeoutMs);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
