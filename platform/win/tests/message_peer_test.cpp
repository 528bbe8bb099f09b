// What another process may do to our windows: messages that carry text travel as data, those
// that carry a pointer are refused, a peer that never reads its replies is dropped without
// holding up anyone else, and connections are bounded. Every peer here is a real second process
// (window_helper) or a socket written by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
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

std::string Unique(const std::string& what) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return "qg-peer-test-" + std::to_string(::getpid()) + "-" + info->name() + "-" + what;
}

std::vector<unsigned char> Bytes(const std::u16string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  return std::vector<unsigned char>(p, p + text.size() * 2);
}

std::u16string Text(const std::vector<unsigned char>& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// Waits for a forked child for up to 10 s; its exit status, or -1 when it had to be killed.
int WaitChild(pid_t child) {
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return -1;
}

class MessagePeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UsePrivateMessageFolder(); }

  void SetUp() override {
    ::alarm(30);  // a send that never returns ends the test instead of hanging the suite
    std::string error;
    ASSERT_TRUE(helper_.Start({Unique("helper"), "", -1}, &error)) << error;
  }
  void TearDown() override {
    helper_.Stop();
    ::alarm(0);
  }

  HWND Found(const std::u16string& caption) { return FindWindowW(nullptr, caption.c_str()); }

  HelperProcess helper_;
};

TEST_F(MessagePeerTest, SetTextCarriesTheTextToTheOtherProcess) {
  const std::u16string cases[] = {u"renamed", u"", u"\u65e5\u672c\u8a9e \U0001F600", std::u16string(100000, u'x')};
  for (const std::u16string& text : cases) {
    ASSERT_EQ(SendMessageW(helper_.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())), TRUE) << text.size();
    WCHAR back[8];
    EXPECT_EQ(GetWindowTextW(helper_.hwnd(), back, 8), static_cast<int>(std::min<std::size_t>(text.size(), 7)));
    if (!text.empty()) {
      EXPECT_EQ(Found(text), helper_.hwnd()) << text.size();
    }
  }
  ASSERT_TRUE(SetWindowTextW(helper_.hwnd(), u"set from afar"));
  EXPECT_EQ(Found(u"set from afar"), helper_.hwnd());
  ASSERT_EQ(SendMessageW(helper_.hwnd(), WM_SETTEXT, 0, 0), TRUE);  // no text: the caption empties
  WCHAR back[8] = u"junk";
  EXPECT_EQ(GetWindowTextW(helper_.hwnd(), back, 8), 0);
  // A text past the frame limit is not sent at all.
  const std::u16string huge(qg::msg::kMaxPayloadBytes / 2 + 1, u'h');
  SetLastError(0);
  EXPECT_EQ(SendMessageW(helper_.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(huge.c_str())), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MessagePeerTest, GetTextFillsTheCallersBufferWithinItsSize) {
  const std::u16string caption = u"caption of twenty-six char";
  ASSERT_TRUE(SetWindowTextW(helper_.hwnd(), caption.c_str()));
  struct Case {
    WPARAM size;     // the buffer size the sender gives, in units
    LRESULT copied;  // units copied, the terminator not counted
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {5, 4}, {26, 25}, {27, 26}, {28, 26}, {1000, 26}};
  for (const Case& c : cases) {
    std::vector<WCHAR> buffer(c.size + 8, u'#');
    const LRESULT n = SendMessageW(helper_.hwnd(), WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer.data()));
    EXPECT_EQ(n, c.copied) << c.size;
    EXPECT_EQ(std::u16string(buffer.data(), static_cast<std::size_t>(c.copied)), caption.substr(0, c.copied)) << c.size;
    if (c.size > 0) {
      EXPECT_EQ(buffer[c.copied], u'\0') << c.size;
    }
    for (std::size_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], u'#') << c.size << ": written past the buffer";
  }
}

TEST_F(MessagePeerTest, MessagesThatCarryAPointerAreRefusedBeforeTheyLeave) {
  CREATESTRUCTW cs{};
  struct Case {
    const char* name;
    UINT message;
    LPARAM lParam;
  };
  const Case sends[] = {{"WM_CREATE", WM_CREATE, reinterpret_cast<LPARAM>(&cs)},
                        {"WM_NCCREATE", WM_NCCREATE, reinterpret_cast<LPARAM>(&cs)},
                        {"WM_DESTROY", WM_DESTROY, 0},
                        {"WM_NCDESTROY", WM_NCDESTROY, 0}};
  for (const Case& c : sends) {
    SetLastError(0);
    EXPECT_EQ(SendMessageW(helper_.hwnd(), c.message, 0, c.lParam), 0) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.name;
  }
  WCHAR buffer[16];
  const Case posts[] = {{"WM_SETTEXT", WM_SETTEXT, reinterpret_cast<LPARAM>(u"posted")},
                        {"WM_GETTEXT", WM_GETTEXT, reinterpret_cast<LPARAM>(buffer)},
                        {"WM_COPYDATA", WM_COPYDATA, 0}};
  for (const Case& c : posts) {
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(helper_.hwnd(), c.message, 16, c.lParam)) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY)) << c.name;
  }
  EXPECT_TRUE(IsWindow(helper_.hwnd()));
  EXPECT_EQ(SendMessageW(helper_.hwnd(), kMsgAdd, 1, 1), 4);
}

// A peer that writes frames by hand with made-up pointers: the text messages get their text
// marshalled (nothing is read or written at those addresses), the rest are refused and their
// connection closed; the helper lives on and serves.
TEST_F(MessagePeerTest, HostileFramesAreMarshalledOrRefused) {
  const LPARAM kMadeUp = 0x10;  // an address no process maps
  const LPARAM kWild = static_cast<LPARAM>(0x7f12'3456'7000);
  ASSERT_TRUE(SetWindowTextW(helper_.hwnd(), u"twelve chars"));
  struct Answered {
    const char* name;
    FrameHeader frame;
    std::vector<unsigned char> payload;
    std::uint64_t result;
    std::u16string replyText;
  };
  auto frame = [&](UINT message, WPARAM w, LPARAM l) { return SendFrame(helper_.hwnd(), message, w, l); };
  const std::vector<Answered> answered = {
      {"WM_GETTEXT into a made-up buffer", frame(WM_GETTEXT, 64, kMadeUp), {}, 12, u"twelve chars"},
      {"WM_GETTEXT into a wild buffer of 2^62 units", frame(WM_GETTEXT, WPARAM{1} << 62, kWild), {}, 12, u"twelve chars"},
      {"WM_GETTEXT into 5 units", frame(WM_GETTEXT, 5, kMadeUp), {}, 4, u"twel"},
      {"WM_GETTEXT into none", frame(WM_GETTEXT, 0, kMadeUp), {}, 0, u""},
      {"WM_SETTEXT with its text", frame(WM_SETTEXT, 0, 1), Bytes(u"hostile"), TRUE, u""},
      {"WM_GETTEXT of the new text", frame(WM_GETTEXT, 100, kWild), {}, 7, u"hostile"},
      {"WM_GETTEXTLENGTH", frame(0x000E, 0, kMadeUp), {}, 0, u""},
  };
  for (const Answered& c : answered) {
    RawConnection raw(helper_.socketPath());
    ASSERT_TRUE(raw.connected()) << c.name;
    ASSERT_TRUE(raw.WriteFrame(c.frame, c.payload)) << c.name;
    FrameHeader reply;
    std::vector<unsigned char> text;
    ASSERT_TRUE(raw.ReadReply(&reply, &text)) << c.name << ": " << helper_.Stderr();
    EXPECT_EQ(reply.kind, FrameKind::kReply) << c.name;
    EXPECT_EQ(reply.lParam, c.result) << c.name;
    EXPECT_EQ(Text(text), c.replyText) << c.name;
  }
  EXPECT_EQ(Found(u"hostile"), helper_.hwnd());

  struct Refused {
    const char* name;
    FrameHeader frame;
    std::vector<unsigned char> payload;
  };
  auto post = [&](UINT message, WPARAM w, LPARAM l) {
    FrameHeader h = frame(message, w, l);
    h.kind = FrameKind::kPost;
    return h;
  };
  const std::vector<Refused> refused = {
      {"WM_SETTEXT pointing at the peer's memory", frame(WM_SETTEXT, 0, kMadeUp), {}},
      {"WM_SETTEXT with half a character", frame(WM_SETTEXT, 0, 1), {'a', 'b', 'c'}},
      {"WM_SETTEXT saying no text but carrying some", frame(WM_SETTEXT, 0, 0), Bytes(u"x")},
      {"WM_GETTEXT carrying bytes", frame(WM_GETTEXT, 8, 0), Bytes(u"x")},
      {"WM_CREATE", frame(WM_CREATE, 0, kMadeUp), {}},
      {"WM_NCCREATE", frame(WM_NCCREATE, 0, kWild), {}},
      {"WM_INITDIALOG", frame(WM_INITDIALOG, 0, kMadeUp), {}},
      {"WM_DESTROY", frame(WM_DESTROY, 0, 0), {}},
      {"WM_NCDESTROY", frame(WM_NCDESTROY, 0, 0), {}},
      {"WM_TIMER", frame(WM_TIMER, 1, kMadeUp), {}},
      {"posted WM_SETTEXT", post(WM_SETTEXT, 0, kMadeUp), {}},
      {"posted WM_GETTEXT", post(WM_GETTEXT, 64, kMadeUp), {}},
      {"posted WM_CREATE", post(WM_CREATE, 0, kMadeUp), {}},
      {"posted WM_TIMER", post(WM_TIMER, 1, kMadeUp), {}},
      {"posted WM_QUIT", post(WM_QUIT, 0, 0), {}},
  };
  for (const Refused& c : refused) {
    RawConnection raw(helper_.socketPath());
    ASSERT_TRUE(raw.connected()) << c.name;
    raw.WriteFrame(c.frame, c.payload);
    FrameHeader reply;
    EXPECT_FALSE(raw.ReadReply(&reply)) << c.name << ": the connection must be closed without an answer";
    // A post gets no answer either way: the helper must still be there, with its caption.
    EXPECT_EQ(SendMessageW(helper_.hwnd(), kMsgAdd, 1, 2), 5) << c.name << ": " << helper_.Stderr();
    EXPECT_EQ(Found(u"hostile"), helper_.hwnd()) << c.name;
  }
  const std::string log = helper_.Stderr();
  for (const char* name : {"WM_CREATE", "WM_NCCREATE", "WM_DESTROY", "WM_TIMER", "WM_QUIT", "WM_SETTEXT"})
    EXPECT_NE(log.find(std::string(name) + " "), std::string::npos) << name << " is named in: " << log;
}

// A peer that sends and never reads its replies fills its socket; the helper must go on serving
// everyone else at once, and drop that peer after the reply timeout.
TEST_F(MessagePeerTest, APeerThatNeverReadsItsRepliesIsDroppedWithoutHoldingUpOthers) {
  // One answer to WM_GETTEXT of this caption is larger than a socket holds.
  const std::u16string big(300000, u'q');
  ASSERT_TRUE(SetWindowTextW(helper_.hwnd(), big.c_str()));
  RawConnection silent(helper_.socketPath());
  ASSERT_TRUE(silent.connected());
  ASSERT_TRUE(silent.WriteHeader(SendFrame(helper_.hwnd(), WM_GETTEXT, big.size() + 1, 0)));
  ASSERT_TRUE(silent.WriteHeader(SendFrame(helper_.hwnd(), kMsgAdd, 1, 1)));  // waits behind that reply

  // Another process's sends are answered meanwhile.
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    for (WPARAM i = 0; i < 50; ++i) {
      if (SendMessageW(helper_.hwnd(), kMsgAdd, i, 1) != static_cast<LRESULT>(3 * i + 1)) ::_exit(1);
    }
    ::_exit(0);
  }
  EXPECT_EQ(WaitChild(other), 0) << "the other peer's sends did not complete: " << helper_.Stderr();
  EXPECT_FALSE(silent.ClosedByPeer(0)) << "the other peer was served only once the silent one was dropped";

  EXPECT_TRUE(silent.ClosedByPeer(qg::msg::kReplyTimeoutMs + 8000));
  EXPECT_NE(helper_.Stderr().find("did not read its replies"), std::string::npos) << helper_.Stderr();
  EXPECT_EQ(SendMessageW(helper_.hwnd(), kMsgAdd, 2, 1), 7);
}

// At most kMaxPeerConnections connections are served at once; those beyond are closed at once,
// and the slots of closed ones are free again.
TEST_F(MessagePeerTest, ConnectionsAreBoundedAndClosedOnesAreForgotten) {
  const int limit = static_cast<int>(qg::msg::kMaxPeerConnections);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<RawConnection>> peers;
    for (int i = 0; i < limit + 20; ++i) {
      peers.push_back(std::make_unique<RawConnection>(helper_.socketPath()));
      ASSERT_TRUE(peers.back()->connected()) << i;
      // The helper may have closed a connection past the bound before this write: then it fails.
      peers.back()->WriteHeader(SendFrame(helper_.hwnd(), kMsgAdd, static_cast<WPARAM>(i), 0));
    }
    int answered = 0;
    for (int i = 0; i < limit + 20; ++i) {
      FrameHeader reply;
      if (!peers[static_cast<std::size_t>(i)]->ReadReply(&reply)) continue;
      ++answered;
      EXPECT_EQ(reply.lParam, static_cast<std::uint64_t>(3 * i)) << i;
    }
    EXPECT_EQ(answered, limit) << "round " << round;
  }
  EXPECT_NE(helper_.Stderr().find("connections are open already"), std::string::npos) << helper_.Stderr();
  EXPECT_EQ(SendMessageW(helper_.hwnd(), kMsgAdd, 2, 2), 8);
}

}  // namespace
