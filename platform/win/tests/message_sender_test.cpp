// MessageSenderProcess and PeerConnected between this test and a forked second process: the
// receiver learns who sent a message from the connection, not from the message, and sees the
// sender's connection go when the sender ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/message_port.h"
#include "platform/win/window.h"

namespace {

constexpr UINT kMsgHello = WM_USER + 1;

std::vector<std::uint32_t> g_senders;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgHello) {
    g_senders.push_back(qg::msg::MessageSenderProcess());
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Pumps until ready() or 20 s; a readiness wait, not a measurement.
template <typename F>
bool PumpUntil(F ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready() && std::chrono::steady_clock::now() < until) PumpMessages(5);
  return ready();
}

class MessageSenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A message folder of this test's own: no other test process sweeps it meanwhile.
    dir_ = (std::filesystem::temp_directory_path() / "qg-sender-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"QgSenderTestWindow";
    RegisterClassW(&wc);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void SetUp() override {
    g_senders.clear();
    ::alarm(60);
    window_ = CreateWindowExW(0, u"QgSenderTestWindow", u"qg-sender-test", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    ::alarm(0);
  }
  HWND window_ = nullptr;
  static inline std::string dir_;
};

TEST_F(MessageSenderTest, TheReceiverKnowsTheSendingProcessAndWhenItsConnectionGoes) {
  SendMessageW(window_, kMsgHello, 0, 0);
  EXPECT_EQ(g_senders, std::vector<std::uint32_t>{std::uint32_t(::getpid())}) << "a send within the process";

  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  const HWND to = window_;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(release[1]);
    // The child claims no pid of its own in the message: only its connection names it.
    const LRESULT r = SendMessageW(to, kMsgHello, 0, 0);
    char byte;
    while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(r == 1 ? 0 : 1);
  }
  ::close(release[0]);
  ASSERT_TRUE(PumpUntil([] { return g_senders.size() == 2; }));
  EXPECT_EQ(g_senders[1], std::uint32_t(child));
  EXPECT_TRUE(qg::msg::PeerConnected(std::uint32_t(child))) << "it waits, its connection open";
  EXPECT_TRUE(qg::msg::PeerConnected(std::uint32_t(::getpid())));
  EXPECT_FALSE(qg::msg::PeerConnected(std::uint32_t(child) + 1000000)) << "a process that never connected";

  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(PumpUntil([&] { return !qg::msg::PeerConnected(std::uint32_t(child)); }))
      << "the ended process's connection is seen to close";

  SendMessageW(window_, kMsgHello, 0, 0);
  EXPECT_EQ(g_senders.back(), std::uint32_t(::getpid())) << "outside a cross-process send it is this process again";
}

}  // namespace
