// Window messages between two real processes: this test and window_helper.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/message_frame.h"
#include "platform/win/message_port.h"
#include "platform/win/tests/raw_connection.h"
#include "platform/win/tests/window_test_support.h"
#include "platform/win/window.h"

namespace {

using namespace qg::wintest;
using qg::msg::FrameHeader;
using qg::msg::FrameKind;

struct Note {
  WPARAM wParam;
  LPARAM lParam;
  bool duringSend;
  bool operator==(const Note&) const = default;
};

void PrintTo(const Note& n, std::ostream* os) {
  *os << "{" << n.wParam << ", " << n.lParam << (n.duringSend ? ", during the send}" : ", after the send}");
}

std::vector<Note> g_notes;
bool g_inSend = false;
std::vector<unsigned char> g_echoed;
ULONG_PTR g_echoedData = 0;

// The test's own window: records what the helper sends back.
LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgNote) {
    g_notes.push_back({wParam, lParam, g_inSend});
    return static_cast<LRESULT>(wParam * 100);
  }
  if (msg == kMsgNoteAndCall) {
    const LRESULT r = SendMessageW(reinterpret_cast<HWND>(lParam), kMsgAdd, 1, 1);
    g_notes.push_back({wParam, r, g_inSend});
    return r;
  }
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const auto* p = static_cast<const unsigned char*>(cds->lpData);
    g_echoed.assign(p, p + cds->cbData);
    g_echoedData = cds->dwData;
    return static_cast<LRESULT>(Checksum(cds->lpData, cds->cbData, cds->dwData));
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::string Unique(const std::string& what) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return "qg-message-test-" + std::to_string(::getpid()) + "-" + info->name() + "-" + what;
}

class MessageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UsePrivateMessageFolder();
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = u"QgMessageTestWindow";
    RegisterClassW(&wc);
  }

  void SetUp() override {
    g_notes.clear();
    g_echoed.clear();
    g_inSend = false;
    ::alarm(30);  // a send that never returns ends the test instead of hanging the suite
    ASSERT_FALSE(qg::msg::MessageDirectory().empty());
    self_ = CreateWindowExW(0, u"QgMessageTestWindow", U16(Unique("self")).c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(self_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(self_)) DestroyWindow(self_);
    ::alarm(0);
  }

  void StartHelper(HelperProcess& helper, const std::string& caption, int runAsUid = -1) {
    std::string error;
    ASSERT_TRUE(helper.Start({caption, Unique("self"), runAsUid}, &error)) << error;
  }

  // Sends with g_inSend set, so that the test's procedure can tell nested messages.
  LRESULT SendMarked(HWND to, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_inSend = true;
    const LRESULT r = SendMessageW(to, msg, wParam, lParam);
    g_inSend = false;
    return r;
  }

  HWND self_ = nullptr;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(MessageTest, FindsTheOtherProcessesWindowByItsExactCaption) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  struct Case {
    const char16_t* className;
    std::string caption;
    bool found;
  };
  const Case cases[] = {
      {nullptr, Unique("helper"), true},
      {u"QgHelperWindow", Unique("helper"), true},
      {u"qghelperwindow", Unique("helper"), true},
      {u"QgMessageTestWindow", Unique("helper"), false},
      {nullptr, Unique("helpe"), false},
      {nullptr, Unique("helper") + " ", false},
      {nullptr, Unique("HELPER"), false},
  };
  for (const Case& c : cases) {
    const HWND found = FindWindowW(c.className, U16(c.caption).c_str());
    EXPECT_EQ(found, c.found ? helper.hwnd() : nullptr) << c.caption;
  }
  EXPECT_TRUE(IsWindow(helper.hwnd()));
  WCHAR text[256];
  EXPECT_EQ(GetWindowTextW(helper.hwnd(), text, 256), static_cast<int>(Unique("helper").size()));
  EXPECT_EQ(std::u16string(text), U16(Unique("helper")));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(helper.hwnd(), &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(helper.pid()));
}

TEST_F(MessageTest, SendsCarryBothParametersAsSixtyFourBitValuesAndReturnTheResult) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  HWND to = FindWindowW(nullptr, U16(Unique("helper")).c_str());
  ASSERT_EQ(to, helper.hwnd());
  struct Case {
    WPARAM wParam;
    LPARAM lParam;
  };
  const Case cases[] = {{0, 0}, {1, 2}, {0x1'0000'0001ull, -5}, {~WPARAM{0} / 3, INT64_MIN / 2}, {7, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(to, kMsgAdd, c.wParam, c.lParam), static_cast<LRESULT>(c.wParam * 3 + c.lParam))
        << c.wParam << " " << c.lParam;
  }
}

TEST_F(MessageTest, CopyDataBlocksArriveByteForByte) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  struct Case {
    std::size_t size;
    unsigned seed;
  };
  const Case cases[] = {{13064, 1}, {13064, 2}, {5072, 3}, {0, 4}, {1, 5}, {qg::msg::kMaxPayloadBytes, 6}};
  for (const Case& c : cases) {
    const std::vector<unsigned char> data = Pattern(c.size, c.seed);
    COPYDATASTRUCT cds{kDataChecksum, static_cast<DWORD>(data.size()),
                       data.empty() ? nullptr : const_cast<unsigned char*>(data.data())};
    EXPECT_EQ(static_cast<std::uint64_t>(SendMessageW(helper.hwnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(self_),
                                                      reinterpret_cast<LPARAM>(&cds))),
              Checksum(data.data(), data.size(), kDataChecksum))
        << c.size;
  }
  // Past the limit nothing is sent.
  std::vector<unsigned char> big(qg::msg::kMaxPayloadBytes + 1);
  COPYDATASTRUCT cds{kDataChecksum, static_cast<DWORD>(big.size()), big.data()};
  SetLastError(0);
  EXPECT_EQ(SendMessageW(helper.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MessageTest, TheReceiverSendsTheBytesBackWhileTheSendWaits) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  const std::vector<unsigned char> data = Pattern(13064, 99);
  COPYDATASTRUCT cds{kDataEcho, static_cast<DWORD>(data.size()), const_cast<unsigned char*>(data.data())};
  const LRESULT r =
      SendMessageW(helper.hwnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(self_), reinterpret_cast<LPARAM>(&cds));
  EXPECT_EQ(g_echoed, data);
  EXPECT_EQ(g_echoedData, kDataEchoed);
  EXPECT_EQ(static_cast<std::uint64_t>(r), Checksum(data.data(), data.size(), kDataEchoed));
}

TEST_F(MessageTest, MessagesSentBackDuringASendAreHandledInOrderBeforeItReturns) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  const LRESULT r = SendMarked(helper.hwnd(), kMsgCallBack, reinterpret_cast<WPARAM>(self_), 3);
  const std::vector<Note> expected = {{1, 10, true}, {2, 20, true}, {3, 30, true}};
  EXPECT_EQ(g_notes, expected);
  EXPECT_EQ(r, 1000 + 100 + 200 + 300);  // the helper saw our results, we see its own
  // And again, to check the connection is still in step after nesting.
  g_notes.clear();
  EXPECT_EQ(SendMarked(helper.hwnd(), kMsgCallBack, reinterpret_cast<WPARAM>(self_), 1), 1100);
  EXPECT_EQ(g_notes, (std::vector<Note>{{1, 10, true}}));
  EXPECT_EQ(SendMessageW(helper.hwnd(), kMsgAdd, 2, 1), 7);
}

// Two sends wait on one connection and the outer one's answer arrives first: the test sends
// kMsgRelay to B; B has C send to the test; inside that, the test sends to B again, which answers
// the first send (after its pause) before the second.
TEST_F(MessageTest, AnAnswerThatOvertakesANestedSendReachesItsOwnSender) {
  HelperProcess c;
  StartHelper(c, Unique("c"));
  HelperProcess b;
  std::string error;
  ASSERT_TRUE(b.Start({Unique("b"), Unique("c"), -1}, &error)) << error;
  EXPECT_EQ(SendMarked(b.hwnd(), kMsgRelay, reinterpret_cast<WPARAM>(self_), 0), 5);
  for (int i = 0; i < 500 && g_notes.empty(); ++i) PumpMessages(10);  // in case C was late
  EXPECT_EQ(g_notes, (std::vector<Note>{{7, 4, true}}));
  EXPECT_EQ(SendMessageW(b.hwnd(), kMsgAdd, 2, 2), 8);
}

TEST_F(MessageTest, TheOtherProcessFindsOurWindowAndSendsToIt) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  EXPECT_EQ(SendMarked(helper.hwnd(), kMsgFindPeer, 0, 0), 1);
  EXPECT_EQ(g_notes, (std::vector<Note>{{42, 0, true}}));
}

TEST_F(MessageTest, PostedMessagesArriveInOrder) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  for (WPARAM i = 1; i <= 5; ++i) ASSERT_TRUE(PostMessageW(helper.hwnd(), kMsgCount, i, 0));
  ASSERT_TRUE(PostMessageW(helper.hwnd(), kMsgReport, reinterpret_cast<WPARAM>(self_), 0));
  EXPECT_FALSE(PostMessageW(helper.hwnd(), WM_COPYDATA, 0, 0));
  for (int i = 0; i < 500 && g_notes.empty(); ++i) PumpMessages(10);
  EXPECT_EQ(g_notes, (std::vector<Note>{{5, 5, false}}));
}

TEST_F(MessageTest, ASendToAWindowOfAnEndedProcessReturnsZero) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  const HWND to = helper.hwnd();
  ASSERT_EQ(SendMessageW(to, kMsgAdd, 1, 1), 4);  // the connection is now open and kept
  helper.Kill();
  SetLastError(0);
  EXPECT_EQ(SendMessageW(to, kMsgAdd, 1, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(SendMessageW(to, kMsgAdd, 1, 1), 0);  // and again, with no connection left
  EXPECT_FALSE(PostMessageW(to, kMsgCount, 0, 0));
  EXPECT_FALSE(IsWindow(to));
  EXPECT_EQ(FindWindowW(nullptr, U16(Unique("helper")).c_str()), nullptr);
  struct stat st{};
  EXPECT_NE(::stat(helper.socketPath().c_str(), &st), 0) << "the dead process's socket is removed";
}

TEST_F(MessageTest, ASendReturnsZeroWhenTheReceiverEndsWhileHandlingIt) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  EXPECT_EQ(SendMessageW(helper.hwnd(), kMsgExitNow, 0, 0), 0);
  EXPECT_EQ(helper.Wait(), 7);
}

TEST_F(MessageTest, AMessagePostedJustBeforeTheSenderExitsIsDelivered) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  EXPECT_EQ(SendMessageW(helper.hwnd(), kMsgPostThenExit, reinterpret_cast<WPARAM>(self_), 0), 0);
  EXPECT_EQ(helper.Wait(), 8);
  for (int i = 0; i < 500 && g_notes.empty(); ++i) PumpMessages(10);
  EXPECT_EQ(g_notes, (std::vector<Note>{{99, 0, false}}));
}

TEST_F(MessageTest, ASendToADestroyedWindowOfALiveProcessReturnsZero) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  EXPECT_EQ(SendMessageW(helper.hwnd(), kMsgDestroySelf, 0, 0), 1);
  EXPECT_EQ(SendMessageW(helper.hwnd(), kMsgAdd, 1, 1), 0);
  EXPECT_FALSE(IsWindow(helper.hwnd()));
  EXPECT_EQ(FindWindowW(nullptr, U16(Unique("helper")).c_str()), nullptr);
}

// A window list written by hand for a process id that cannot exist (above pid_max), laid out as
// the message port writes them: magic, version, count, then per window its handle, thread,
// style, class and caption lengths in UTF-16 units, class, caption.
std::string GhostRegistration(std::uint64_t hwnd, const std::u16string& caption) {
  std::string out;
  auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  const std::u16string cls = u"GhostClass";
  u32(0x5257'4751);
  u32(1);
  u32(1);
  out.append(reinterpret_cast<const char*>(&hwnd), 8);
  u32(1234);
  u32(WS_POPUP);
  u32(static_cast<std::uint32_t>(cls.size()));
  u32(static_cast<std::uint32_t>(caption.size()));
  out.append(reinterpret_cast<const char*>(cls.data()), cls.size() * 2);
  out.append(reinterpret_cast<const char*>(caption.data()), caption.size() * 2);
  return out;
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

TEST_F(MessageTest, WindowListsAreBelievedOnlyWhenWholeAndWhileTheirProcessLives) {
  std::ifstream maxFile("/proc/sys/kernel/pid_max");
  std::uint64_t pidMax = 0;
  maxFile >> pidMax;
  ASSERT_GT(pidMax, 0u);
  const auto pid = static_cast<std::uint32_t>(pidMax + 1 + static_cast<std::uint64_t>(::getpid()) % 100000);
  const std::string dir = qg::msg::MessageDirectory();
  const std::string base = dir + "/" + std::to_string(pid);
  const std::u16string caption = U16(Unique("ghost"));
  const auto ghost = reinterpret_cast<HWND>(static_cast<std::uintptr_t>((std::uint64_t{pid} << 32) | 0x10001));
  const std::string whole = GhostRegistration(reinterpret_cast<std::uintptr_t>(ghost), caption);

  // While someone holds the process's lock, the list is believed.
  const int lock = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  WriteFile(base + ".win", whole);
  EXPECT_EQ(FindWindowW(nullptr, caption.c_str()), ghost);
  EXPECT_EQ(FindWindowW(u"ghostclass", caption.c_str()), ghost);
  EXPECT_TRUE(IsWindow(ghost));
  WCHAR text[256];
  EXPECT_EQ(GetWindowTextW(ghost, text, 256), static_cast<int>(caption.size()));

  // Every truncation of it, and a count larger than what follows, is ignored.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    WriteFile(base + ".win", whole.substr(0, n));
    EXPECT_EQ(FindWindowW(nullptr, caption.c_str()), nullptr) << n << " bytes";
  }
  std::string tooMany = whole;
  tooMany[8] = 2;
  WriteFile(base + ".win", tooMany);
  EXPECT_EQ(FindWindowW(nullptr, caption.c_str()), nullptr);
  // So is a list naming a window of another process.
  WriteFile(base + ".win", GhostRegistration(reinterpret_cast<std::uintptr_t>(self_), caption));
  EXPECT_EQ(FindWindowW(nullptr, caption.c_str()), nullptr);

  // Once the lock is free its process is taken for gone, and its files are removed.
  WriteFile(base + ".win", whole);
  ::close(lock);
  EXPECT_EQ(FindWindowW(nullptr, caption.c_str()), nullptr);
  EXPECT_FALSE(IsWindow(ghost));
  struct stat st{};
  EXPECT_NE(::stat((base + ".win").c_str(), &st), 0);
  EXPECT_NE(::stat((base + ".lock").c_str(), &st), 0);
}

TEST_F(MessageTest, MalformedFramesAreDroppedAndTheReceiverKeepsServing) {
  HelperProcess helper;
  StartHelper(helper, Unique("helper"));
  ASSERT_FALSE(helper.socketPath().empty());
  {
    // A well-formed frame written by hand gets its answer: the bad ones below differ only in
    // what they get wrong.
    RawConnection raw(helper.socketPath());
    ASSERT_TRUE(raw.connected()) << std::strerror(raw.error());
    ASSERT_TRUE(raw.WriteHeader(SendFrame(helper.hwnd(), kMsgAdd, 2, 3)));
    FrameHeader reply;
    ASSERT_TRUE(raw.ReadReply(&reply));
    EXPECT_EQ(reply.kind, FrameKind::kReply);
    EXPECT_EQ(reply.sequence, 77u);
    EXPECT_EQ(reply.lParam, 9u);
  }
  struct Case {
    const char* name;
    std::function<void(FrameHeader&)> spoil;
  };
  const std::vector<Case> cases = {
      {"bad magic", [](FrameHeader& h) { h.magic ^= 1; }},
      {"oversized", [](FrameHeader& h) {
         h.message = WM_COPYDATA;
         h.payloadBytes = qg::msg::kMaxPayloadBytes + 1;
       }},
      {"payload on a plain message", [](FrameHeader& h) { h.payloadBytes = 16; }},
      {"a reply sent as a request", [](FrameHeader& h) { h.kind = FrameKind::kReply; }},
      {"unknown kind", [](FrameHeader& h) { h.kind = static_cast<FrameKind>(9); }},
      {"posted WM_COPYDATA", [](FrameHeader& h) {
         h.kind = FrameKind::kPost;
         h.message = WM_COPYDATA;
       }},
      {"no target", [](FrameHeader& h) { h.hwnd = 0; }},
      {"reserved bits", [](FrameHeader& h) { h.reserved = 1; }},
  };
  for (const Case& c : cases) {
    RawConnection raw(helper.socketPath());
    ASSERT_TRUE(raw.connected());
    FrameHeader h = SendFrame(helper.hwnd(), kMsgAdd, 1, 1);
    c.spoil(h);
    ASSERT_TRUE(raw.WriteHeader(h));
    FrameHeader reply;
    EXPECT_FALSE(raw.ReadReply(&reply)) << c.name << ": the connection must be closed without an answer";
  }
  // Garbage that is not even a header, then the end of the stream: nothing to answer.
  {
    RawConnection raw(helper.socketPath());
    ASSERT_TRUE(raw.Write("hello", 5));
  }
  EXPECT_EQ(SendMessageW(helper.hwnd(), kMsgAdd, 10, 1), 31) << "the receiver survived";
  EXPECT_EQ(Count(helper.Stderr(), "dropped a window-message frame"), cases.size()) << helper.Stderr();
}

// The other side of a connection must be this user. As root, start the helper as "nobody" and
// connect to it as root: the helper must close the connection unanswered. And a "nobody"
// process must not reach the windows of root's helper at all.
TEST_F(MessageTest, APeerRunningAsAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  constexpr int kNobody = 65534;
  HelperProcess foreign;
  StartHelper(foreign, Unique("foreign"), kNobody);
  ASSERT_FALSE(foreign.socketPath().empty()) << foreign.Stderr();
  {
    RawConnection raw(foreign.socketPath());
    ASSERT_TRUE(raw.connected()) << std::strerror(raw.error());
    // The helper may have closed the connection before this write: then it fails with EPIPE.
    raw.WriteHeader(SendFrame(foreign.hwnd(), kMsgAdd, 1, 1));
    FrameHeader reply;
    EXPECT_FALSE(raw.ReadReply(&reply));
  }
  const std::string refusal = "refused a window-message connection from process " + std::to_string(::getpid()) +
                              " of uid 0: not this user";
  EXPECT_NE(foreign.Stderr().find(refusal), std::string::npos) << foreign.Stderr();

  HelperProcess ours;
  StartHelper(ours, Unique("ours"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(10);
    RawConnection raw(ours.socketPath());
    if (raw.connected()) ::_exit(11);
    if (FindWindowW(nullptr, U16(Unique("ours")).c_str())) ::_exit(12);
    if (SendMessageW(ours.hwnd(), kMsgAdd, 1, 1) != 0) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(SendMessageW(ours.hwnd(), kMsgAdd, 1, 1), 4);
}

}  // namespace
