// What the window table (window.cpp) and the message port (message_port.cpp) offer each other.
// Not for use outside platform/win.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace qg::win {

// A window handle is (process id << 32) | (slot << 16) | generation, so a handle names its process
// and stays meaningful when it travels to another one. Generation 0 is never used.
inline std::uint32_t HandleProcess(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32); }
inline HWND ToHwnd(std::uint64_t h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
inline std::uint64_t FromHwnd(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

// This process's id, kept current across fork().
std::uint32_t CurrentPid();

// What other processes may learn about one of our windows: the registration published for
// FindWindowW, IsWindow and GetWindowTextW across processes.
struct WindowEntry {
  std::uint64_t hwnd = 0;
  std::uint32_t threadId = 0;
  std::uint32_t style = 0;
  std::u16string className;
  std::u16string caption;
};

// window.cpp: the live windows owned by the calling thread.
std::vector<WindowEntry> ThreadWindows();
// window.cpp: the calling thread's wake-up descriptor (readable when a message was posted to
// it from another thread), and whether a posted message or WM_QUIT is waiting.
int ThreadWakeFd();
void DrainThreadWakeFd();

// message_port.cpp. The port is this process's endpoint for cross-process messages. It belongs
// to one thread: the first one that creates a window or sends to another process. Windows of
// other threads stay local to this process.
//
// Claims the port for the calling thread if nobody has; true when the calling thread owns it.
bool PortClaim();
// The calling thread's windows changed (created, destroyed, renamed, shown): republish them and
// make sure the port listens. No-op unless the calling thread owns the port.
void PortWindowsChanged();
// A send, post, lookup to a window of another process.
LRESULT PortSend(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PortPost(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// First window of another live process matching (either may be null: any).
HWND PortFind(LPCWSTR className, LPCWSTR caption);
// The registration of a window of another process; false when it is gone.
bool PortLookup(std::uint64_t hwnd, WindowEntry* entry);
// Serves incoming cross-process messages (and watches this thread's wake descriptor) until
// `ready()` is true or timeoutMs milliseconds passed (-1: no limit). Returns ready().
bool PortServeUntil(int timeoutMs, const std::function<bool()>& ready);

}  // namespace qg::win
