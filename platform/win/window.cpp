// Windows, window classes and the per-thread message queue.
//
// Apartment model: a window belongs to the thread that created it. Its procedure runs only on
// that thread: SendMessageW from another thread of this process to it is refused (result 0,
// ERROR_ACCESS_DENIED), while PostMessageW from any thread queues the message for the owner.
// Windows of the thread that owns the message port (message_port.h) are reachable from other
// processes; windows of other threads are seen by this process only.
//
// The window table is a fixed two-level array of slots that never moves, so a send to a window
// of the calling thread is a table look-up and a call: no lock, no allocation. The table's mutex
// guards creation, destruction and whatever another thread may read (captions, owners).

#include "platform/win/window.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/message_frame.h"
#include "platform/win/window_internal.h"

namespace qg::win {
namespace {

// ---- Threads and their queues ---------------------------------------------------------------

struct ThreadState {
  DWORD threadId = 0;
  std::mutex mutex;  // guards posted, quit, quitCode
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  int wakeFd = -1;  // eventfd written when another thread posts to us

  ~ThreadState() {
    if (wakeFd >= 0) ::close(wakeFd);
  }
};

thread_local std::shared_ptr<ThreadState> t_stateRef;
thread_local ThreadState* t_state = nullptr;
thread_local DWORD t_threadId = 0;

ThreadState* CurrentThread() {
  if (!t_state) {
    t_stateRef = std::make_shared<ThreadState>();
    t_state = t_stateRef.get();
    t_state->threadId = GetCurrentThreadId();
    t_state->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  return t_state;
}

DWORD NowMs() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Enqueue(ThreadState* ts, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard lock(ts->mutex);
    ts->posted.push_back(MSG{hwnd, msg, wParam, lParam, NowMs(), POINT{0, 0}});
  }
  if (ts != t_state && ts->wakeFd >= 0) {
    const std::uint64_t one = 1;
    while (::write(ts->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
}

bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

// Takes (or copies) the first queued message that matches; WM_QUIT comes when nothing else
// matching is queued, whatever the filter.
bool TakeQueued(ThreadState* ts, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
  std::lock_guard lock(ts->mutex);
  for (auto it = ts->posted.begin(); it != ts->posted.end(); ++it) {
    if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
    if (out) *out = *it;
    if (remove) ts->posted.erase(it);
    return true;
  }
  if (ts->quit) {
    if (out) *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(ts->quitCode), 0, NowMs(), POINT{0, 0}};
    if (remove) ts->quit = false;
    return true;
  }
  return false;
}

// ---- Classes --------------------------------------------------------------------------------

struct WindowClass {
  std::u16string name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  ATOM atom = 0;
  bool registered = false;
};

constexpr ATOM kFirstAtom = 0xC000;

bool SameClassName(const std::u16string& a, LPCWSTR b) {
  auto lower = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; };
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && !b[i];
}

bool IsAtom(LPCWSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

// ---- The window table -----------------------------------------------------------------------

struct Window {
  std::atomic<std::uint64_t> handle{0};      // 0 while the slot is free
  std::atomic<ThreadState*> owner{nullptr};  // the thread whose procedure calls run
  std::shared_ptr<ThreadState> ownerRef;     // keeps the owner's queue alive for posters
  std::uint16_t generation = 0;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  bool destroying = false;
  std::u16string className;
  std::u16string caption;
  std::uint64_t parent = 0;
};

constexpr std::uint32_t kChunkSlots = 256;
constexpr std::uint32_t kChunks = 256;  // 65536 slots; slot 0 is never used

std::mutex g_mutex;  // guards the fields above that other threads read, the classes, free slots
std::atomic<Window*> g_chunks[kChunks];
std::uint32_t g_usedSlots = 1;  // slots below this have been handed out at least once
std::deque<std::uint32_t> g_freeSlots;
std::vector<WindowClass> g_classes;
std::uint32_t g_pid = static_cast<std::uint32_t>(::getpid());

void AfterForkInChild() { g_pid = static_cast<std::uint32_t>(::getpid()); }
[[maybe_unused]] const int g_forkHandler = pthread_atfork(nullptr, nullptr, AfterForkInChild);

inline Window* SlotOf(std::uint32_t slot) {
  Window* chunk = g_chunks[slot / kChunkSlots].load(std::memory_order_acquire);
  return chunk ? &chunk[slot % kChunkSlots] : nullptr;
}

// The live window of this process with handle `h`, or null.
inline Window* Lookup(std::uint64_t h) {
  if (HandleProcess(h) != g_pid) return nullptr;
  Window* w = SlotOf(static_cast<std::uint32_t>(h >> 16) & 0xFFFF);
  return w && w->handle.load(std::memory_order_acquire) == h ? w : nullptr;
}

// A live window of the calling thread, or null (ERROR_INVALID_WINDOW_HANDLE or ERROR_ACCESS_DENIED).
Window* OwnWindow(HWND hwnd) {
  Window* w = Lookup(FromHwnd(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (w->owner.load(std::memory_order_relaxed) != t_state) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return w;
}

// Allocates a slot (FIFO reuse, so a freed handle's value comes back as late as possible).
Window* AllocateSlot(std::uint32_t* slotOut) {
  static std::mt19937 random(std::random_device{}() ^ g_pid);
  std::uint32_t slot = 0;
  if (!g_freeSlots.empty()) {
    slot = g_freeSlots.front();
    g_freeSlots.pop_front();
  } else if (g_usedSlots < kChunkSlots * kChunks) {
    slot = g_usedSlots++;
    if (!g_chunks[slot / kChunkSlots].load(std::memory_order_relaxed)) {
      Window* chunk = new Window[kChunkSlots];
      for (std::uint32_t i = 0; i < kChunkSlots; ++i) chunk[i].generation = static_cast<std::uint16_t>(random());
      g_chunks[slot / kChunkSlots].store(chunk, std::memory_order_release);
    }
  } else {
    return nullptr;
  }
  *slotOut = slot;
  return SlotOf(slot);
}

LRESULT CallProc(Window* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return w->proc ? w->proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool OwnedByCaller(const Window* w) { return w->owner.load(std::memory_order_relaxed) == t_state; }

}  // namespace

std::uint32_t CurrentPid() { return g_pid; }

std::vector<WindowEntry> ThreadWindows() {
  std::vector<WindowEntry> out;
  std::lock_guard lock(g_mutex);
  for (std::uint32_t slot = 1; slot < g_usedSlots; ++slot) {
    Window* w = SlotOf(slot);
    const std::uint64_t h = w->handle.load(std::memory_order_relaxed);
    if (!h || !OwnedByCaller(w) || HandleProcess(h) != g_pid) continue;
    out.push_back(WindowEntry{h, GetCurrentThreadId(), w->style, w->className, w->caption});
  }
  return out;
}

int ThreadWakeFd() { return t_state ? t_state->wakeFd : -1; }

void DrainThreadWakeFd() {
  std::uint64_t value = 0;
  if (t_state && t_state->wakeFd >= 0) {
    while (::read(t_state->wakeFd, &value, sizeof value) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace qg::win

using namespace qg::win;

DWORD GetCurrentThreadId() {
  if (!t_threadId) t_threadId = static_cast<DWORD>(::gettid());
  return t_threadId;
}

DWORD GetCurrentProcessId() { return g_pid; }

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || IsAtom(wc->lpszClassName) || !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(g_mutex);
  WindowClass* reuse = nullptr;
  for (WindowClass& c : g_classes) {
    if (c.registered && SameClassName(c.name, wc->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
    if (!c.registered && !reuse) reuse = &c;
  }
  if (!reuse) {
    if (g_classes.size() >= 0x3FFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    g_classes.push_back(WindowClass{});
    reuse = &g_classes.back();
    reuse->atom = static_cast<ATOM>(kFirstAtom + g_classes.size() - 1);
  }
  reuse->name = wc->lpszClassName;
  reuse->proc = wc->lpfnWndProc;
  reuse->instance = wc->hInstance;
  reuse->registered = true;
  return reuse->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(g_mutex);
  for (WindowClass& c : g_classes) {
    if (!c.registered) continue;
    const bool hit = IsAtom(className) ? c.atom == reinterpret_cast<std::uintptr_t>(className)
                                       : SameClassName(c.name, className);
    if (hit) {
      c.registered = false;
      return TRUE;
    }
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR caption, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  ThreadState* ts = CurrentThread();
  GetCurrentThreadId();
  Window* w = nullptr;
  std::uint64_t h = 0;
  std::u16string classNameText;
  {
    std::lock_guard lock(g_mutex);
    const WindowClass* cls = nullptr;
    for (const WindowClass& c : g_classes) {
      if (!c.registered) continue;
      if (IsAtom(className) ? c.atom == reinterpret_cast<std::uintptr_t>(className) : SameClassName(c.name, className)) {
        cls = &c;
        break;
      }
    }
    if (!cls) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    std::uint32_t slot = 0;
    w = AllocateSlot(&slot);
    if (!w) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (++w->generation == 0) w->generation = 1;
    h = (std::uint64_t{g_pid} << 32) | (std::uint64_t{slot} << 16) | w->generation;
    w->proc = cls->proc;
    w->userData = 0;
    w->style = style;
    w->exStyle = exStyle;
    w->destroying = false;
    w->className = cls->name;
    w->caption = caption ? caption : u"";
    w->parent = FromHwnd(parent);
    w->ownerRef = t_stateRef;
    w->owner.store(ts, std::memory_order_relaxed);
    w->handle.store(h, std::memory_order_release);
    classNameText = cls->name;
  }
  const HWND hwnd = ToHwnd(h);
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   caption,  IsAtom(className) ? classNameText.c_str() : className, exStyle};
  if (CallProc(w, hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;  // destroyed by its own WM_CREATE
  PortWindowsChanged();
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = OwnWindow(hwnd);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  const std::uint64_t h = FromHwnd(hwnd);
  CallProc(w, hwnd, WM_DESTROY, 0, 0);
  // Children go after their parent's WM_DESTROY and before its WM_NCDESTROY.
  std::vector<HWND> children;
  {
    std::lock_guard lock(g_mutex);
    for (std::uint32_t slot = 1; slot < g_usedSlots; ++slot) {
      Window* c = SlotOf(slot);
      const std::uint64_t ch = c->handle.load(std::memory_order_relaxed);
      if (ch && c->parent == h && OwnedByCaller(c)) children.push_back(ToHwnd(ch));
    }
  }
  for (HWND child : children) DestroyWindow(child);
  CallProc(w, hwnd, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard lock(g_mutex);
    w->handle.store(0, std::memory_order_release);
    w->owner.store(nullptr, std::memory_order_relaxed);
    w->ownerRef.reset();
    w->proc = nullptr;
    w->caption.clear();
    g_freeSlots.push_back(static_cast<std::uint32_t>(h >> 16) & 0xFFFF);
  }
  PortWindowsChanged();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  const std::uint64_t h = FromHwnd(hwnd);
  if (!h) return FALSE;
  if (HandleProcess(h) == g_pid) return Lookup(h) ? TRUE : FALSE;
  return PortLookup(h, nullptr) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  Window* w = OwnWindow(hwnd);
  if (!w) return FALSE;
  const bool was = (w->style & WS_VISIBLE) != 0;
  const bool now = cmdShow != SW_HIDE;
  if (was != now) {
    CallProc(w, hwnd, WM_SHOWWINDOW, now ? TRUE : FALSE, 0);
    if (Lookup(FromHwnd(hwnd)) != w) return was ? TRUE : FALSE;
    {
      std::lock_guard lock(g_mutex);
      w->style = now ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
    }
    PortWindowsChanged();
  }
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  const std::uint64_t h = FromHwnd(hwnd);
  if (HandleProcess(h) != g_pid) {
    WindowEntry e;
    return PortLookup(h, &e) && (e.style & WS_VISIBLE) ? TRUE : FALSE;
  }
  std::lock_guard lock(g_mutex);
  Window* w = Lookup(h);
  return w && (w->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (const std::uint64_t h = FromHwnd(hwnd); h && HandleProcess(h) != g_pid)  // the text travels with the send
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
  Window* w = Lookup(FromHwnd(hwnd));
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (OwnedByCaller(w)) return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
  std::lock_guard lock(g_mutex);  // a window of another thread: set without calling it
  if (w->handle.load(std::memory_order_relaxed) != FromHwnd(hwnd)) return FALSE;
  w->caption = text ? text : u"";
  return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int cch) {
  if (!buffer || cch <= 0) return 0;
  buffer[0] = 0;
  const std::uint64_t h = FromHwnd(hwnd);
  std::u16string text;
  if (HandleProcess(h) != g_pid) {
    WindowEntry e;
    if (!PortLookup(h, &e)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    text = std::move(e.caption);
  } else {
    Window* w = Lookup(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (OwnedByCaller(w))
      return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(cch), reinterpret_cast<LPARAM>(buffer)));
    std::lock_guard lock(g_mutex);
    text = w->caption;
  }
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(cch - 1));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Window* w = OwnWindow(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  SetLastError(ERROR_SUCCESS);  // so that a previous value of 0 can be told from a failure
  return old;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  Window* w = OwnWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_USERDATA:
      return w->userData;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT: {
      Window* w = OwnWindow(hwnd);
      if (!w) return FALSE;
      {
        std::lock_guard lock(g_mutex);
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        w->caption = text ? text : u"";
      }
      PortWindowsChanged();
      return TRUE;
    }
    case WM_GETTEXT: {
      Window* w = OwnWindow(hwnd);
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!w || !buffer || wParam == 0) return 0;
      const std::size_t n = std::min(w->caption.size(), static_cast<std::size_t>(wParam - 1));
      std::copy_n(w->caption.data(), n, buffer);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  {
    std::lock_guard lock(g_mutex);
    for (std::uint32_t slot = 1; slot < g_usedSlots; ++slot) {
      Window* w = SlotOf(slot);
      const std::uint64_t h = w->handle.load(std::memory_order_relaxed);
      if (!h || HandleProcess(h) != g_pid || (w->style & WS_CHILD)) continue;
      if (className && (IsAtom(className) ? false : !SameClassName(w->className, className))) continue;
      if (windowName && w->caption != windowName) continue;
      return ToHwnd(h);
    }
  }
  if (className && IsAtom(className)) return nullptr;  // atoms mean nothing to other processes
  return PortFind(className, windowName);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const std::uint64_t h = FromHwnd(hwnd);
  if (HandleProcess(h) == g_pid) {
    Window* w = Lookup(h);
    if (w && w->owner.load(std::memory_order_relaxed) == t_state) return CallProc(w, hwnd, msg, wParam, lParam);
    SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!h) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return PortSend(h, msg, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (qg::msg::CarriesData(msg)) {  // its data would be gone by the time the message is read
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  const std::uint64_t h = FromHwnd(hwnd);
  if (!h) {
    Enqueue(CurrentThread(), nullptr, msg, wParam, lParam);
    return TRUE;
  }
  if (HandleProcess(h) != g_pid) return PortPost(h, msg, wParam, lParam);
  std::shared_ptr<ThreadState> owner;
  {
    std::lock_guard lock(g_mutex);
    if (Window* w = Lookup(h)) owner = w->ownerRef;
  }
  if (!owner) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Enqueue(owner.get(), hwnd, msg, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  ThreadState* ts = CurrentThread();
  std::lock_guard lock(ts->mutex);
  ts->quit = true;
  ts->quitCode = exitCode;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ThreadState* ts = CurrentThread();
  for (;;) {
    // Sends from other processes are served first, as Windows serves sent messages before it
    // returns a posted one.
    PortServeUntil(0, [] { return true; });
    if (TakeQueued(ts, msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    PortServeUntil(-1, [&] { return TakeQueued(ts, nullptr, hwnd, filterMin, filterMax, false); });
  }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  ThreadState* ts = CurrentThread();
  PortServeUntil(0, [] { return true; });
  MSG local{};
  if (!TakeQueued(ts, msg ? msg : &local, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0)) return FALSE;
  return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  Window* w = OwnWindow(msg->hwnd);
  if (!w) return 0;
  return CallProc(w, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PumpMessages(int timeoutMs) {
  ThreadState* ts = CurrentThread();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return FALSE;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (spent >= timeoutMs) return TRUE;
      wait = static_cast<int>(timeoutMs - spent);
    }
    PortServeUntil(wait, [&] { return TakeQueued(ts, nullptr, nullptr, 0, 0, false); });
  }
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  const std::uint64_t h = FromHwnd(hwnd);
  DWORD pid = 0, tid = 0;
  if (HandleProcess(h) == g_pid) {
    std::lock_guard lock(g_mutex);
    if (Window* w = Lookup(h)) {
      pid = g_pid;
      tid = w->ownerRef ? w->ownerRef->threadId : 0;
    }
  } else if (WindowEntry e; h && PortLookup(h, &e)) {
    pid = HandleProcess(h);
    tid = e.threadId;
  }
  if (!pid) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  if (processId) *processId = pid;
  return tid;
}
