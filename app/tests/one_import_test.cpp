// One import at a time, whole or not at all, with real processes: `quillgrid companion` serving
// `quillgrid import`s that overlap, one killed with SIGKILL mid-import, one that falls silent
// (this test process playing it), forty `quillgrid convert`s with pictures at once sharing one
// registry, and a thousand imports in a row from two processes taking turns. Every drawing must
// hold exactly one import's table: the same drawing `convert` makes of that workbook alone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>

#include "app/tests/process.h"
#include "app/tests/test_output.h"
#include "companion/companion_window.h"
#include "companion/registry_options.h"
#include "companion/tests/dxf_reader.h"
#include "companion/tests/isolation.h"
#include "companion/tests/send_import.h"
#include "link/messages.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using qg::companion::test::Json;
using qg::test::IsolatedEnvironment;
using qg::test::TestDir;

const std::string kTable = QG_APP_FIXTURES "/table.xlsx";
const std::string kPictures = QG_SOURCE_DIR "/testdata/xlsx/drawing.xlsx";

// A generated workbook of rows x columns styled cells (scripts/bench/make_workbook.py).
std::string MakeWorkbook(const fs::path& dir, const std::string& name, int rows, int columns) {
  const std::string path = (dir / name).string();
  const auto r = qg::test::Run({QG_SYSTEM_PYTHON, QG_SOURCE_DIR "/scripts/bench/make_workbook.py", path,
                                std::to_string(rows), std::to_string(columns)},
                               (dir / (name + ".make")).string());
  EXPECT_EQ(r.code, 0) << r.err;
  return path;
}

// The reports of the independent reader (JSON text) for several drawings, read side by side. A
// report holds no handles: two drawings of the same thing give the same report.
std::vector<std::string> ReadReports(const std::vector<std::string>& dxfs) {
  std::vector<std::FILE*> pipes;
  for (const std::string& dxf : dxfs) {
    const std::string cmd = std::string(QG_SYSTEM_PYTHON) + " " + QG_COMPANION_TEST_DIR + "/dxf_check.py '" + dxf + "'";
    pipes.push_back(::popen(cmd.c_str(), "r"));
  }
  std::vector<std::string> reports;
  for (std::FILE* p : pipes) {
    std::string out;
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(p ? ::pclose(p) : -1, 0) << out;
    reports.push_back(out);
  }
  return reports;
}

// The report of the drawing `convert` makes of a workbook alone.
std::string ConvertedAlone(const std::string& workbook, const fs::path& dir) {
  const std::string dxf = (dir / (fs::path(workbook).stem().string() + "-alone.dxf")).string();
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", workbook, "-o", dxf}, dxf);
  EXPECT_EQ(r.code, 0) << r.err;
  return ReadReports({dxf})[0];
}

// The drawings a companion wrote for output `first`: first, first-2, first-3, ... in order.
std::vector<std::string> Drawings(const fs::path& first) {
  std::vector<std::string> out;
  for (int n = 1;; ++n) {
    const std::string p = qg::companion::CompanionWindow::NumberedPath(first.string(), n);
    if (!fs::exists(p)) return out;
    out.push_back(p);
  }
}

class Companion {
 public:
  pid_t Pid() const { return m_process.pid; }
  explicit Companion(const fs::path& dir) : m_dir(dir) {
    m_process = qg::test::Spawn({QG_QUILLGRID_EXE, "companion", "-o", (dir / "c.dxf").string()},
                                (dir / "companion").string());
    qg::test::WaitUntil([&] { return (m_window = FindWindowW(nullptr, kCompanionWindowCaption)) != nullptr; });
  }
  ~Companion() { Stop(); }
  HWND Window() const { return m_window; }
  std::string Errors() const { return qg::test::Slurp(m_process.errPath); }
  // Ends the companion, so that the drawings it wrote are complete.
  void Stop() {
    if (m_process.pid < 0) return;
    ::kill(m_process.pid, SIGTERM);
    qg::test::Wait(m_process);
  }

 private:
  fs::path m_dir;
  qg::test::Spawned m_process;
  HWND m_window = nullptr;
};

qg::test::Finished Import(const std::string& workbook, const fs::path& dir, const std::string& name) {
  return qg::test::Run({QG_QUILLGRID_EXE, "import", workbook}, (dir / name).string());
}

constexpr const char* kBusy = "The companion is busy with another import. Nothing was imported";

class OneImportAtATime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Registered once, before processes race to register it themselves.
    const auto r = qg::test::Run({QG_QUILLGRID_EXE, "register"}, (IsolatedEnvironment::Root() / "register").string());
    ASSERT_EQ(r.code, 0) << r.err;
  }
  // No test's ImportTimeout reaches the next.
  void SetUp() override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, qg::companion::kGlobalSectionKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      return;
    RegDeleteValueW(key, u"ImportTimeout");
    RegCloseKey(key);
  }
};

TEST_F(OneImportAtATime, AnImportMeanwhileIsToldBusyAndDrawsOnceTheFirstIsDone) {
  const fs::path dir = TestDir();
  const std::string alone = ConvertedAlone(kTable, dir);
  Companion companion(dir);
  ASSERT_NE(companion.Window(), nullptr) << companion.Errors();

  // This process starts an import and holds it open...
  const auto cells = qg::companion::test::SmallTable();
  ASSERT_EQ(SendMessageW(companion.Window(), WM_TABLE_SIZE, 2, 3), 0);
  qg::companion::test::SendRecord(companion.Window(), nullptr, *cells[0]);
  // ... so another process's import is refused with a message and a failure.
  const auto refused = Import(kTable, dir, "refused");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find(kBusy), std::string::npos) << refused.err;
  EXPECT_TRUE(Drawings(dir / "c.dxf").empty());

  for (std::size_t i = 1; i < cells.size(); ++i) qg::companion::test::SendRecord(companion.Window(), nullptr, *cells[i]);
  SendMessageW(companion.Window(), WM_COMPANION_SIGNAL, 0, IMPORT_DONE);
  const auto served = Import(kTable, dir, "served");
  EXPECT_EQ(served.code, 0) << served.err;
  companion.Stop();

  const std::vector<std::string> drawings = Drawings(dir / "c.dxf");
  ASSERT_EQ(drawings.size(), 2u);
  const std::vector<std::string> reports = ReadReports(drawings);
  std::vector<std::string> first;
  const Json firstReport = Json::Parse(reports[0]);
  for (const auto& [name, block] : firstReport["blocks"].o)
    for (const Json& e : block["entities"].a)
      if (e["type"].s == "MTEXT") first.push_back(e["plain"].s);
  EXPECT_EQ(first, (std::vector<std::string>{"Item", "Count", "Price"})) << "this process's table alone";
  EXPECT_EQ(reports[1], alone) << "the other process's workbook alone";
}

TEST_F(OneImportAtATime, TwoImportsAtOnceDrawOneWorkbookEach) {
  const fs::path dir = TestDir();
  const std::string a = MakeWorkbook(dir, "a.xlsx", 300, 10), b = MakeWorkbook(dir, "b.xlsx", 200, 12);
  const std::set<std::string> alone = {ConvertedAlone(a, dir), ConvertedAlone(b, dir)};
  ASSERT_EQ(alone.size(), 2u);
  Companion companion(dir);
  ASSERT_NE(companion.Window(), nullptr) << companion.Errors();

  // Two rounds of two imports started together; one refused is tried again once the other ends.
  int busy = 0, imported = 0;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> pending = {a, b};
    for (int attempt = 0; !pending.empty() && attempt < 10; ++attempt) {
      std::vector<qg::test::Spawned> running;
      for (std::size_t i = 0; i < pending.size(); ++i)
        running.push_back(qg::test::Spawn({QG_QUILLGRID_EXE, "import", pending[i]},
                                          (dir / ("import-" + std::to_string(round) + "-" +
                                                  std::to_string(attempt) + "-" + std::to_string(i)))
                                              .string()));
      std::vector<std::string> again;
      for (std::size_t i = 0; i < running.size(); ++i) {
        const int code = qg::test::Wait(running[i]);
        const std::string errors = qg::test::Slurp(running[i].errPath);
        if (code == 0) {
          ++imported;
        } else {
          EXPECT_NE(errors.find(kBusy), std::string::npos) << errors;
          ++busy;
          again.push_back(pending[i]);
        }
      }
      pending = again;
    }
    EXPECT_TRUE(pending.empty());
  }
  companion.Stop();

  const std::vector<std::string> drawings = Drawings(dir / "c.dxf");
  EXPECT_EQ(int(drawings.size()), imported) << "one drawing per import served, none for one refused";
  EXPECT_EQ(imported, 4);
  for (const std::string& r : ReadReports(drawings)) EXPECT_EQ(alone.count(r), 1u) << "a drawing of one workbook";
  std::printf("%d of the imports were told the companion was busy\n", busy);
}

TEST_F(OneImportAtATime, AKilledImportLeavesTheNextDrawingItsOwnTable) {
  const fs::path dir = TestDir();
  const std::string big = MakeWorkbook(dir, "big.xlsx", 2000, 20);
  const std::string alone = ConvertedAlone(kTable, dir);
  Companion companion(dir);
  ASSERT_NE(companion.Window(), nullptr) << companion.Errors();

  auto killed = qg::test::Spawn({QG_QUILLGRID_EXE, "import", big}, (dir / "killed").string());
  const pid_t pid = killed.pid;
  // A stray record of this process is refused once the big import is under way.
  const auto probe = qg::companion::test::SmallTable();
  ASSERT_TRUE(qg::test::WaitUntil([&] {
    return qg::companion::test::SendRecord(companion.Window(), nullptr, *probe[0]) == kCompanionBusy;
  })) << qg::test::Slurp(killed.errPath);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(qg::test::Wait(killed), 128 + SIGKILL);
  ASSERT_TRUE(qg::test::WaitUntil([&] {
    return companion.Errors().find("dropped the unfinished import from process " + std::to_string(pid)) !=
           std::string::npos;
  })) << companion.Errors();
  EXPECT_NE(companion.Errors().find("its process ended or closed its connection"), std::string::npos);

  const auto next = Import(kTable, dir, "next");
  EXPECT_EQ(next.code, 0) << next.err;
  companion.Stop();
  const std::vector<std::string> drawings = Drawings(dir / "c.dxf");
  ASSERT_EQ(drawings.size(), 1u);
  EXPECT_EQ(ReadReports(drawings)[0], alone) << "nothing of the killed import";
}

TEST_F(OneImportAtATime, ASilentImportIsDroppedAfterTheImportTimeout) {
  const fs::path dir = TestDir();
  const std::string alone = ConvertedAlone(kTable, dir);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, qg::companion::kGlobalSectionKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const DWORD seconds = 1;
  ASSERT_EQ(RegSetValueExW(key, u"ImportTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds), sizeof seconds),
            ERROR_SUCCESS);
  RegCloseKey(key);
  Companion companion(dir);
  ASSERT_NE(companion.Window(), nullptr) << companion.Errors();

  // Half a table from this process, then silence.
  const auto cells = qg::companion::test::SmallTable();
  SendMessageW(companion.Window(), WM_TABLE_SIZE, 2, 3);
  qg::companion::test::SendRecord(companion.Window(), nullptr, *cells[0]);
  ASSERT_TRUE(qg::test::WaitUntil([&] {
    return companion.Errors().find("dropped the unfinished import from process " + std::to_string(::getpid()) +
                                   " (1 table, 1 of 6 cells): nothing arrived for 1 s") != std::string::npos;
  })) << companion.Errors();
  // What this process sends afterwards belongs to no import and completes none.
  EXPECT_EQ(qg::companion::test::SendRecord(companion.Window(), nullptr, *cells[1]), TRUE);
  EXPECT_EQ(SendMessageW(companion.Window(), WM_COMPANION_SIGNAL, 0, IMPORT_DONE), kCompanionBusy);

  const auto next = Import(kTable, dir, "next");
  EXPECT_EQ(next.code, 0) << next.err;
  companion.Stop();
  const std::vector<std::string> drawings = Drawings(dir / "c.dxf");
  ASSERT_EQ(drawings.size(), 1u);
  EXPECT_EQ(ReadReports(drawings)[0], alone);
}

// The resident memory of a process, in KiB (0 when it cannot be read).
long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The label of import `n` (0-based), in the first cell of its table: fixed width, so that no
// label holds another.
std::string Label(int n) {
  char s[16];
  std::snprintf(s, sizeof s, "%c%05d", n % 2 ? 'B' : 'A', n);
  return s;
}

// Imports first .. first + count - 1 from two processes of their own taking turns (a token
// passed through pipes: the first sends the even ones, the second the odd ones). True when both
// processes saw every message of theirs served.
bool ImportsInTurn(HWND window, int first, int count) {
  int toSecond[2], toFirst[2];
  if (::pipe(toSecond) != 0 || ::pipe(toFirst) != 0) return false;
  auto sender = [&](int parity, int wait, int pass) -> pid_t {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const auto cells = qg::companion::test::SmallTable();
    bool ok = true;
    char token = 0;
    for (int n = first; n < first + count; ++n) {
      if (n % 2 != parity) continue;
      if (n != first && ::read(wait, &token, 1) != 1) ::_exit(2);
      std::string label = Label(n);
      qg::companion::test::SetField(cells[0]->szText, std::u16string(label.begin(), label.end()).c_str());
      ok &= SendMessageW(window, WM_TABLE_SIZE, 2, 3) == 0;
      for (const auto& c : cells) ok &= qg::companion::test::SendRecord(window, nullptr, *c) == TRUE;
      ok &= SendMessageW(window, WM_COMPANION_SIGNAL, 0, IMPORT_DONE) == 0;
      if (::write(pass, &token, 1) != 1) ::_exit(2);
    }
    ::_exit(ok ? 0 : 1);
  };
  const pid_t even = sender(first % 2, toFirst[0], toSecond[1]);
  const pid_t odd = sender((first + 1) % 2, toSecond[0], toFirst[1]);
  for (int fd : {toSecond[0], toSecond[1], toFirst[0], toFirst[1]}) ::close(fd);
  bool ok = true;
  for (pid_t pid : {even, odd}) {
    int status = 0;
    ok &= ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

TEST_F(OneImportAtATime, AThousandImportsInTurnFromTwoProcessesKeepItsMemoryFlatAndDrawEachOwnTable) {
  const fs::path dir = TestDir();
  Companion companion(dir);
  ASSERT_NE(companion.Window(), nullptr) << companion.Errors();

  constexpr int kWarmUp = 100, kImports = 1000;
  ASSERT_TRUE(ImportsInTurn(companion.Window(), 0, kWarmUp)) << companion.Errors();
  const long before = ResidentKiB(companion.Pid());
  ASSERT_TRUE(ImportsInTurn(companion.Window(), kWarmUp, kImports - kWarmUp)) << companion.Errors();
  const long after = ResidentKiB(companion.Pid());
  std::printf("companion resident memory: %ld KiB after %d imports, %ld KiB after %d\n", before, kWarmUp, after,
              kImports);
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer holds freed memory back, so its resident size says nothing
  EXPECT_LE(after, before + before / 10) << "KiB after " << kWarmUp << ": " << before << ", after " << kImports
                                         << ": " << after;
#endif
  companion.Stop();
  EXPECT_EQ(companion.Errors().find("dropped"), std::string::npos) << companion.Errors();

  // Each drawing holds its own import's label and table, and no other import's label.
  const std::vector<std::string> drawings = Drawings(dir / "c.dxf");
  ASSERT_EQ(int(drawings.size()), kImports);
  for (int n = 0; n < kImports; ++n) {
    const std::string text = qg::test::Slurp(drawings[std::size_t(n)]);
    int labels = 0;
    for (std::size_t at = 0; (at = text.find_first_of("AB", at)) != std::string::npos; ++at)
      if (at + 6 <= text.size() && std::all_of(text.begin() + long(at) + 1, text.begin() + long(at) + 6, ::isdigit))
        ++labels;
    EXPECT_NE(text.find(Label(n)), std::string::npos) << drawings[std::size_t(n)];
    EXPECT_EQ(labels, 1) << drawings[std::size_t(n)];
    EXPECT_NE(text.find("Price"), std::string::npos) << drawings[std::size_t(n)];
    if (HasFailure()) break;
  }
  // The first and the last also read back whole in the independent reader.
  for (const std::string& r : ReadReports({drawings.front(), drawings.back()})) {
    std::vector<std::string> texts;
    const Json report = Json::Parse(r);
    for (const auto& [name, block] : report["blocks"].o)
      for (const Json& e : block["entities"].a)
        if (e["type"].s == "MTEXT") texts.push_back(e["plain"].s);
    EXPECT_EQ(texts.size(), 3u) << r;
  }
}

// The IMAGE paths of a drawing's report.
void ImagePaths(const Json& v, std::vector<std::string>* out) {
  if (v["type"].s == "IMAGE") out->push_back(v["path"].s);
  for (const Json& x : v.a) ImagePaths(x, out);
  for (const auto& [k, x] : v.o) ImagePaths(x, out);
}

TEST_F(OneImportAtATime, FortyConversionsWithPicturesAtOnceLinkTheirOwnPictures) {
  const fs::path dir = TestDir();
  // A relative pictures folder lies in each drawing's folder (CurDrawingFolder).
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, qg::companion::kGlobalSectionKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string folder = u"Pictures";
  ASSERT_EQ(RegSetValueExW(key, u"PicturesFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           DWORD((folder.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  constexpr int kRuns = 40;
  std::vector<qg::test::Spawned> runs;
  std::vector<std::string> dxfs;
  for (int i = 0; i < kRuns; ++i) {
    const fs::path out = dir / std::to_string(i);
    fs::create_directories(out);
    dxfs.push_back((out / "d.dxf").string());
    runs.push_back(qg::test::Spawn({QG_QUILLGRID_EXE, "convert", kPictures, "-o", dxfs.back()}, (out / "run").string()));
  }
  for (auto& r : runs) {
    EXPECT_EQ(qg::test::Wait(r), 0) << qg::test::Slurp(r.errPath);
  }
  const std::vector<std::string> reports = ReadReports(dxfs);
  for (int i = 0; i < kRuns; ++i) {
    std::vector<std::string> paths;
    ImagePaths(Json::Parse(reports[std::size_t(i)]), &paths);
    EXPECT_EQ(paths.size(), 2u) << dxfs[std::size_t(i)];
    const fs::path own = dir / std::to_string(i) / "Pictures";
    for (const std::string& p : paths) {
      EXPECT_EQ(fs::path(p).lexically_normal().parent_path(), own) << dxfs[std::size_t(i)] << " links " << p;
      EXPECT_TRUE(fs::exists(p)) << p;
    }
  }
}

}  // namespace
