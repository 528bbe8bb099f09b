/*
 * Exercises capture files from writing through parsing, replay and JSON output, with one
 * six-message import as the shared input. The round trip goes through a real file and then feeds
 * the parsed messages to a session, while the damage and JSON tests work in memory. Sizes, indexes
 * and counts expected by the tests follow from the order and payloads of that sample, so changing
 * it means recomputing them.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "companion/capture.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Must be called from inside a running test, because current_test_info() is null elsewhere. The
// test name in the path keeps tests in one run apart.
fs::path TempDir() {
  fs::path d = fs::temp_directory_path() /
               ("qg_capture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears leftovers from an earlier run that ended before its own cleanup; the empty-directory
  // check relies on this.
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::vector<LinkMessage> SampleImport() {
  std::vector<LinkMessage> m;
  m.push_back(TableSize(1, 2));
  auto a = MakeCell(0, 0, 48, 15);
  SetField(a->szText, u"漢字 \"q\"");
  m.push_back(Record(*a));
  m.push_back(Record(*MakeCell(48, 0, 48, 15)));
  auto sh = MakeShape(1, 9, 5, 5, 20, 10);
  m.push_back(Record(*sh));
  // Deliberately malformed: 10 bytes is too short for a cell or shape record. Capture must
  // preserve it unchanged, and replay must count it as rejected yet still reach the final signal.
  m.push_back(LinkMessage{kLinkCopyDataMessage, 7, 0, std::vector<std::uint8_t>(10, 0)});
  m.push_back(Signal(1));
  return m;
}

TEST(Capture, WriteReadReplay) {
  const fs::path dir = TempDir();
  const std::string path = (dir / "rec.bin").string();
  CaptureWriter w;
  std::string error;
  ASSERT_TRUE(w.Open(path, &error)) << error;
  const auto msgs = SampleImport();
  for (const auto& m : msgs) ASSERT_TRUE(w.Write(m));
  EXPECT_FALSE(fs::exists(path));  // only the temporary name exists until Close
  ASSERT_TRUE(w.Close(&error)) << error;
  // Six 24-byte headers, two cells, one shape and the 10-byte record; the size message and the
  // signal carry no payload.
  EXPECT_EQ(fs::file_size(path), 6 * 24 + 13064 * 2 + 5072 + 10);

  std::vector<LinkMessage> back;
  ASSERT_TRUE(ReadCapture(path, &back, &error)) << error;
  ASSERT_EQ(back.size(), msgs.size());
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    EXPECT_EQ(back[i].id, msgs[i].id);
    EXPECT_EQ(back[i].wParam, msgs[i].wParam);
    EXPECT_EQ(back[i].lParam, msgs[i].lParam);
    EXPECT_EQ(back[i].bytes, msgs[i].bytes);
  }
  CompanionSession s;
  ReplayCapture(back, s);
  ASSERT_EQ(s.Tables().size(), 1u);
  EXPECT_EQ(s.Tables()[0].cells.size(), 2u);
  EXPECT_EQ(s.Tables()[0].shapes.size(), 1u);
  EXPECT_EQ(s.Counters().rejectedRecords, 1u);
  EXPECT_TRUE(s.ImportDone());
  fs::remove_all(dir);
}

TEST(Capture, AbandonedWriterLeavesNoFile) {
  const fs::path dir = TempDir();
  {
    CaptureWriter w;
    ASSERT_TRUE(w.Open((dir / "x.bin").string(), nullptr));
    w.Write(TableSize(1, 1));
  }
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(Capture, TruncatedAndOversizedEntriesAreReported) {
  std::string good;
  for (const auto& m : SampleImport()) good += EncodeCaptureMessage(m);
  std::vector<LinkMessage> out;
  std::string error;
  ASSERT_TRUE(ParseCapture(good, &out, &error));
  EXPECT_EQ(out.size(), 6u);

  out.clear();
  // Cutting 30 bytes removes the 24-byte final signal and 6 of the 10 payload bytes before it, so
  // zero-based message 4 is the broken one.
  EXPECT_FALSE(ParseCapture(good.substr(0, good.size() - 30), &out, &error));
  EXPECT_NE(error.find("message 4 "), std::string::npos) << error;
  EXPECT_EQ(out.size(), 4u);  // the entries before the broken one are kept

  std::string huge = EncodeCaptureMessage(TableSize(1, 1));
  // Bytes 20 to 23 end the header and hold the payload length, which becomes 0xFFFFFFFF here.
  huge[20] = huge[21] = huge[22] = huge[23] = char(0xFF);
  out.clear();
  EXPECT_FALSE(ParseCapture(huge, &out, &error));
  EXPECT_NE(error.find("exceeds"), std::string::npos) << error;

  EXPECT_FALSE(ReadCapture("/nonexistent/dir/file.bin", &out, &error));
}

TEST(Capture, JsonDumpDecodesEveryField) {
  std::ostringstream os;
  DumpCaptureJson(SampleImport(), os);
  std::vector<std::string> lines;
  std::istringstream is(os.str());
  for (std::string l; std::getline(is, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find("\"msg\":\"WM_TABLE_SIZE\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"rows\":1,\"columns\":2"), std::string::npos);
  EXPECT_NE(lines[1].find("\"row\":0,\"column\":0"), std::string::npos);
  EXPECT_NE(lines[1].find("\"szText\":\"漢字 \\\"q\\\"\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"edgeBottom\":{\"nLineStyle\":-4142"), std::string::npos);
  EXPECT_NE(lines[1].find("\"nReserved2\":0"), std::string::npos);
  // The second cell starts at x 48, where the first 48-wide cell ends, hence column 1.
  EXPECT_NE(lines[2].find("\"row\":0,\"column\":1"), std::string::npos);
  EXPECT_NE(lines[3].find("\"kind\":\"shape\""), std::string::npos);
  EXPECT_NE(lines[3].find("\"nAutoShapeType\":9"), std::string::npos);
  EXPECT_NE(lines[4].find("\"error\":\"record of 10 bytes"), std::string::npos);
  EXPECT_NE(lines[5].find("\"signal\":\"IMPORT_DONE\""), std::string::npos);
}

}  // namespace
}  // namespace qg::companion
