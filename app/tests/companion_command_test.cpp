// quillgrid companion in a process of its own, reached from this test process as the add-in
// reaches it: found by its caption, sent an import with SendMessageW across the processes. Its
// drawing must audit clean, its capture must decode with `quillgrid records`, and SIGTERM must end
// it cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tests/process.h"
#include "app/tests/test_output.h"
#include "companion/tests/dxf_reader.h"
#include "companion/tests/isolation.h"
#include "companion/tests/send_import.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using qg::companion::test::Json;
using qg::test::IsolatedEnvironment;
using qg::test::TestDir;

HWND WaitForCompanion() {
  HWND found = nullptr;
  qg::test::WaitUntil([&] { return (found = FindWindowW(nullptr, kCompanionWindowCaption)) != nullptr; });
  return found;
}

std::vector<Json> JsonLines(const std::string& text) {
  std::vector<Json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(Json::Parse(line));
  return out;
}

TEST(CompanionCommand, OtherProcessImportBecomesAuditedDrawingAndCapture) {
  const fs::path dir = TestDir();
  const std::string dxf = (dir / "c.dxf").string(), cap = (dir / "c.cap").string();
  auto companion = qg::test::Spawn({QG_QUILLGRID_EXE, "companion", "-o", dxf, "--preview", (dir / "c.png").string(),
                                    "--records", cap, "--once"},
                                   (dir / "companion").string());
  HWND window = WaitForCompanion();
  ASSERT_NE(window, nullptr) << qg::test::Slurp(companion.errPath);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  EXPECT_EQ(pid_t(pid), companion.pid);  // the window lives in the other process

  const auto cells = qg::companion::test::SmallTable();
  qg::companion::test::SendImport(window, 2, 3, cells);
  ASSERT_EQ(qg::test::Wait(companion), 0) << qg::test::Slurp(companion.errPath);
  EXPECT_EQ(qg::test::Slurp(companion.outPath), "wrote " + dxf + " and " + (dir / "c.png").string() +
                                                    ": 1 table, 3 texts, 17 border segments, 0 fills, 0 shapes\n");

  const Json r = qg::companion::test::ReadDxfReport(dxf);
  EXPECT_EQ(r["errors"].size(), 0u);
  EXPECT_EQ(r["fixes"].size(), 0u);
  EXPECT_EQ(r["recover_errors"].size(), 0u);
  std::vector<std::string> texts;
  for (const Json& e : r["blocks"]["*U1"]["entities"].a)
    if (e["type"].s == "MTEXT") texts.push_back(e["plain"].s);
  EXPECT_EQ(texts, (std::vector<std::string>{"Item", "Count", "Price"}));
  EXPECT_TRUE(fs::exists(dir / "c.png"));

  const auto records = qg::test::Run({QG_QUILLGRID_EXE, "records", cap}, (dir / "records").string());
  ASSERT_EQ(records.code, 0) << records.err;
  const std::vector<Json> lines = JsonLines(records.out);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.front()["msg"].s, "WM_TABLE_SIZE");
  EXPECT_EQ(lines.front()["rows"].n, 2);
  EXPECT_EQ(lines.front()["columns"].n, 3);
  for (std::size_t i = 1; i < 7; ++i) {
    EXPECT_EQ(lines[i]["msg"].s, "WM_COPYDATA");
    EXPECT_EQ(lines[i]["kind"].s, "cell");
    EXPECT_EQ(lines[i]["cbData"].n, 13064);
    EXPECT_EQ(lines[i]["row"].n, double((i - 1) / 3));
    EXPECT_EQ(lines[i]["column"].n, double((i - 1) % 3));
    EXPECT_DOUBLE_EQ(lines[i]["dLeft"].n, cells[i - 1]->dLeft);
    EXPECT_EQ(lines[i]["edgeTop"]["nLineStyle"].n, 1);
  }
  EXPECT_EQ(lines[2]["szText"].s, "Count");
  EXPECT_EQ(lines.back()["msg"].s, "WM_COMPANION_SIGNAL");
  EXPECT_EQ(lines.back()["signal"].s, "IMPORT_DONE");
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// Each stop signal ends the companion with 128 + the signal and a message; what arrived is kept
// in the capture, no drawing is made of half an import, no temporary stays.
TEST(CompanionCommand, StopSignalsEndItCleanlyWithoutDrawing) {
  const fs::path dir = TestDir();
  const struct {
    int signal;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& c : cases) {
    const std::string cap = (dir / (std::string(c.name) + ".cap")).string();
    auto companion = qg::test::Spawn({QG_QUILLGRID_EXE, "companion", "-o", (dir / "t.dxf").string(), "--records", cap},
                                     (dir / c.name).string());
    HWND window = WaitForCompanion();
    ASSERT_NE(window, nullptr) << qg::test::Slurp(companion.errPath);
    // Half an import: the table size and one record, no IMPORT_DONE.
    const auto cells = qg::companion::test::SmallTable();
    SendMessageW(window, WM_TABLE_SIZE, 2, 3);
    qg::companion::test::SendRecord(window, nullptr, *cells[0]);
    ::kill(companion.pid, c.signal);
    EXPECT_EQ(qg::test::Wait(companion), 128 + c.signal) << qg::test::Slurp(companion.errPath);
    EXPECT_NE(qg::test::Slurp(companion.errPath).find(std::string("quillgrid companion: stopped by ") + c.name + "\n"),
              std::string::npos)
        << qg::test::Slurp(companion.errPath);
    EXPECT_FALSE(fs::exists(dir / "t.dxf")) << c.name;
    EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), nullptr) << c.name;
    const auto records = qg::test::Run({QG_QUILLGRID_EXE, "records", cap}, (dir / "records").string());
    ASSERT_EQ(records.code, 0) << records.err;
    EXPECT_EQ(JsonLines(records.out).size(), 2u) << c.name;
  }
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// A stop while a drawing is being written abandons that drawing: the one before stays as it was.
TEST(CompanionCommand, StopMidDrawingKeepsTheDrawingBefore) {
  const fs::path dir = TestDir();
  const std::string book = (dir / "big.xlsx").string(), dxf = (dir / "o.dxf").string(), png = (dir / "o.png").string();
  ASSERT_EQ(std::system((std::string(QG_SYSTEM_PYTHON) + " " + QG_SOURCE_DIR + "/scripts/bench/make_workbook.py '" +
                         book + "' 400 50 > /dev/null")
                            .c_str()),
            0);
  ASSERT_EQ(qg::test::Run({QG_QUILLGRID_EXE, "register"}, (dir / "register").string()).code, 0);
  std::ofstream(dxf) << "old drawing";
  std::ofstream(png) << "old preview";
  auto companion = qg::test::Spawn({QG_QUILLGRID_EXE, "companion", "-o", dxf, "--preview", png},
                                   (dir / "companion").string());
  ASSERT_NE(WaitForCompanion(), nullptr) << qg::test::Slurp(companion.errPath);
  auto import = qg::test::Spawn({QG_QUILLGRID_EXE, "import", book}, (dir / "import").string());
  const bool seen = qg::test::WaitUntil(
      [&] {
        for (const auto& e : fs::directory_iterator(dir))
          if (e.path().filename().string().rfind("o.dxf.part-", 0) == 0) return true;
        return false;
      },
      std::chrono::seconds(60));
  ::kill(companion.pid, SIGTERM);
  EXPECT_EQ(qg::test::Wait(companion), 128 + SIGTERM) << qg::test::Slurp(companion.errPath);
  qg::test::Wait(import);
  ASSERT_TRUE(seen) << qg::test::Slurp(companion.errPath);
  const std::string err = qg::test::Slurp(companion.errPath);
  EXPECT_NE(err.find(": not written: the program was asked to stop"), std::string::npos) << err;
  EXPECT_EQ(qg::test::Slurp(dxf), "old drawing");
  EXPECT_EQ(qg::test::Slurp(png), "old preview");
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// Outputs it cannot write are refused before the window opens, with one message; a companion
// that started all the same is ended after a while rather than waited for.
TEST(CompanionCommand, BadOutputsRefusedBeforeStarting) {
  const fs::path dir = TestDir();
  const std::string out = (dir / "x.dxf").string();
  fs::create_directories(dir / "folder.dxf");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string expect;
  } cases[] = {
      {"missing folder", {"-o", (dir / "no" / "x.dxf").string()}, "does not exist"},
      {"output is a folder", {"-o", (dir / "folder.dxf").string()}, "folder.dxf: is a folder"},
      {"drawing and records the same", {"-o", out, "--records", out}, "-o " + out + " and --records " + out + " name the same file"},
      {"drawing and preview the same", {"-o", out, "--preview", (dir / "." / "x.dxf").string()}, "name the same file"},
      {"drawing to standard output", {"-o", "-"}, "standard output (-): not available"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args{QG_QUILLGRID_EXE, "companion", "--once"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = qg::test::Spawn(args, (dir / ("run" + std::to_string(n++))).string());
    int status = 0;
    if (!qg::test::WaitUntil([&] { return ::waitpid(run.pid, &status, WNOHANG) == run.pid; }, std::chrono::seconds(10))) {
      ::kill(run.pid, SIGKILL);
      ::waitpid(run.pid, &status, 0);
      ADD_FAILURE() << c.name << ": started instead of refusing";
      continue;
    }
    const std::string err = qg::test::Slurp(run.errPath);
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.name;
    EXPECT_NE(err.find("quillgrid companion: "), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    EXPECT_FALSE(fs::exists(out)) << c.name;
  }
  EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), nullptr);
}

}  // namespace
