// A companion for tests, in a process of its own: owns the companion window, records every
// message it receives into a capture file, and exits after IMPORT_DONE (or after 20 s).
//
//   test_companion CAPTURE [request N]
//
// With "request N" it finds the add-in's hidden window and sends it WM_IMPORT_REQUEST with
// lParam N, then appends a pseudo message (id 0xFFFF, wParam = the request's result) and exits.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "companion/capture.h"
#include "link/messages.h"
#include "platform/win/window.h"

namespace {

qg::companion::CaptureWriter g_capture;
bool g_done = false;

LRESULT CompanionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  qg::companion::LinkMessage m;
  m.id = msg;
  m.wParam = static_cast<std::int64_t>(wParam);
  m.lParam = static_cast<std::int64_t>(lParam);
  switch (msg) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      m.lParam = static_cast<std::int64_t>(data->dwData);
      const auto* bytes = static_cast<const std::uint8_t*>(data->lpData);
      m.bytes.assign(bytes, bytes + data->cbData);
      g_capture.Write(m);
      return TRUE;
    }
    case WM_TABLE_SIZE:
    case WM_COMPANION_SIGNAL:
      g_capture.Write(m);
      if (msg == WM_COMPANION_SIGNAL && lParam == IMPORT_DONE) g_done = true;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string error;
  if (!g_capture.Open(argv[1], &error)) {
    std::fprintf(stderr, "test_companion: %s\n", error.c_str());
    return 3;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = CompanionProc;
  wc.lpszClassName = u"QuillgridTestCompanion";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, kCompanionWindowCaption, 0, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
  if (!window) return 4;
  // Tell the test the window exists.
  std::printf("ready\n");
  std::fflush(stdout);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  if (argc >= 4 && std::strcmp(argv[2], "request") == 0) {
    HWND addin = nullptr;
    while (!addin && std::chrono::steady_clock::now() < deadline) {
      addin = FindWindowW(nullptr, kAddinWindowCaption);
      if (!addin) PumpMessages(20);
    }
    if (!addin) return 5;
    LRESULT result = SendMessageW(addin, WM_IMPORT_REQUEST, 0, std::atoi(argv[3]));
    qg::companion::LinkMessage m;
    m.id = 0xFFFF;
    m.wParam = result;
    g_capture.Write(m);
  } else {
    while (!g_done && std::chrono::steady_clock::now() < deadline) PumpMessages(20);
  }
  DestroyWindow(window);
  return g_capture.Close(&error) ? 0 : 6;
}
