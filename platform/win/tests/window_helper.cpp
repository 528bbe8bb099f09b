// A process that owns one window for the cross-process window tests and the benchmark.
//
//   window_helper <caption> [<peer caption>]
//
// Creates a window of class "QgHelperWindow" with the caption, prints
// "ready <hwnd in hex> <socket path>" on standard output and runs its message loop until
// kMsgQuit. Its messages are listed in window_test_support.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/win/message_port.h"
#include "platform/win/tests/window_test_support.h"
#include "platform/win/window.h"

using namespace qg::wintest;

namespace {

std::u16string g_peerCaption;
int g_count = 0;
WPARAM g_lastCounted = 0;

LRESULT CALLBACK_HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
    case WM_NCCREATE: {
      // As a window that keeps its creation parameter does: the CREATESTRUCTW is believed.
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return 0;
    }
    case kMsgAdd:
      return static_cast<LRESULT>(wParam * 3 + static_cast<WPARAM>(lParam));
    case kMsgCallBack: {
      LRESULT sum = 0;
      for (LPARAM i = 1; i <= lParam; ++i) sum += SendMessageW(reinterpret_cast<HWND>(wParam), kMsgNote, i, i * 10);
      return 1000 + sum;
    }
    case kMsgExitNow:
      std::_Exit(7);
    case kMsgPostThenExit:
      PostMessageW(reinterpret_cast<HWND>(wParam), kMsgNote, 99, 0);
      std::_Exit(8);
    case kMsgCount:
      ++g_count;
      g_lastCounted = wParam;
      return 0;
    case kMsgReport:
      SendMessageW(reinterpret_cast<HWND>(wParam), kMsgNote, static_cast<WPARAM>(g_count),
                   static_cast<LPARAM>(g_lastCounted));
      return 0;
    case kMsgFindPeer: {
      HWND peer = FindWindowW(nullptr, g_peerCaption.c_str());
      if (!peer) return 0;
      SendMessageW(peer, kMsgNote, 42, 0);
      return 1;
    }
    case kMsgRelay: {
      HWND peer = FindWindowW(nullptr, g_peerCaption.c_str());
      if (!peer || !PostMessageW(peer, kMsgPokeBack, wParam, reinterpret_cast<LPARAM>(hwnd))) return 0;
      ::usleep(200 * 1000);
      return 5;
    }
    case kMsgPokeBack:
      SendMessageW(reinterpret_cast<HWND>(wParam), kMsgNoteAndCall, 7, lParam);
      return 0;
    case kMsgDestroySelf:
      DestroyWindow(hwnd);
      return 1;
    case kMsgQuit:
      PostQuitMessage(0);
      return 1;
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (cds->dwData == kDataEcho) {
        COPYDATASTRUCT back{kDataEchoed, cds->cbData, cds->lpData};
        return SendMessageW(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                            reinterpret_cast<LPARAM>(&back));
      }
      if (cds->dwData == kDataLength) {
        std::uint32_t size = 0;
        if (cds->cbData >= 4) std::memcpy(&size, cds->lpData, 4);
        return static_cast<LRESULT>(cds->cbData) + size;
      }
      return static_cast<LRESULT>(Checksum(cds->lpData, cds->cbData, cds->dwData));
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_helper <caption> [<peer caption>]\n");
    return 2;
  }
  if (argc > 2) g_peerCaption = U16(argv[2]);
  WNDCLASSW wc{};
  wc.lpfnWndProc = CALLBACK_HelperProc;
  wc.lpszClassName = u"QgHelperWindow";
  if (!RegisterClassW(&wc)) return 3;
  const std::u16string caption = U16(argv[1]);
  HWND hwnd = CreateWindowExW(0, u"QgHelperWindow", caption.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              nullptr, nullptr);
  if (!hwnd) return 4;
  std::printf("ready %llx %s\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)),
              qg::msg::MessageSocketPath().c_str());
  std::fflush(stdout);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}
