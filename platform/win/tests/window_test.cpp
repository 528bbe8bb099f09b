// Windows of one process: creation and destruction order, lookup by caption, sends, the
// message queue and the checks on the message directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/message_port.h"
#include "platform/win/window.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{hwnd " << s.hwnd << ", message 0x" << std::hex << s.msg << std::dec << ", " << s.wParam << ", " << s.lParam
      << "}";
}

std::vector<Seen> g_seen;
LRESULT g_createResult = 0;
bool g_aliveDuringCreate = false;
void* g_createParam = nullptr;
std::u16string g_createCaption;

// Records every message it gets, except the noise of text requests.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    g_aliveDuringCreate = IsWindow(hwnd);
    g_createParam = cs->lpCreateParams;
    g_createCaption = cs->lpszName ? cs->lpszName : u"";
    g_seen.push_back({hwnd, msg, wParam, 0});
    return g_createResult;
  }
  if (msg == WM_SETTEXT || msg == WM_GETTEXT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  g_seen.push_back({hwnd, msg, wParam, lParam});
  if (msg >= WM_USER) return static_cast<LRESULT>(wParam + 1);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::u16string Unique(const std::string& what) {
  const std::string s = "qg-window-test-" + std::to_string(::getpid()) + "-" + what;
  return std::u16string(s.begin(), s.end());
}

class WindowTest : public ::testing::Test {
 protected:
  static constexpr const char16_t* kClass = u"QgRecordingWindow";

  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  static void TearDownTestSuite() { UnregisterClassW(kClass, nullptr); }

  void SetUp() override {
    g_seen.clear();
    g_createResult = 0;
  }
  void TearDown() override {
    for (HWND h : created_) {
      if (IsWindow(h)) DestroyWindow(h);
    }
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND Create(const std::u16string& caption, HWND parent = nullptr, DWORD style = WS_POPUP, void* param = nullptr) {
    HWND h = CreateWindowExW(0, kClass, caption.c_str(), style, 0, 0, 10, 10, parent, nullptr, nullptr, param);
    if (h) created_.push_back(h);
    return h;
  }

  std::vector<HWND> created_;
};

TEST_F(WindowTest, CreateSendsWmCreateBeforeReturningAndDestroySendsDestroyThenNcDestroy) {
  int param = 0;
  const std::u16string caption = Unique("lifecycle");
  HWND h = Create(caption, nullptr, WS_POPUP, &param);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(g_aliveDuringCreate);
  EXPECT_EQ(g_createParam, &param);
  EXPECT_EQ(g_createCaption, caption);
  ASSERT_EQ(g_seen, (std::vector<Seen>{{h, WM_CREATE, 0, 0}}));

  EXPECT_EQ(SendMessageW(h, WM_USER + 5, 41, 0), 42);
  ASSERT_TRUE(DestroyWindow(h));
  const std::vector<Seen> expected = {
      {h, WM_CREATE, 0, 0}, {h, WM_USER + 5, 41, 0}, {h, WM_DESTROY, 0, 0}, {h, WM_NCDESTROY, 0, 0}};
  EXPECT_EQ(g_seen, expected);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, SendToADestroyedWindowReturnsZeroWithoutCallingIt) {
  HWND h = Create(Unique("gone"));
  ASSERT_TRUE(DestroyWindow(h));
  g_seen.clear();
  SetLastError(0);
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 7, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(g_seen.empty());
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_FALSE(PostMessageW(h, WM_USER + 1, 0, 0));
  // A new window in the freed slot gets another handle; the old one stays dead.
  HWND again = Create(Unique("gone-again"));
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, h);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, WmCreateReturningMinusOneDestroysTheWindow) {
  g_createResult = -1;
  HWND h = Create(Unique("refused"));
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].msg, WM_CREATE);
  EXPECT_EQ(g_seen[1].msg, WM_DESTROY);
  EXPECT_EQ(g_seen[2].msg, WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(g_seen[0].hwnd));
  EXPECT_EQ(FindWindowW(nullptr, Unique("refused").c_str()), nullptr);
}

TEST_F(WindowTest, ChildrenAreDestroyedBetweenTheParentsDestroyAndNcDestroy) {
  HWND parent = Create(Unique("parent"));
  HWND child = Create(Unique("child"), parent, WS_CHILD);
  ASSERT_NE(child, nullptr);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  const std::vector<Seen> expected = {
      {parent, WM_DESTROY, 0, 0}, {child, WM_DESTROY, 0, 0}, {child, WM_NCDESTROY, 0, 0}, {parent, WM_NCDESTROY, 0, 0}};
  EXPECT_EQ(g_seen, expected);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, FindWindowMatchesTheWholeCaptionAndTheClass) {
  HWND abc = Create(Unique("abc"));
  HWND abcd = Create(Unique("abcd"));
  Create(Unique("child-abcx"), abc, WS_CHILD);
  struct Case {
    const char16_t* className;
    std::u16string caption;
    HWND expected;
  };
  const Case cases[] = {
      {nullptr, Unique("abc"), abc},
      {nullptr, Unique("abcd"), abcd},
      {nullptr, Unique("ab"), nullptr},        // a prefix is not the caption
      {nullptr, Unique("abcde"), nullptr},     // nor is a longer text
      {nullptr, Unique("ABC"), nullptr},       // captions compare exactly
      {kClass, Unique("abc"), abc},
      {u"qgrecordingWINDOW", Unique("abc"), abc},  // class names compare without case
      {u"OtherClass", Unique("abc"), nullptr},
      {nullptr, Unique("child-abcx"), nullptr},  // child windows are not top-level
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindWindowW(c.className, c.caption.c_str()), c.expected)
        << std::string(c.caption.begin(), c.caption.end());
  }
}

TEST_F(WindowTest, FindWindowFollowsRenamesAndDestruction) {
  HWND h = Create(Unique("before"));
  ASSERT_TRUE(SetWindowTextW(h, Unique("after").c_str()));
  EXPECT_EQ(FindWindowW(nullptr, Unique("before").c_str()), nullptr);
  EXPECT_EQ(FindWindowW(nullptr, Unique("after").c_str()), h);
  DestroyWindow(h);
  EXPECT_EQ(FindWindowW(nullptr, Unique("after").c_str()), nullptr);
}

TEST_F(WindowTest, WindowTextIsTruncatedToTheBuffer) {
  HWND h = Create(u"caption");
  WCHAR buf[16];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(GetWindowTextW(h, buf, 16), 7);
  EXPECT_EQ(std::u16string(buf), u"caption");
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(GetWindowTextW(h, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"cap");
  EXPECT_EQ(buf[4], u'#');  // nothing written past the buffer
  EXPECT_EQ(GetWindowTextW(h, buf, 0), 0);
}

LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_USER + 9) return 900;
  return CallWindowProcW(base, hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, WindowLongsHoldUserDataAndReplaceTheProcedure) {
  HWND h = Create(Unique("subclass"));
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0);
  const LONG_PTR old = SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(RecordingProc));
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, old), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), old);
  EXPECT_EQ(SendMessageW(h, WM_USER + 9, 0, 0), 900);  // the new procedure
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 4, 0), 5);    // passed on to the old one
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(h, 12345), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowTest, ClassesAreRegisteredOnceAndUsableByAtom) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"QGRECORDINGWINDOW";
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  wc.lpszClassName = u"QgAtomWindow";
  const ATOM atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  HWND h = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(atom)), u"by atom", 0, 0, 0, 0, 0,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  created_.push_back(h);
  EXPECT_EQ(FindWindowW(u"QgAtomWindow", u"by atom"), h);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"x", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(u"QgAtomWindow", nullptr));
  EXPECT_FALSE(UnregisterClassW(u"QgAtomWindow", nullptr));
}

TEST_F(WindowTest, ShowWindowReportsThePreviousStateAndSendsWmShowWindowOnChange) {
  HWND h = Create(Unique("show"));
  g_seen.clear();
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(ShowWindow(h, SW_SHOW));  // no change, no message
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(h));
  const std::vector<Seen> expected = {{h, WM_SHOWWINDOW, TRUE, 0}, {h, WM_SHOWWINDOW, FALSE, 0}};
  EXPECT_EQ(g_seen, expected);
}

TEST_F(WindowTest, PostedMessagesAreDispatchedInOrderAndWmQuitComesLast) {
  HWND h = Create(Unique("loop"));
  g_seen.clear();
  PostQuitMessage(3);  // WM_QUIT waits until the queue is otherwise empty
  ASSERT_TRUE(PostMessageW(h, WM_USER + 1, 1, 10));
  ASSERT_TRUE(PostMessageW(h, WM_USER + 2, 2, 20));
  ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 3, 3, 30));  // a thread message: no window
  ASSERT_TRUE(PostMessageW(h, WM_USER + 4, 4, 40));
  EXPECT_FALSE(PostMessageW(h, WM_COPYDATA, 0, 0));  // its data cannot wait in a queue

  MSG peeked{};
  ASSERT_TRUE(PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(peeked.message, WM_USER + 1u);

  std::vector<UINT> threadMessages;
  MSG m;
  BOOL r;
  while ((r = GetMessageW(&m, nullptr, 0, 0)) > 0) {
    if (!m.hwnd) threadMessages.push_back(m.message);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(r, FALSE);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  const std::vector<Seen> expected = {{h, WM_USER + 1, 1, 10}, {h, WM_USER + 2, 2, 20}, {h, WM_USER + 4, 4, 40}};
  EXPECT_EQ(g_seen, expected);
  EXPECT_EQ(threadMessages, std::vector<UINT>{WM_USER + 3});
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, GetMessageFiltersByWindowAndRange) {
  HWND a = Create(Unique("filter-a"));
  HWND b = Create(Unique("filter-b"));
  PostMessageW(a, WM_USER + 1, 0, 0);
  PostMessageW(b, WM_USER + 2, 0, 0);
  PostMessageW(a, WM_USER + 30, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, b, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 2u);
  ASSERT_TRUE(GetMessageW(&m, nullptr, WM_USER + 10, WM_USER + 40));
  EXPECT_EQ(m.message, WM_USER + 30u);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PumpMessagesDispatchesUntilTheTimeoutOrWmQuit) {
  HWND h = Create(Unique("pump"));
  g_seen.clear();
  PostMessageW(h, WM_USER + 1, 5, 0);
  EXPECT_TRUE(PumpMessages(0));
  EXPECT_EQ(g_seen, (std::vector<Seen>{{h, WM_USER + 1, 5, 0}}));
  EXPECT_TRUE(PumpMessages(5));  // nothing arrives: the time runs out
  PostQuitMessage(0);
  EXPECT_FALSE(PumpMessages(-1));
}

TEST_F(WindowTest, OtherThreadsMayPostButNotSend) {
  HWND h = Create(Unique("threads"));
  g_seen.clear();
  LRESULT sent = -1;
  DWORD sendError = 0;
  std::thread other([&] {
    sent = SendMessageW(h, WM_USER + 1, 1, 0);
    sendError = GetLastError();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the owner block in GetMessageW
    PostMessageW(h, WM_USER + 2, 2, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));  // woken by the other thread's post
  DispatchMessageW(&m);
  other.join();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(sendError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(g_seen, (std::vector<Seen>{{h, WM_USER + 2, 2, 0}}));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(h, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
}

// The message folder is checked before use: $XDG_RUNTIME_DIR/quillgrid, or without
// XDG_RUNTIME_DIR $TMPDIR/quillgrid-<uid> (here TMPDIR stands in for /tmp, where another user
// could have made the folder first). Each case runs in a forked child, which starts with no port
// of its own, and reports what it found through a pipe.
TEST(MessageDirectoryTest, OnlyAPrivateRealFolderOfThisUserIsUsedAndAnyOtherIsNamed) {
  char base[] = "/tmp/qg-window-dir-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  const std::string root = base;
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> prepare;
    const char* problem;  // nullptr: the folder is used
  };
  const bool rootUser = ::geteuid() == 0;
  const std::vector<Case> cases = {
      {"created", [](const std::string&) {}, nullptr},
      {"existing-0700", [](const std::string& d) { ::mkdir(d.c_str(), 0700); }, nullptr},
      {"mode-0755", [](const std::string& d) { ::mkdir(d.c_str(), 0700), ::chmod(d.c_str(), 0755); }, "has mode 0755, not 0700"},
      {"mode-0701", [](const std::string& d) { ::mkdir(d.c_str(), 0700), ::chmod(d.c_str(), 0701); }, "has mode 0701, not 0700"},
      {"symlink", [&](const std::string& d) {
         const std::string target = d + "-target";
         ::mkdir(target.c_str(), 0700);
         ::symlink(target.c_str(), d.c_str());
       }, "is a symbolic link"},
      {"plain-file", [](const std::string& d) { ::close(::open(d.c_str(), O_CREAT | O_WRONLY, 0600)); }, "is not a directory"},
      {"other-owner", [](const std::string& d) {
         ::mkdir(d.c_str(), 0700);
         if (::geteuid() == 0) ::chown(d.c_str(), 65534, 65534);
       }, rootUser ? "is owned by another user (uid 65534)" : nullptr},
  };
  for (const bool xdg : {true, false}) {
    for (const Case& c : cases) {
      const std::string parent = root + "/" + (xdg ? "xdg-" : "tmp-") + c.name;
      ::mkdir(parent.c_str(), 0755);
      const std::string folder = parent + (xdg ? "/quillgrid" : "/quillgrid-" + std::to_string(::geteuid()));
      c.prepare(folder);
      int report[2];
      ASSERT_EQ(::pipe(report), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(report[0]);
        if (xdg) {
          ::setenv("XDG_RUNTIME_DIR", parent.c_str(), 1);
        } else {
          ::unsetenv("XDG_RUNTIME_DIR");
          ::setenv("TMPDIR", parent.c_str(), 1);
        }
        const std::string problem = qg::msg::MessagePortProblem();  // first: it silences the port
        const std::string text = qg::msg::MessageDirectory() + "\n" + problem;
        (void)!::write(report[1], text.data(), text.size());
        ::_exit(0);
      }
      ::close(report[1]);
      std::string text;
      char chunk[512];
      for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
      ::close(report[0]);
      int status = 0;
      ::waitpid(child, &status, 0);
      const std::string used = text.substr(0, text.find('\n'));
      const std::string problem = text.substr(text.find('\n') + 1);
      const std::string what = std::string(xdg ? "XDG_RUNTIME_DIR " : "TMPDIR ") + c.name;
      if (!c.problem) {
        EXPECT_EQ(used, folder) << what << ": " << problem;
        EXPECT_EQ(problem, "") << what;
        struct stat st{};
        EXPECT_EQ(::lstat(folder.c_str(), &st), 0) << what;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << what;
      } else {
        EXPECT_EQ(used, "") << what;
        EXPECT_EQ(problem, "the message folder " + folder + " " + c.problem) << what;
      }
    }
  }
  ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

// A lock file that names our process id, held by another process (planted, or left by a
// process that shared our id's lock before it ended), is replaced instead of waited for.
TEST(MessageDirectoryTest, ALockHeldUnderOurProcessIdIsReplacedNotWaitedFor) {
  char base[] = "/tmp/qg-window-lock-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  const std::string folder = std::string(base) + "/quillgrid";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char ready;
    if (::read(go[0], &ready, 1) != 1) ::_exit(3);
    ::setenv("XDG_RUNTIME_DIR", base, 1);
    if (!qg::msg::MessagePortProblem().empty()) ::_exit(1);
    ::_exit(qg::msg::MessageSocketPath() == folder + "/" + std::to_string(::getpid()) + ".sock" ? 0 : 2);
  }
  const std::string planted = folder + "/" + std::to_string(child) + ".lock";
  const int lock = ::open(planted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status = -1;
  for (int i = 0; i < 1000 && ::waitpid(child, &status, WNOHANG) != child; ++i) ::usleep(10000);
  if (!WIFEXITED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(lock);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ASSERT_EQ(std::system(("rm -rf '" + std::string(base) + "'").c_str()), 0);
}

}  // namespace
