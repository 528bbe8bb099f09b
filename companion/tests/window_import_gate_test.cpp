// The companion window serves one import at a time, whole or not at all: a second process (a
// fork of this test) is told busy and leaves nothing behind; an import whose process is killed,
// that disconnects, starts over or falls silent is dropped with a note; a conversion's window
// serves its own process only and keeps CurDrawingFolder out of the shared registry.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "companion/companion_window.h"
#include "companion/registry_options.h"
#include "companion/tests/isolation.h"
#include "companion/tests/send_import.h"
#include "platform/win/registry.h"
#include "base/utf.h"

namespace qg::companion::test {
namespace {

namespace fs = std::filesystem;

// Create and the tests call this separately and rely on getting the same folder each time, as it
// depends only on the name of the running test.
fs::path Dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path d = qg::test::IsolatedEnvironment::Root() / "out" / info->name();
  fs::create_directories(d);
  return d;
}

// Type and bytes are passed raw, so that a test can store a value under a type the companion
// doesn't expect.
void SetValue(const WCHAR* name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kGlobalSectionKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(k);
}

void SetTimeoutValue(DWORD seconds) { SetValue(u"ImportTimeout", REG_DWORD, &seconds, sizeof seconds); }

// The two failures return different texts in brackets, so a failed comparison shows whether the
// key or only the value was missing.
std::u16string ReadCurDrawingFolder() {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kGlobalSectionKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return u"(no key)";
  WCHAR buffer[1024] = {};
  // The last unit of the zeroed buffer is never offered, so the text ends even if the stored value
  // has no NUL.
  DWORD size = sizeof buffer - 2;
  const LONG rc = RegQueryValueExW(k, u"CurDrawingFolder", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::u16string(buffer) : u"(none)";
}

// Runs `body` in a forked child, a second process of the same user, and returns its exit code
// (128 + the signal that ended it), serving this process's windows while it runs.
int InOtherProcess(const std::function<int()>& body, pid_t* childPid = nullptr) {
  const pid_t pid = ::fork();
  // The child works on a copy of this process's memory: it can use what the body captured, but
  // only its exit code gets back. _exit skips the exit handlers and buffered output inherited from
  // the test program, which must run once, in the parent.
  if (pid == 0) ::_exit(body());
  if (childPid) *childPid = pid;
  // The child's SendMessageW waits for an answer from this process, so a blocking waitpid would
  // leave both waiting for each other. WNOHANG returns 0 while the child still runs, and messages
  // are served between the polls.
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) PumpMessages(5);
  // A child ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A table whose every cell says `text`, so that a drawing shows whose cells it holds.
std::vector<std::unique_ptr<CellRecord>> TableSaying(const char16_t* text, int rows, int columns) {
  std::vector<double> heights(std::size_t(rows), 15.0), widths(std::size_t(columns), 40.0);
  auto cells = Grid(heights, widths);
  for (auto& c : cells) SetField(c->szText, text);
  return cells;
}

// The texts of the session's tables, table by table.
std::vector<std::vector<std::u16string>> SessionTexts(const CompanionSession& s) {
  std::vector<std::vector<std::u16string>> out;
  for (const ImportedTable& t : s.Tables()) {
    // The reference stays valid because the outer vector grows only at the start of the next
    // round.
    auto& texts = out.emplace_back();
    for (std::size_t i = 0; i < t.cells.size(); ++i) texts.emplace_back(t.Text(t.cells[i]));
  }
  return out;
}

// One inner list means exactly one table, so a table left over from a dropped or refused import
// would fail the comparison as surely as a wrong text.
const std::vector<std::vector<std::u16string>> kSmallTableTexts = {{u"Item", u"Count", u"Price", u"", u"", u""}};

// The notes are collected in the fixture, not per window, so a test that creates several windows
// has to clear them between cases.
class ImportGateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Tarvo");
    ::alarm(60);  // a send that never returns ends the test instead of hanging the suite
  }
  // Cancels the pending alarm; otherwise it would end the process in the middle of a later test.
  void TearDown() override { ::alarm(0); }

  void Create(CompanionWindow& window, bool inProcess = false) {
    // The handler is installed before the window is created, so that a note given during creation
    // is kept as well.
    window.SetNoteHandler([this](const std::string& note) { notes.push_back(note); });
    std::string error;
    CompanionWindowOptions o{(Dir() / "d.dxf").string(), {}, (Dir() / "d.cap").string(), {}};
    o.inProcess = inProcess;
    ASSERT_TRUE(window.Create(o, &error)) << error;
  }

  std::vector<std::string> notes;
};

TEST_F(ImportGateWindowTest, AnotherProcessIsToldBusyAndLeavesNothing) {
  CompanionWindow window;
  Create(window);
  const HWND hwnd = window.Handle();
  const auto cells = SmallTable();
  // This opens the import and the next line sends one of its six cells, so the gate is held by
  // this process while the other one tries.
  ASSERT_EQ(SendMessageW(hwnd, WM_TABLE_SIZE, 2, 3), 0);
  SendRecord(hwnd, nullptr, *cells[0]);

  // Each message of the other process is refused, the table size first.
  const int refused = InOtherProcess([&] {
    const auto intruder = TableSaying(u"Intruder", 1, 1);
    // Each message has a bit of its own, so the single exit code tells which of them were wrongly
    // taken: 5 would mean the table size and IMPORT_DONE.
    int bad = 0;
    if (SendMessageW(hwnd, WM_TABLE_SIZE, 1, 1) != kCompanionBusy) bad |= 1;
    if (SendRecord(hwnd, nullptr, *intruder[0]) != kCompanionBusy) bad |= 2;
    if (SendMessageW(hwnd, WM_COMPANION_SIGNAL, 0, IMPORT_DONE) != kCompanionBusy) bad |= 4;
    return bad;
  });
  EXPECT_EQ(refused, 0) << "bit 1: the table size, 2: a record, 4: IMPORT_DONE was taken";
  EXPECT_TRUE(window.DrawingCount() == 0);

  // The import goes on at the second cell as if nothing had happened, which shows that the refused
  // messages did not disturb it.
  for (std::size_t i = 1; i < cells.size(); ++i) EXPECT_EQ(SendRecord(hwnd, nullptr, *cells[i]), TRUE);
  SendMessageW(hwnd, WM_COMPANION_SIGNAL, 0, IMPORT_DONE);
  ASSERT_EQ(window.DrawingCount(), 1);
  EXPECT_TRUE(window.LastDrawing()->result.ok) << window.LastDrawing()->result.error;
  EXPECT_EQ(SessionTexts(window.Session()), kSmallTableTexts);
  // Only this process's 8 messages count: the table size, six records and IMPORT_DONE. The three
  // refused ones would have made it 11.
  EXPECT_EQ(window.MessagesReceived(), 8u);
  std::string error;
  ASSERT_TRUE(window.Destroy(&error)) << error;
  std::vector<LinkMessage> captured;
  ASSERT_TRUE(ReadCapture((Dir() / "d.cap").string(), &captured, &error)) << error;
  EXPECT_EQ(captured.size(), 8u) << "refused messages are not captured either";
  // A refusal is answered to its sender and gives no note here; the import under way was never
  // dropped.
  EXPECT_TRUE(notes.empty());
}

TEST_F(ImportGateWindowTest, AKilledProcessesImportIsDroppedWholeWithANote) {
  CompanionWindow window;
  Create(window);
  const HWND hwnd = window.Handle();
  pid_t child = 0;
  const int code = InOtherProcess(
      [&] {
        // The child opens a table of six cells, sends two and kills itself, so it has no chance to
        // disconnect in an orderly way.
        const auto intruder = TableSaying(u"Intruder", 2, 3);
        SendMessageW(hwnd, WM_TABLE_SIZE, 2, 3);
        SendRecord(hwnd, nullptr, *intruder[0]);
        SendRecord(hwnd, nullptr, *intruder[1]);
        ::raise(SIGKILL);
        // Never reached, since SIGKILL can't be caught; it gives the lambda its int return type.
        return 0;
      },
      &child);
  ASSERT_EQ(code, 128 + SIGKILL);
  // The companion's loop notices the closed connection between its waits.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Pumping and CheckImport take turns as in a companion's loop. The deadline turns a closed
  // connection that goes unnoticed into a failed assertion.
  while (window.ImportsAbandoned() == 0 && std::chrono::steady_clock::now() < until) {
    PumpMessages(10);
    window.CheckImport();
  }
  ASSERT_EQ(window.ImportsAbandoned(), 1u);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "dropped the unfinished import from process " + std::to_string(child) +
                          " (1 table, 2 of 6 cells): its process ended or closed its connection");
  // The table goes together with its two cells, so nothing of a partial import stays in the
  // session.
  EXPECT_TRUE(window.Session().Tables().empty());

  SendImport(hwnd, 2, 3, SmallTable());
  ASSERT_EQ(window.DrawingCount(), 1);
  EXPECT_EQ(SessionTexts(window.Session()), kSmallTableTexts) << "nothing of the killed import";
}

TEST_F(ImportGateWindowTest, AnUnfinishedImportOfThisProcessIsDroppedWhenItEnds) {
  // The two cells say something the small table doesn't, so a cell that survives the drop shows up
  // in the texts compared at the end.
  const auto half = TableSaying(u"Half", 2, 3);
  // The "started over" case does nothing in its own step: the SendImport that follows in every
  // case begins with a new table size, and that is what drops the unfinished import.
  const struct {
    const char* name;
    std::function<void(CompanionWindow&)> end;  // after a table size and two of its six cells
    const char* cause;
  } cases[] = {
      {"disconnected", [](CompanionWindow& w) { SendMessageW(w.Handle(), WM_COMPANION_SIGNAL, 0, ADDIN_DISCONNECTING); },
       "its add-in disconnected"},
      {"started over", [](CompanionWindow&) {}, "its add-in started another import"},
      {"silent",
       [](CompanionWindow& w) {
         // The pause exceeds the 1 s limit by 100 ms, so the import counts as silent when
         // CheckImport looks at it.
         std::this_thread::sleep_for(std::chrono::milliseconds(1100));
         w.CheckImport();
       },
       "nothing arrived for 1 s (the registry's ImportTimeout)"},
  };
  for (const auto& c : cases) {
    // The limit is stored before the window is created and holds for all three cases; only the
    // silent one waits long enough to reach it.
    SetTimeoutValue(1);
    notes.clear();
    CompanionWindow window;
    Create(window);
    SendMessageW(window.Handle(), WM_TABLE_SIZE, 2, 3);
    SendRecord(window.Handle(), nullptr, *half[0]);
    SendRecord(window.Handle(), nullptr, *half[1]);
    c.end(window);
    SendImport(window.Handle(), 2, 3, SmallTable());
    // The counter belongs to the window, and each case has a new one, so 1 is expected every time.
    EXPECT_EQ(window.ImportsAbandoned(), 1u) << c.name;
    ASSERT_EQ(notes.size(), 1u) << c.name;
    EXPECT_EQ(notes[0], "dropped the unfinished import from process " + std::to_string(::getpid()) +
                            " (1 table, 2 of 6 cells): " + c.cause)
        << c.name;
    ASSERT_EQ(window.DrawingCount(), 1) << c.name;
    EXPECT_EQ(SessionTexts(window.Session()), kSmallTableTexts) << c.name;
  }
}

TEST_F(ImportGateWindowTest, AnImportTimeoutOutOfRangeIsNotedAndTheDefaultApplies) {
  const std::u16string text = u"5";
  // 0 and 86401 are the nearest values outside the range at either end. The text "5" would be in
  // range as a number, so that case shows that the type alone is enough to refuse it.
  const struct {
    const char* name;
    std::function<void()> set;
    std::string note;
  } cases[] = {
      {"zero", [] { SetTimeoutValue(0); }, "ImportTimeout 0 is not between 1 and 86400 seconds"},
      {"too long", [] { SetTimeoutValue(86401); }, "ImportTimeout 86401 is not between 1 and 86400 seconds"},
      {"text",
       [&] { SetValue(u"ImportTimeout", REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2)); },
       "ImportTimeout is not a REG_DWORD"},
  };
  for (const auto& c : cases) {
    c.set();
    notes.clear();
    CompanionWindow window;
    Create(window);
    SendImport(window.Handle(), 2, 3, SmallTable());
    // Comparing the whole list also shows that the note is given once per window, not once per
    // message or check.
    EXPECT_EQ(notes, std::vector<std::string>{c.note + "; imports may stay silent for 30 s"}) << c.name;
    EXPECT_EQ(window.DrawingCount(), 1) << c.name;
  }
}

TEST_F(ImportGateWindowTest, AConversionsCompanionServesItsOwnProcessOnly) {
  CompanionWindow window;
  Create(window, /*inProcess=*/true);
  const HWND hwnd = window.Handle();
  // No import is under way here, unlike in the busy test, so the refusal can only come from the
  // sender being another process.
  const int refused = InOtherProcess([&] {
    const auto intruder = TableSaying(u"Intruder", 1, 1);
    int bad = 0;
    if (SendMessageW(hwnd, WM_TABLE_SIZE, 1, 1) != kCompanionBusy) bad |= 1;
    if (SendRecord(hwnd, nullptr, *intruder[0]) != kCompanionBusy) bad |= 2;
    return bad;
  });
  EXPECT_EQ(refused, 0) << "bit 1: the table size, 2: a record was taken";
  EXPECT_EQ(window.MessagesReceived(), 0u);
  // The refused attempts must not have claimed the window: its own process can still import.
  SendImport(hwnd, 2, 3, SmallTable());
  ASSERT_EQ(window.DrawingCount(), 1);
  EXPECT_EQ(SessionTexts(window.Session()), kSmallTableTexts);
}

TEST_F(ImportGateWindowTest, AConversionsCurDrawingFolderStaysInItsProcess) {
  const std::u16string shared = u"/shared/drawings";
  // A known value is stored first, so that an overwrite by the conversion would be visible
  // afterwards.
  SetValue(u"CurDrawingFolder", REG_SZ, shared.c_str(), DWORD((shared.size() + 1) * 2));
  {
    CompanionWindow conversion;
    Create(conversion, /*inProcess=*/true);
    // The read goes through the ordinary registry calls, yet sees the conversion's folder for as
    // long as its window lives.
    EXPECT_EQ(ReadCurDrawingFolder(), Utf8ToUtf16(Dir().string())) << "this process reads its own";
    std::string error;
    ASSERT_TRUE(conversion.Destroy(&error)) << error;
  }
  // With the conversion gone, the same read finds the value stored at the start.
  EXPECT_EQ(ReadCurDrawingFolder(), shared) << "the shared registry was never written";
  {
    CompanionWindow standalone;
    Create(standalone);
    EXPECT_EQ(ReadCurDrawingFolder(), Utf8ToUtf16(Dir().string()));
  }
  // The value outlasts the standalone window, which shows that it went into the shared store.
  EXPECT_EQ(ReadCurDrawingFolder(), Utf8ToUtf16(Dir().string())) << "a companion of its own writes the shared one";
}

}  // namespace
}  // namespace qg::companion::test
