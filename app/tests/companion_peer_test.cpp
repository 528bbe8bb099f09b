// quillgrid companion against peers that do not play by the rules: hostile frames written by
// hand, a peer that never reads its replies, thousands of connections, WM_CLOSE from another
// process, and a message folder another user made first. Each runs the real program.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/process.h"
#include "app/tests/test_output.h"
#include "companion/tests/isolation.h"
#include "companion/tests/send_import.h"
#include "platform/win/message_frame.h"
#include "platform/win/message_port.h"
#include "platform/win/tests/raw_connection.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using qg::msg::FrameHeader;
using qg::test::IsolatedEnvironment;
using qg::wintest::RawConnection;
using qg::wintest::SendFrame;
using qg::test::TestDir;

// The resident memory of a process, in KiB (0 when it cannot be read).
long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Waits up to `limit` for the process to end: its exit code, or -1 when it had to be killed.
int WaitAtMost(qg::test::Spawned& s, std::chrono::seconds limit = std::chrono::seconds(20)) {
  int status = 0;
  const bool ended = qg::test::WaitUntil([&] { return ::waitpid(s.pid, &status, WNOHANG) == s.pid; }, limit);
  if (!ended) {
    ::kill(s.pid, SIGKILL);
    ::waitpid(s.pid, &status, 0);
    s.pid = -1;
    return -1;
  }
  s.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A companion in its own process, found by its caption.
struct RunningCompanion {
  qg::test::Spawned process;
  HWND window = nullptr;
  std::string socket;

  explicit RunningCompanion(const fs::path& dir, bool once = true) {
    std::vector<std::string> args{QG_QUILLGRID_EXE, "companion", "-o", (dir / "c.dxf").string()};
    if (once) args.push_back("--once");
    process = qg::test::Spawn(args, (dir / "companion").string());
    qg::test::WaitUntil([&] { return (window = FindWindowW(nullptr, kCompanionWindowCaption)) != nullptr; });
    DWORD pid = 0;
    if (window) GetWindowThreadProcessId(window, &pid);
    socket = qg::msg::MessageDirectory() + "/" + std::to_string(pid) + ".sock";
  }
  ~RunningCompanion() {
    if (process.pid > 0) {
      ::kill(process.pid, SIGKILL);
      ::waitpid(process.pid, nullptr, 0);
    }
  }
  std::string Stderr() const { return qg::test::Slurp(process.errPath); }
};

// Sends the small table from a process of its own and waits (up to 20 s) for it to finish: 0 when
// every message was answered.
int ImportFromAnotherProcess(HWND window) {
  const pid_t child = ::fork();
  if (child == 0) {
    qg::companion::test::SendImport(window, 2, 3, qg::companion::test::SmallTable());
    ::_exit(0);
  }
  qg::test::Spawned s;
  s.pid = child;
  return WaitAtMost(s);
}

TEST(CompanionPeers, HostileFramesAreRefusedAndTheImportAfterThemIsDrawn) {
  const fs::path dir = TestDir();
  RunningCompanion companion(dir);
  ASSERT_NE(companion.window, nullptr) << companion.Stderr();
  const LPARAM kMadeUp = 0x10;
  struct Case {
    const char* name;
    FrameHeader frame;
    bool answered;
  };
  const Case cases[] = {
      {"WM_CREATE with a made-up CREATESTRUCTW", SendFrame(companion.window, WM_CREATE, 0, kMadeUp), false},
      {"WM_NCCREATE", SendFrame(companion.window, WM_NCCREATE, 0, kMadeUp), false},
      {"WM_SETTEXT with a made-up text", SendFrame(companion.window, WM_SETTEXT, 0, kMadeUp), false},
      {"WM_NCDESTROY", SendFrame(companion.window, WM_NCDESTROY, 0, 0), false},
      {"WM_GETTEXT into a made-up buffer", SendFrame(companion.window, WM_GETTEXT, 4096, kMadeUp), true},
  };
  for (const Case& c : cases) {
    RawConnection raw(companion.socket);
    ASSERT_TRUE(raw.connected()) << c.name;
    raw.WriteHeader(c.frame);
    FrameHeader reply;
    std::vector<unsigned char> text;
    EXPECT_EQ(raw.ReadReply(&reply, &text), c.answered) << c.name << ": " << companion.Stderr();
    if (c.answered) {
      const std::u16string caption = kCompanionWindowCaption;
      EXPECT_EQ(reply.lParam, caption.size()) << c.name;
      EXPECT_EQ(text.size(), caption.size() * 2) << c.name;
    }
  }
  ASSERT_EQ(ImportFromAnotherProcess(companion.window), 0) << companion.Stderr();
  EXPECT_EQ(WaitAtMost(companion.process), 0) << companion.Stderr();
  EXPECT_TRUE(fs::exists(dir / "c.dxf")) << companion.Stderr();
}

// A peer that fills its socket with replies it never reads: another process's import is served
// meanwhile, and the silent peer is dropped after the reply timeout.
TEST(CompanionPeers, ASilentPeerDoesNotHoldUpAnotherProcesssImport) {
  const fs::path dir = TestDir();
  RunningCompanion companion(dir, false);
  ASSERT_NE(companion.window, nullptr) << companion.Stderr();
  RawConnection silent(companion.socket);
  ASSERT_TRUE(silent.connected());
  // Requests until the companion stops taking them: its replies fill our socket first.
  const FrameHeader ask = SendFrame(companion.window, WM_GETTEXT, 4096, 0);
  unsigned char bytes[qg::msg::kFrameHeaderBytes];
  qg::msg::EncodeFrameHeader(ask, bytes);
  std::size_t written = 0;
  bool stoppedTaking = false;  // the companion stopped reading our requests (rather than closing)
  while (written < 200000) {
    const ssize_t n = ::send(silent.fd(), bytes, sizeof bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == static_cast<ssize_t>(sizeof bytes)) {
      ++written;
      continue;
    }
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;  // a partial frame, or closed
    pollfd p{silent.fd(), POLLOUT, 0};  // full for now: has the companion stopped taking them?
    if (::poll(&p, 1, 500) == 0) {
      stoppedTaking = true;
      break;
    }
  }
  ASSERT_GT(written, 1000u);
  ASSERT_TRUE(stoppedTaking) << written << " requests: the companion kept taking what it could not answer";

  EXPECT_EQ(ImportFromAnotherProcess(companion.window), 0) << companion.Stderr();
  qg::test::WaitUntil([&] { return fs::exists(dir / "c.dxf"); }, std::chrono::seconds(10));
  EXPECT_TRUE(fs::exists(dir / "c.dxf")) << companion.Stderr();
  EXPECT_TRUE(silent.ClosedByPeer(qg::msg::kReplyTimeoutMs + 8000)) << companion.Stderr();
  EXPECT_NE(companion.Stderr().find("did not read its replies"), std::string::npos) << companion.Stderr();
  ::kill(companion.process.pid, SIGTERM);
  WaitAtMost(companion.process);
}

// 5,000 connections come and go (in bursts past the bound, each asking for the caption); the
// companion's memory ends where it started, and it still draws.
TEST(CompanionPeers, FiveThousandConnectionsLeaveItsMemoryWhereItWas) {
  const fs::path dir = TestDir();
  RunningCompanion companion(dir);
  ASSERT_NE(companion.window, nullptr) << companion.Stderr();
  auto burst = [&](int count) {
    std::vector<std::unique_ptr<RawConnection>> peers;
    for (int i = 0; i < count; ++i) {
      peers.push_back(std::make_unique<RawConnection>(companion.socket));
      if (peers.back()->connected()) peers.back()->WriteHeader(SendFrame(companion.window, WM_GETTEXT, 4096, 0));
    }
    int answered = 0;
    for (auto& p : peers) {
      FrameHeader reply;
      if (p->connected() && p->ReadReply(&reply)) ++answered;
    }
    return answered;
  };
  burst(100);  // the first connections' one-time costs (the poll set, the scratch buffer)
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long before = ResidentKiB(companion.process.pid);
  ASSERT_GT(before, 0);
  int answered = 0;
  for (int round = 0; round < 10; ++round) answered += burst(500);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the closes reach the companion
  const long after = ResidentKiB(companion.process.pid);
  std::printf("companion resident memory: %ld KiB before 5,000 connections, %ld KiB after\n", before, after);
  EXPECT_LE(answered, static_cast<int>(10 * qg::msg::kMaxPeerConnections));
  EXPECT_GE(answered, 10);
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer holds freed memory back, so its resident size says nothing
  EXPECT_LE(after, before + before / 10) << "KiB before " << before << ", after " << after;
#endif

  ASSERT_EQ(ImportFromAnotherProcess(companion.window), 0) << companion.Stderr();
  EXPECT_EQ(WaitAtMost(companion.process), 0) << companion.Stderr();
  EXPECT_TRUE(fs::exists(dir / "c.dxf"));
}

TEST(CompanionPeers, CloseFromAnotherProcessEndsTheCompanionCleanly) {
  const fs::path dir = TestDir();
  RunningCompanion companion(dir, false);
  ASSERT_NE(companion.window, nullptr) << companion.Stderr();
  EXPECT_EQ(SendMessageW(companion.window, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(WaitAtMost(companion.process), 0) << companion.Stderr();
  EXPECT_NE(companion.Stderr().find("quillgrid companion: closed by a WM_CLOSE message; stopping\n"),
            std::string::npos)
      << companion.Stderr();
  EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), nullptr);
}

// Without XDG_RUNTIME_DIR the message folder is $TMPDIR/quillgrid-<uid>; one that another user
// made first (or made wrong) stops the companion at once, naming it, before anything is written.
TEST(CompanionPeers, ASquattedMessageFolderStopsTheCompanionAtOnceNamingIt) {
  const fs::path dir = TestDir();
  struct Case {
    const char* name;
    std::function<void(const std::string&)> squat;
    const char* cause;
  };
  std::vector<Case> cases = {
      {"mode", [](const std::string& f) { ::mkdir(f.c_str(), 0777), ::chmod(f.c_str(), 0777); }, "has mode 0777, not 0700"},
      {"symlink", [](const std::string& f) { ::symlink("/tmp", f.c_str()); }, "is a symbolic link"},
  };
  if (::geteuid() == 0) {
    cases.push_back({"owner", [](const std::string& f) {
                       ::mkdir(f.c_str(), 0700);
                       ::chown(f.c_str(), 65534, 65534);
                     }, "is owned by another user (uid 65534)"});
  }
  const std::string xdg = std::getenv("XDG_RUNTIME_DIR");
  for (const Case& c : cases) {
    const fs::path tmp = dir / c.name;
    fs::create_directories(tmp);
    const std::string folder = (tmp / ("quillgrid-" + std::to_string(::geteuid()))).string();
    c.squat(folder);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp.c_str(), 1);
    auto run = qg::test::Spawn({QG_QUILLGRID_EXE, "companion", "-o", (tmp / "d.dxf").string()},
                               (tmp / "companion").string());
    ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
    ::unsetenv("TMPDIR");
    EXPECT_EQ(WaitAtMost(run, std::chrono::seconds(10)), 1) << c.name;
    EXPECT_EQ(qg::test::Slurp(run.errPath),
              "quillgrid companion: cannot wait for imports: the message folder " + folder + " " + c.cause + "\n")
        << c.name;
    EXPECT_FALSE(fs::exists(tmp / "d.dxf")) << c.name;
  }
}

}  // namespace
