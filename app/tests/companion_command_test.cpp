// quillgrid companion in a process of its own, reached from this test process as the add-in
// reaches it: found by its caption, sent an import with SendMessageW across the processes. Its
// drawing must audit clean, its capture must decode with `quillgrid records`, and SIGTERM must end
// it cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/tests/process.h"
#include "companion/capture.h"
#include "companion/tests/dxf_reader.h"
#include "companion/tests/isolation.h"
#include "companion/tests/send_import.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using qg::companion::test::Json;
using qg::test::IsolatedEnvironment;

fs::path Dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path d = IsolatedEnvironment::Root() / "out" / info->name();
  fs::create_directories(d);
  return d;
}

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
  const fs::path dir = Dir();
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

TEST(CompanionCommand, TerminateEndsCleanlyWithoutDrawing) {
  const fs::path dir = Dir();
  const std::string cap = (dir / "t.cap").string();
  auto companion = qg::test::Spawn({QG_QUILLGRID_EXE, "companion", "-o", (dir / "t.dxf").string(), "--records", cap},
                                   (dir / "companion").string());
  HWND window = WaitForCompanion();
  ASSERT_NE(window, nullptr) << qg::test::Slurp(companion.errPath);
  // Half an import: the table size and one record, no IMPORT_DONE.
  const auto cells = qg::companion::test::SmallTable();
  SendMessageW(window, WM_TABLE_SIZE, 2, 3);
  qg::companion::test::SendRecord(window, nullptr, *cells[0]);
  ::kill(companion.pid, SIGTERM);
  EXPECT_EQ(qg::test::Wait(companion), 0) << qg::test::Slurp(companion.errPath);
  EXPECT_FALSE(fs::exists(dir / "t.dxf"));
  EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), nullptr);
  // What arrived is kept in the capture; no temporary file stays.
  const auto records = qg::test::Run({QG_QUILLGRID_EXE, "records", cap}, (dir / "records").string());
  ASSERT_EQ(records.code, 0) << records.err;
  EXPECT_EQ(JsonLines(records.out).size(), 2u);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

TEST(CompanionCommand, UnwritableOutputRefusedBeforeStarting) {
  const fs::path dir = Dir();
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "companion", "-o", (dir / "no" / "x.dxf").string(), "--once"},
                               (dir / "companion").string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
  EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), nullptr);
}

TEST(RecordsCommand, BadCapturesFailWithOneMessage) {
  const fs::path dir = Dir();
  // A whole message followed by a header that announces more bytes than the file holds.
  std::string bytes = qg::companion::EncodeCaptureMessage({WM_TABLE_SIZE, 1, 1, {}});
  std::string second = qg::companion::EncodeCaptureMessage({WM_COPYDATA, 0, 0, std::vector<std::uint8_t>(100, 1)});
  const struct {
    const char* name;
    std::string content;
    const char* expect;
  } cases[] = {
      {"truncated_data", bytes + second.substr(0, 60), "message 1 at offset 24: truncated data"},
      {"truncated_header", bytes + second.substr(0, 10), "message 1 at offset 24: truncated header"},
      {"oversized", bytes.substr(0, 20) + std::string("\xff\xff\xff\x7f", 4), "exceeds the limit"},
  };
  for (const auto& c : cases) {
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary) << c.content;
    const auto r = qg::test::Run({QG_QUILLGRID_EXE, "records", path}, (dir / c.name).string() + "-run");
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  const auto missing = qg::test::Run({QG_QUILLGRID_EXE, "records", (dir / "none").string()}, (dir / "m").string());
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

}  // namespace
