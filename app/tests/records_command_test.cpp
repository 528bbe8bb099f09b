// quillgrid records through the real program: whatever is not a capture (/dev/zero, an empty
// file, a text file, a folder) and a capture broken further on each end with one message naming
// the file (and the message and offset) and exit status 1, never a signal, with nothing on
// standard output; through a pipe the messages before a broken one are printed first; a capture
// of 100 MB is decoded in a small, bounded amount of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/process.h"
#include "companion/capture.h"
#include "companion/tests/records.h"
#include "link/messages.h"

namespace {

namespace fs = std::filesystem;
using qg::companion::CaptureFileHeader;
using qg::companion::EncodeCaptureMessage;
using qg::companion::LinkMessage;

fs::path Dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path d = fs::temp_directory_path() / ("qg-records-" + std::to_string(::getpid())) / info->name();
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::size_t Lines(const std::string& s) { return std::size_t(std::count(s.begin(), s.end(), '\n')); }

TEST(RecordsCommand, WhatIsNotACaptureOrIsBrokenEndsWithOneMessage) {
  const fs::path dir = Dir();
  const std::string header = CaptureFileHeader();
  // A whole message followed by one that announces more bytes than the file holds.
  const std::string first = EncodeCaptureMessage({WM_TABLE_SIZE, 1, 1, {}});
  const std::string second = EncodeCaptureMessage({kLinkCopyDataMessage, 0, 0, std::vector<std::uint8_t>(100, 1)});
  fs::create_directories(dir / "folder.cap");
  const struct {
    const char* name;
    const char* content;  // null: the file is there already
    std::string path;
    std::string expect;  // what follows "quillgrid records: "
  } cases[] = {
      {"device of zeros", nullptr, "/dev/zero",
       "/dev/zero: not a capture file (it does not start with the capture signature)"},
      {"empty file", "", (dir / "empty.cap").string(), (dir / "empty.cap").string() + ": not a capture file (it is empty)"},
      {"text file", "{\"n\":0,\"msg\":\"WM_TABLE_SIZE\"}\n", (dir / "text.cap").string(),
       (dir / "text.cap").string() + ": not a capture file (it does not start with the capture signature)"},
      {"folder", nullptr, (dir / "folder.cap").string(), (dir / "folder.cap").string() + ": not a capture file (a folder)"},
      {"missing", nullptr, (dir / "none.cap").string(),
       "cannot open " + (dir / "none.cap").string() + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    if (c.content) std::ofstream(c.path, std::ios::binary) << c.content;
    const auto r = qg::test::Run({QG_QUILLGRID_EXE, "records", c.path}, (dir / "run").string());
    EXPECT_EQ(r.code, 1) << c.name;  // an exit status, not a signal
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "quillgrid records: " + c.expect + "\n") << c.name;
  }

  const struct {
    const char* name;
    std::string content;
    std::string expect;  // what follows "quillgrid records: FILE: "
  } broken[] = {
      {"truncated data", header + first + second.substr(0, 60), "message 1 at offset 36: truncated data (100 bytes announced)"},
      {"truncated header", header + first + second.substr(0, 10), "message 1 at offset 36: truncated header"},
      {"oversized", header + first.substr(0, 20) + std::string("\xff\xff\xff\x7f", 4),
       "message 0 at offset 12: byte count 2147483647 exceeds the limit"},
  };
  for (const auto& c : broken) {
    const std::string path = (dir / "broken.cap").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    const auto r = qg::test::Run({QG_QUILLGRID_EXE, "records", path}, (dir / "run").string());
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;  // the broken entry is found before anything is printed
    EXPECT_EQ(r.err, "quillgrid records: " + path + ": " + c.expect + "\n") << c.name;

    // A pipe cannot be read twice: what comes before the broken entry is printed, then the message.
    const auto piped = qg::test::Run({"/bin/sh", "-c", "cat '" + path + "' | " QG_QUILLGRID_EXE " records /dev/stdin"},
                                     (dir / "pipe").string());
    EXPECT_EQ(piped.code, 1) << c.name;
    EXPECT_EQ(Lines(piped.out), c.expect.find("message 1") == 0 ? 1u : 0u) << c.name << ": " << piped.out;
    EXPECT_EQ(piped.err, "quillgrid records: /dev/stdin: " + c.expect + "\n") << c.name;
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizer's own memory counts in the peak
#else
constexpr bool kSanitized = false;
#endif

// Runs `quillgrid records path` to its end: the exit code, standard output, and the peak memory in
// KiB. (A child's peak also counts this process's memory at the moment it starts, so the test
// keeps its own small.)
struct Decoded {
  int code = -1;
  std::string out;
  long peakKiB = 0;
};
Decoded Decode(const std::string& path, const fs::path& stem) {
  qg::test::Spawned s = qg::test::Spawn({QG_QUILLGRID_EXE, "records", path}, stem.string());
  rusage usage{};
  Decoded d;
  d.code = qg::test::Wait(s, &usage);
  d.out = qg::test::Slurp(s.outPath);
  d.peakKiB = usage.ru_maxrss;
  return d;
}

// 100 MB of cell records, decoded whole within 50 MB, and in about what a capture of one cell
// takes: the capture is read one message at a time and each line goes out as it is made (reading
// it whole took three times its size).
TEST(RecordsCommand, LargeCaptureIsDecodedInBoundedMemory) {
  const fs::path dir = Dir();
  constexpr std::size_t kCells = (100u << 20) / (24 + kCellRecordSize) + 1;
  auto write = [&](const std::string& path, std::size_t cells) {
    std::ofstream out(path, std::ios::binary);
    out << CaptureFileHeader() << EncodeCaptureMessage({WM_TABLE_SIZE, std::int64_t(cells), 1, {}});
    auto cell = qg::companion::test::MakeCell(0, 0, 48, 15);
    qg::companion::test::SetField(cell->szText, u"row");
    // One message, changed in place for each cell, so that this process stays small.
    std::string message = EncodeCaptureMessage(qg::companion::test::Record(*cell));
    for (std::size_t i = 0; i < cells; ++i) {
      const double top = 15.0 * double(i);
      const char16_t letter = char16_t(u'a' + i % 26);
      std::memcpy(&message[24 + offsetof(CellRecord, dTop)], &top, sizeof top);
      std::memcpy(&message[24 + offsetof(CellRecord, szText) + 3 * sizeof(WCHAR)], &letter, sizeof letter);
      out.write(message.data(), std::streamsize(message.size()));
    }
  };
  const std::string small = (dir / "small.cap").string(), large = (dir / "large.cap").string();
  write(small, 1);
  write(large, kCells);
  ASSERT_GE(fs::file_size(large), 100u << 20);
#if defined(__SANITIZE_ADDRESS__)
  // Freed memory waits in the sanitizer's quarantine (256 MB by default) before it is used again.
  const char* options = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", ((options ? std::string(options) + ":" : std::string()) + "quarantine_size_mb=4").c_str(), 1);
#endif
  const Decoded one = Decode(small, dir / "small");
  const Decoded all = Decode(large, dir / "large");
  ASSERT_EQ(one.code, 0);
  ASSERT_EQ(all.code, 0);
  EXPECT_EQ(Lines(all.out), kCells + 1);
  EXPECT_NE(all.out.find("\"n\":" + std::to_string(kCells) + ",\"msg\":\"WM_COPYDATA\""), std::string::npos);
  EXPECT_NE(all.out.find("\"szText\":\"rowz\""), std::string::npos);
  EXPECT_LT(all.peakKiB - one.peakKiB, 40 << 10) << "peaks " << one.peakKiB / 1024 << " and " << all.peakKiB / 1024 << " MiB";
  if (!kSanitized) EXPECT_LT(all.peakKiB, 50 << 10) << "peak " << all.peakKiB / 1024 << " MiB";
  fs::remove_all(dir);
}

}  // namespace
