// Costs of SendMessageW: to a window of the calling thread, and to window_helper's window in
// another process (a small message, and a 13064-byte cell record as WM_COPYDATA).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/tests/window_test_support.h"
#include "platform/win/window.h"

namespace {

using namespace qg::wintest;

LRESULT CountingProc(HWND, UINT, WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; }

HWND LocalWindow() {
  static HWND h = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = u"QgBenchmarkWindow";
    RegisterClassW(&wc);
    const std::string caption = "qg-window-benchmark-" + std::to_string(::getpid());
    return CreateWindowExW(0, u"QgBenchmarkWindow", U16(caption).c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, nullptr);
  }();
  return h;
}

HelperProcess& Helper() {
  static std::unique_ptr<HelperProcess> helper = [] {
    LocalWindow();  // so that this process has its port before the helper answers
    auto p = std::make_unique<HelperProcess>();
    std::string error;
    if (!p->Start({"qg-window-benchmark-helper-" + std::to_string(::getpid()), "", -1}, &error)) {
      std::fprintf(stderr, "cannot start window_helper: %s\n", error.c_str());
      std::exit(1);
    }
    return p;
  }();
  return *helper;
}

void BM_SendMessageSameThread(benchmark::State& state) {
  HWND h = LocalWindow();
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(h, WM_USER + 1, ++i, 1));
}
BENCHMARK(BM_SendMessageSameThread);

void BM_SendMessageCrossProcess(benchmark::State& state) {
  HWND h = Helper().hwnd();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(h, kMsgAdd, 1, 2));
}
BENCHMARK(BM_SendMessageCrossProcess)->UseRealTime();

void BM_CopyDataCellRecordCrossProcess(benchmark::State& state) {
  HWND h = Helper().hwnd();
  const std::vector<unsigned char> record = Pattern(13064, 1);
  COPYDATASTRUCT cds{kDataLength, static_cast<DWORD>(record.size()), const_cast<unsigned char*>(record.data())};
  const auto expected = static_cast<LRESULT>(2 * record.size());  // cbData + the leading size field
  for (auto _ : state) {
    if (SendMessageW(h, WM_COPYDATA, reinterpret_cast<WPARAM>(LocalWindow()), reinterpret_cast<LPARAM>(&cds)) !=
        expected) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
}
BENCHMARK(BM_CopyDataCellRecordCrossProcess)->UseRealTime();

// The floor under the two above: a request of range(0) bytes (48: a header alone; 13112: a
// header and a cell record) and a 48-byte answer over a Unix socket pair between two processes,
// each side waiting in poll() as the message port does.
void BM_UnixSocketRoundTripBaseline(benchmark::State& state) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(sv[0]);
    std::vector<char> in(static_cast<std::size_t>(state.range(0)));
    for (;;) {
      std::size_t got = 0;
      while (got < in.size()) {
        pollfd p{sv[1], POLLIN, 0};
        ::poll(&p, 1, -1);
        const ssize_t n = ::recv(sv[1], in.data() + got, in.size() - got, MSG_DONTWAIT);
        if (n == 0) ::_exit(0);
        if (n > 0) got += static_cast<std::size_t>(n);
      }
      ::send(sv[1], in.data(), 48, MSG_NOSIGNAL);
    }
  }
  std::vector<char> out(static_cast<std::size_t>(state.range(0)));
  char answer[48];
  for (auto _ : state) {
    ::send(sv[0], out.data(), out.size(), MSG_NOSIGNAL);
    pollfd p{sv[0], POLLIN, 0};
    ::poll(&p, 1, -1);
    benchmark::DoNotOptimize(::recv(sv[0], answer, sizeof answer, MSG_WAITALL));
  }
  ::close(sv[0]);
  ::close(sv[1]);
  ::waitpid(child, nullptr, 0);
}
BENCHMARK(BM_UnixSocketRoundTripBaseline)->Arg(48)->Arg(13112)->UseRealTime();

}  // namespace
