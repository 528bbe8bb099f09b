// Costs of SendMessageW: to a window of the calling thread, and to window_helper's window in
// another process (a small message, and a 13064-byte cell record as WM_COPYDATA).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
  COPYDATASTRUCT cds{kDataChecksum, static_cast<DWORD>(record.size()), const_cast<unsigned char*>(record.data())};
  const auto expected = static_cast<LRESULT>(Checksum(record.data(), record.size(), kDataChecksum));
  for (auto _ : state) {
    if (SendMessageW(h, WM_COPYDATA, reinterpret_cast<WPARAM>(LocalWindow()), reinterpret_cast<LPARAM>(&cds)) !=
        expected) {
      state.SkipWithError("wrong checksum");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
}
BENCHMARK(BM_CopyDataCellRecordCrossProcess)->UseRealTime();

}  // namespace
