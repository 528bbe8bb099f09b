// quillgrid convert over several workbooks, a folder of them, and --watch: a broken workbook is
// told on its own line while the others are drawn; a watched workbook saved through a temporary
// and a rename is drawn again each time, and the drawing is never seen half written.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/tests/process.h"
#include "companion/tests/isolation.h"

namespace {

namespace fs = std::filesystem;
using qg::test::IsolatedEnvironment;

// These workbooks serve as inputs and as sources for copies, and no test names one as an output. A
// test that overwrites, breaks or watches a workbook does so on a copy in its own folder.
const std::string kTable = QG_APP_FIXTURES "/table.xlsx";
const std::string kBasic = QG_SOURCE_DIR "/testdata/xlsx/basic.xlsx";

// The folder is named after the running test, so this has to be called from inside a test body,
// where current_test_info() is not null. It is emptied first, so leftovers of an earlier run
// cannot satisfy a check; a second call in the same test would delete what the first one prepared.
fs::path Dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path d = IsolatedEnvironment::Root() / "out" / info->name();
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// A workbook that is not one: the first part of a real one.
void WriteBroken(const fs::path& path) {
  // An xlsx is a zip package, whose central directory stands at the end. Keeping only the first
  // third loses it, so the file still begins like a workbook but cannot be opened as one.
  const std::string whole = qg::test::Slurp(kTable);
  std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() / 3);
}

// Sorted because directory_iterator gives entries in no set order, and the callers compare with
// fixed lists. It does not go into subfolders, and it throws when dir is missing, which fails the
// test.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Counts matches that do not overlap, since the search resumes after each match: "aa" is found
// twice in "aaaa". `what` must not be empty, or `at` would never move on and the loop would not
// end.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(ConvertBatch, ABrokenWorkbookIsToldAndTheOthersAreDrawn) {
  const fs::path dir = Dir();
  fs::copy_file(kTable, dir / "a.xlsx");
  WriteBroken(dir / "b.xlsx");
  fs::copy_file(kBasic, dir / "c.xlsx");
  // The broken workbook stands between two good ones, so c.dxf can only appear if the run goes on
  // after the failure. The folder "out" is not made here; the converter has to create it, and the
  // trailing slash marks it as a folder.
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", (dir / "a.xlsx").string(), (dir / "b.xlsx").string(),
                                (dir / "c.xlsx").string(), "-o", (dir / "out/").string()},
                               (dir / "run").string());
  // One failed workbook is enough for exit code 1, even though the other two were converted.
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(Names(dir / "out"), (std::vector<std::string>{"a.dxf", "c.dxf"}));
  // One line for the broken workbook; besides it at most the add-in's registration.
  std::istringstream lines(r.err);
  // Lines are counted by the workbook's name, so a second message about b.xlsx makes told 2 and
  // fails, while a line that does not name it must be about registering.
  int told = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("b.xlsx") != std::string::npos) ++told;
    else EXPECT_NE(line.find("registering"), std::string::npos) << line;
  }
  EXPECT_EQ(told, 1) << r.err;
  EXPECT_EQ(Count(r.out, "wrote "), 2u) << r.out;
  EXPECT_NE(r.out.find("quillgrid convert: 2 converted, 1 failed\n"), std::string::npos) << r.out;
}

TEST(ConvertBatch, AFolderConvertsEachWorkbookInItAndLeavesLockFilesAlone) {
  const fs::path dir = Dir();
  fs::create_directories(dir / "books");
  fs::copy_file(kTable, dir / "books" / "one.xlsx");
  // The upper-case extension checks that workbooks are recognised whatever the case of their
  // extension, and that the drawing's name is the stem plus .dxf: two.XLSM gives two.dxf.
  fs::copy_file(kBasic, dir / "books" / "two.XLSM");
  // Both lock files end in .xlsx and hold broken content. If either were taken for a workbook, the
  // run would count a failure and exit with 1 instead of 0.
  WriteBroken(dir / "books" / "~$one.xlsx");      // the lock file one program leaves
  WriteBroken(dir / "books" / ".~lock.one.xlsx");  // and another's
  std::ofstream(dir / "books" / "notes.txt") << "not a workbook";
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", (dir / "books").string(), "-o", (dir / "out/").string()},
                               (dir / "run").string());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Names(dir / "out"), (std::vector<std::string>{"one.dxf", "two.dxf"}));
  EXPECT_NE(r.out.find("2 converted, 0 failed"), std::string::npos) << r.out;
}

TEST(ConvertBatch, WhatCannotWorkIsRefusedBeforeAnyDrawing) {
  const fs::path dir = Dir();
  fs::create_directories(dir / "x");
  fs::create_directories(dir / "empty");
  fs::copy_file(kTable, dir / "a.xlsx");
  fs::copy_file(kBasic, dir / "x" / "a.xlsx");
  std::ofstream(dir / "file.dxf") << "keep";
  const std::string a = (dir / "a.xlsx").string(), xa = (dir / "x" / "a.xlsx").string();
  // Each case gives the arguments after "convert", the exit code and a piece of the message. A
  // combination of arguments that makes no sense ends with 2; the folder without workbooks is a
  // sound command with nothing to do and ends with 1.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{a, xa, "-o", (dir / "out/").string()}, 2, "the same file"},
      {{a, kBasic, "-o", (dir / "file.dxf").string()}, 2, "-o names a folder"},
      {{a, kBasic, "-o", (dir / "nofolder").string()}, 2, "end it with /"},
      {{a, kBasic, "-o", (dir / "out/").string(), "--watch"}, 2, "--watch follows one workbook"},
      {{a, kBasic, "-o", (dir / "out/").string(), "--preview", (dir / "p.png").string()}, 2, "--preview"},
      {{(dir / "empty").string(), "-o", (dir / "out/").string()}, 1, "holds no workbook"},
      {{a, "-o", "-", "--watch"}, 2, "--watch writes a file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{QG_QUILLGRID_EXE, "convert"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = qg::test::Run(args, (dir / "run").string());
    EXPECT_EQ(r.code, c.code) << c.says << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.out, "wrote "), 0u) << c.says;
  }
  // In the first case a.xlsx and x/a.xlsx would both become out/a.dxf. Neither may be drawn, not
  // even the one that comes first.
  EXPECT_FALSE(fs::exists(dir / "out" / "a.dxf"));
  EXPECT_EQ(qg::test::Slurp((dir / "file.dxf").string()), "keep");
}

// Saves `from` over `path` as spreadsheet programs do: a temporary beside it, renamed over it.
void SaveOver(const std::string& from, const fs::path& path) {
  // The temporary is in the workbook's own folder so that the rename stays within one file system
  // and replaces the file in one step; the path never goes missing. Its name has no ".dxf", so the
  // search for leftovers at the end of the watch test does not trip over it.
  const fs::path temporary = path.parent_path() / "save.tmp";
  fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
  fs::rename(temporary, path);
}

TEST(ConvertWatch, EachSaveIsDrawnAgainWholeAndABrokenSaveKeepsTheLastDrawing) {
  const fs::path dir = Dir();
  const fs::path book = dir / "book.xlsx", dxf = dir / "book.dxf";
  fs::copy_file(kTable, book);
  auto watch = qg::test::Spawn({QG_QUILLGRID_EXE, "convert", book.string(), "-o", dxf.string(), "--watch"},
                               (dir / "watch").string());
  // Both counters read the whole output since the start, so they only grow: after the second save
  // they are expected to be 2, not 1.
  auto drawn = [&] { return Count(qg::test::Slurp(watch.outPath), "wrote "); };
  auto watching = [&] { return Count(qg::test::Slurp(watch.errPath), "watching "); };

  // Whenever the drawing is there it is whole: a DXF ends with its EOF group.
  std::atomic<bool> done = false;
  // looks counts the reads that found a drawing, partial those among them without the proper end.
  // looks is needed because partial == 0 would prove nothing if the reader had never seen a file.
  std::atomic<int> looks = 0, partial = 0;
  std::thread reader([&] {
    while (!done) {
      const std::string text = qg::test::Slurp(dxf.string());
      if (!text.empty()) {
        ++looks;
        if (text.size() < 4 || text.compare(text.size() - 4, 4, "EOF\n") != 0) ++partial;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pacing only: leave the converter a core
    }
  });

  // Waits for both counts before the next save, so that each save meets a converter that has
  // finished the drawing and is watching again. Two saves in quick succession could otherwise be
  // taken as one and upset the counts.
  ASSERT_TRUE(qg::test::WaitUntil([&] { return drawn() == 1 && watching() == 1; })) << qg::test::Slurp(watch.errPath);
  const std::string first = qg::test::Slurp(dxf.string());

  SaveOver(kBasic, book);
  ASSERT_TRUE(qg::test::WaitUntil([&] { return drawn() == 2 && watching() == 2; })) << qg::test::Slurp(watch.errPath);
  const std::string second = qg::test::Slurp(dxf.string());
  EXPECT_NE(second, first) << "the other workbook's drawing";

  SaveOver(kTable, book);
  ASSERT_TRUE(qg::test::WaitUntil([&] { return drawn() == 3 && watching() == 3; })) << qg::test::Slurp(watch.errPath);
  // The comparison is byte for byte, so it also requires that the same workbook gives the same
  // file on every drawing.
  EXPECT_EQ(qg::test::Slurp(dxf.string()), first) << "the first workbook's drawing again";

  // A save that leaves a broken workbook is told, and the drawing stays.
  WriteBroken(dir / "broken.xlsx");
  SaveOver((dir / "broken.xlsx").string(), book);
  // Only the watching count is awaited here: it rises to 4 after the failed attempt too, while the
  // drawn count has to stay at 3.
  ASSERT_TRUE(qg::test::WaitUntil([&] { return watching() == 4; })) << qg::test::Slurp(watch.errPath);
  EXPECT_NE(qg::test::Slurp(watch.errPath).find("book.xlsx: not a valid xlsx package"), std::string::npos)
      << qg::test::Slurp(watch.errPath);
  EXPECT_EQ(drawn(), 3u);
  EXPECT_EQ(qg::test::Slurp(dxf.string()), first);

  // The reader uses locals of this test by reference, so it has to be stopped and joined before
  // they go out of scope, and before its counters are judged.
  done = true;
  reader.join();
  ::kill(watch.pid, SIGINT);
  // SIGINT is 2, so the expected code is 130: a watch ends by signal and reports it as a shell
  // would.
  EXPECT_EQ(qg::test::Wait(watch), 128 + SIGINT);
  EXPECT_GT(looks.load(), 0);
  EXPECT_EQ(partial.load(), 0) << "of " << looks.load() << " looks at the drawing";
  for (const std::string& name : Names(dir))
    EXPECT_TRUE(name.find(".dxf") == std::string::npos || name == "book.dxf") << "a temporary left: " << name;
}

}  // namespace
