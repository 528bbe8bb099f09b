// Shared by the window tests, the benchmark and window_helper: the helper's messages, the
// checksum it answers WM_COPYDATA with, and a handle on a running helper process.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace qg::wintest {

// Messages window_helper understands.
inline constexpr UINT kMsgAdd = WM_USER + 1;        // returns wParam * 3 + lParam
inline constexpr UINT kMsgCallBack = WM_USER + 2;   // sends kMsgNote(i, i * 10), i = 1..lParam, to (HWND)wParam;
                                                    // returns 1000 + the sum of their results
inline constexpr UINT kMsgExitNow = WM_USER + 3;    // the process exits inside the handler
inline constexpr UINT kMsgCount = WM_USER + 4;      // (posted) counts; wParam is remembered in order
inline constexpr UINT kMsgReport = WM_USER + 5;     // (posted) sends kMsgNote(count, last wParam) to (HWND)wParam
inline constexpr UINT kMsgFindPeer = WM_USER + 6;   // finds the window captioned argv[2], sends it kMsgNote(42, 0);
                                                    // returns 1 when found
inline constexpr UINT kMsgDestroySelf = WM_USER + 7;  // destroys the helper's window (the process stays)
inline constexpr UINT kMsgQuit = WM_USER + 8;         // ends the helper's message loop
inline constexpr UINT kMsgRelay = WM_USER + 9;        // posts kMsgPokeBack(wParam, own hwnd) to the window
                                                      // captioned argv[2], waits 200 ms without serving
                                                      // anything, returns 5
inline constexpr UINT kMsgPokeBack = WM_USER + 10;    // (posted) sends kMsgNoteAndCall(7, lParam) to (HWND)wParam
inline constexpr UINT kMsgPostThenExit = WM_USER + 11;  // posts kMsgNote(99, 0) to (HWND)wParam, then exits
inline constexpr UINT kMsgNote = WM_USER + 20;        // what the helper sends back to the test's window
inline constexpr UINT kMsgNoteAndCall = WM_USER + 21;  // the test's window sends kMsgAdd(1, 1) to (HWND)lParam

// dwData values of WM_COPYDATA.
inline constexpr ULONG_PTR kDataChecksum = 0x51;  // answer with Checksum()
inline constexpr ULONG_PTR kDataEcho = 0xEC40;    // send the bytes back to (HWND)wParam with dwData kDataEchoed,
                                                  // answer with that send's result
inline constexpr ULONG_PTR kDataEchoed = 0xEC41;
inline constexpr ULONG_PTR kDataLength = 0x4C;  // answer with cbData plus the block's leading 32-bit size
                                                // (the cost of the transport alone)

inline std::uint64_t Checksum(const void* data, std::size_t n, ULONG_PTR dwData) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h ^ (std::uint64_t{dwData} * 0x9E3779B97F4A7C15ull) ^ n;
}

// A record-like block: its own size in the first 4 bytes, then a pattern seeded by `seed`.
inline std::vector<unsigned char> Pattern(std::size_t n, unsigned seed) {
  std::vector<unsigned char> v(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v[i] = static_cast<unsigned char>(x);
  }
  const auto size = static_cast<std::uint32_t>(n);
  if (n) std::memcpy(v.data(), &size, std::min<std::size_t>(4, n));  // data() may be null when n is 0
  return v;
}

inline std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Points XDG_RUNTIME_DIR at a message folder of this test process's own, removed when it exits:
// other test processes sweep the shared one, which would race with tests that write window
// lists by hand or count connections. Call before the first window.
inline void UsePrivateMessageFolder() {
  static const std::string dir = [] {
    std::string d = "/tmp/qg-message-test-" + std::to_string(::getpid());
    ::mkdir(d.c_str(), 0700);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all("/tmp/qg-message-test-" + std::to_string(::getpid()), ec);
    });
    return d;
  }();
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

// A running window_helper: owns a window with the given caption until stopped.
class HelperProcess {
 public:
  struct Options {
    std::string caption;
    std::string peerCaption;
    int runAsUid = -1;  // drop to this uid/gid before exec (needs root)
  };

  HelperProcess() = default;
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  ~HelperProcess() { Stop(); }

  // Starts the helper and waits (up to 10 s) for its "ready" line. False with `error` set on failure.
  bool Start(const Options& o, std::string* error) {
    char stderrName[] = "/tmp/qg-window-helper-XXXXXX";
    const int errFd = ::mkstemp(stderrName);
    if (errFd < 0) return Fail(error, "mkstemp");
    stderrPath_ = stderrName;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return Fail(error, "pipe");
    pid_ = ::fork();
    if (pid_ < 0) return Fail(error, "fork");
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(errFd, 2);
      if (o.runAsUid >= 0) {
        ::unsetenv("XDG_RUNTIME_DIR");
        const auto id = static_cast<uid_t>(o.runAsUid);
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(126);
      }
      const char* argv[] = {QG_WINDOW_HELPER, o.caption.c_str(), o.peerCaption.c_str(), nullptr};
      ::execv(QG_WINDOW_HELPER, const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(errFd);
    ::close(out[1]);
    std::string line;
    char ch;
    while (line.find('\n') == std::string::npos) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) break;
      if (::read(out[0], &ch, 1) != 1) break;
      line += ch;
    }
    ::close(out[0]);
    unsigned long long h = 0;
    char sock[256] = {};
    if (std::sscanf(line.c_str(), "ready %llx %255s", &h, sock) < 1) {
      Kill();
      return Fail(error, "no ready line from the helper: '" + line + "', stderr: " + Stderr());
    }
    hwnd_ = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
    socketPath_ = sock;
    return true;
  }

  // Asks the helper to end its message loop (so that it removes its files) and reaps it; kills
  // it when it does not end within two seconds.
  void Stop() {
    if (pid_ > 0 && IsWindow(hwnd_) && PostMessageW(hwnd_, kMsgQuit, 0, 0)) {
      for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        ::usleep(10000);
      }
    }
    Kill();
  }

  // Kills the helper (SIGKILL: no clean-up of its own) and reaps it.
  void Kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (!stderrPath_.empty()) ::unlink(stderrPath_.c_str());
    stderrPath_.clear();
  }

  // Waits for the helper to end; its exit status, or -1.
  int Wait() {
    int status = 0;
    if (pid_ <= 0) return -1;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Stderr() const {
    std::ifstream f(stderrPath_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  pid_t pid() const { return pid_; }
  HWND hwnd() const { return hwnd_; }
  const std::string& socketPath() const { return socketPath_; }

 private:
  static bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }

  pid_t pid_ = -1;
  HWND hwnd_ = nullptr;
  std::string socketPath_;
  std::string stderrPath_;
};

}  // namespace qg::wintest
