/*
 * Tests captures of link messages end to end: written to a file, read back, replayed into a
 * session and dumped as JSON. One six-message import feeds three of the tests, so the offsets,
 * message counts and line indexes they expect depend on its order and record sizes. One of its
 * records is malformed on purpose, to show that a bad record is reported without stopping what
 * follows. Broken captures are built by cutting or patching the encoded bytes of good ones. The
 * last test takes its cases from the cell record's field table, so it checks offsets rather than
 * sample values.
 */
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "companion/capture.h"
#include "companion/record_decode.h"
#include "json_value.h"
#include "link/record_fields.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Call this only from a running test, because the folder name is built from current_test_info(). A
// test that stops at a failed ASSERT leaves its folder behind; removing the folder first keeps
// such leftovers out of a later run with the same seed.
fs::path TempDir() {
  fs::path d = fs::temp_directory_path() /
               ("qg_capture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The order matters to the callers: entry 4 is the malformed record and entry 5 the closing
// signal, and both are looked up by position or by offset from the end.
std::vector<LinkMessage> SampleImport() {
  std::vector<LinkMessage> m;
  m.push_back(TableSize(1, 2));
  auto a = MakeCell(0, 0, 48, 15);
  // Characters outside ASCII and embedded quotes make the JSON test cover both text conversion and
  // escaping.
  SetField(a->szText, u"漢字 \"q\"");
  m.push_back(Record(*a));
  m.push_back(Record(*MakeCell(48, 0, 48, 15)));
  auto sh = MakeShape(1, 9, 5, 5, 20, 10);
  m.push_back(Record(*sh));
  // Ten bytes are too few for a record, so a session rejects it and the JSON dump writes an error
  // line. The capture file itself still stores it unchanged.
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
  // A 12-byte file header, six entry headers of 24 bytes, two cell records of 13064, one shape
  // record of 5072 and the 10-byte bad record make 31366 bytes. The size message and the signal
  // add no data of their own.
  EXPECT_EQ(fs::file_size(path), 12 + 6 * 24 + 13064 * 2 + 5072 + 10);
  std::ifstream in(path, std::ios::binary);
  std::string head(12, '\0');
  in.read(head.data(), 12);
  // The explicit length keeps the three zero bytes that end the version; without it the string
  // would stop at the first of them.
  EXPECT_EQ(head, std::string("QGCAP\r\n\x1a\x01\0\0\0", 12));  // the signature and version 1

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
  // An assertion rather than an expectation, since the lines below index the first table.
  ASSERT_EQ(s.Tables().size(), 1u);
  EXPECT_EQ(s.Tables()[0].cells.size(), 2u);
  EXPECT_EQ(s.Tables()[0].shapes.size(), 1u);
  // The 10-byte record is counted as rejected, yet the signal after it still arrives and completes
  // the import.
  EXPECT_EQ(s.Counters().rejectedRecords, 1u);
  EXPECT_TRUE(s.ImportDone());
  fs::remove_all(dir);
}

// The writer goes out of scope without Close. Checking that the whole folder is empty, not just
// that x.bin is absent, also catches a temporary file left there.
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

// Every message of a capture read both ways the reader has: with its bytes, and past them (on
// a regular file by seeking, through a pipe by reading): the count of messages before the end or
// the broken entry, and the error then.
struct ReadOutcome {
  std::size_t messages = 0;
  std::string error;  // empty: the capture ended well
};

// A null message pointer asks the reader to skip the data. If Open fails, the outcome has zero
// messages and the error from Open; otherwise the loop stops at the first result that is not a
// message, and the error is kept unless that result is the end.
ReadOutcome ReadAll(const std::string& path, bool keepBytes) {
  ReadOutcome out;
  CaptureReader reader;
  if (!reader.Open(path, &out.error)) return out;
  LinkMessage m;
  CaptureReader::Result r;
  while ((r = reader.Next(keepBytes ? &m : nullptr, &out.error)) == CaptureReader::kMessage) ++out.messages;
  if (r == CaptureReader::kEnd) out.error.clear();
  return out;
}

// The same through a fifo, which the reader cannot seek in.
ReadOutcome ReadThroughPipe(const fs::path& dir, const std::string& bytes) {
  const std::string fifo = (dir / "pipe").string();
  fs::remove(fifo);
  if (::mkfifo(fifo.c_str(), 0600) != 0) return {0, "mkfifo failed"};
  // A reader that stops early closes the pipe under the writer, whose writes then fail.
  std::signal(SIGPIPE, SIG_IGN);
  // The writer needs its own thread because opening a fifo blocks until the other end is opened
  // too. The stream is a temporary, so it closes at the end of the statement and the reader then
  // sees the end of the data.
  std::thread writer([&] {
    std::ofstream(fifo, std::ios::binary) << bytes;  // opens once the reader opens the pipe
  });
  ReadOutcome out = ReadAll(fifo, false);
  // ReadAll has destroyed its reader by now, which closes the pipe, so a writer still blocked on a
  // full pipe fails and ends instead of hanging this join.
  writer.join();
  return out;
}

TEST(Capture, ReaderRefusesWhatIsNotACaptureAndNamesBrokenEntries) {
  const fs::path dir = TempDir();
  const std::string header = CaptureFileHeader();
  std::string good;
  for (const auto& m : SampleImport()) good += EncodeCaptureMessage(m);
  std::string huge = EncodeCaptureMessage(TableSize(1, 1));
  // Bytes 20 to 23 of an entry header hold the byte count, here set to 4294967295. The entry
  // carries no data, so the expected error shows that the limit is checked before the data is
  // looked for.
  huge[20] = huge[21] = huge[22] = huge[23] = char(0xFF);
  std::string version2 = header;
  // The version follows the 8-byte signature, and this is its lowest byte.
  version2[8] = 2;
  // The signal is a bare 24-byte header, so it starts 24 bytes before the end: 12 + 31354 - 24 =
  // 31342.
  const std::size_t lastOffset = 12 + good.size() - 24;  // of the IMPORT_DONE signal
  const struct {
    const char* name;
    std::string bytes;
    // Entries read whole before the end or the error. Entries are numbered from 0, so this is also
    // the number of the broken one in the error text.
    std::size_t messages;
    std::string error;  // the end of the message; empty: read to its end
  } cases[] = {
      {"empty", "", 0, ": not a capture file (it is empty)"},
      {"text", "Windows Registry Editor Version 5.00\r\n", 0,
       ": not a capture file (it does not start with the capture signature)"},
      {"zeros", std::string(4096, '\0'), 0, ": not a capture file (it does not start with the capture signature)"},
      {"messages without the header", good, 0, ": not a capture file (it does not start with the capture signature)"},
      {"signature cut short", header.substr(0, 7), 0, ": not a capture file (it does not start with the capture signature)"},
      {"another version", version2 + good, 0, ": a capture of format version 2 (this program reads version 1)"},
      {"header alone", header, 0, ""},
      {"whole", header + good, 6, ""},
      {"data cut short", header + good.substr(0, good.size() - 30), 4,
       ": message 4 at offset " + std::to_string(12 + 24 * 4 + 13064 * 2 + 5072) +
           ": truncated data (10 bytes announced)"},
      {"header cut short", header + good.substr(0, good.size() - 14), 5,
       ": message 5 at offset " + std::to_string(lastOffset) + ": truncated header"},
      {"byte count beyond the limit", header + huge, 0,
       ": message 0 at offset 12: byte count 4294967295 exceeds the limit"},
  };
  // Cutting 30 bytes removes the 24-byte signal and 6 of the 10 data bytes before it, so message 4
  // breaks at offset 31308. Cutting 14 leaves 10 bytes of the last header, so message 5 breaks
  // instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "c.cap").string();
    // The temporary stream is flushed and closed at the end of this statement, before the reads
    // below open the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    for (const ReadOutcome& got : {ReadAll(path, true), ReadAll(path, false), ReadThroughPipe(dir, c.bytes)}) {
      EXPECT_EQ(got.messages, c.messages);
      if (c.error.empty()) {
        EXPECT_EQ(got.error, "");
      } else {
        // Only the end is compared, because the text begins with the path and the fifo's path
        // differs from the file's.
        EXPECT_TRUE(got.error.size() >= c.error.size() &&
                    got.error.compare(got.error.size() - c.error.size(), c.error.size(), c.error) == 0)
            << got.error;
      }
    }
    std::vector<LinkMessage> kept;
    std::string error;
    EXPECT_EQ(ReadCapture(path, &kept, &error), c.error.empty());
    // Messages read before a broken entry stay in the vector even though ReadCapture returns
    // false.
    EXPECT_EQ(kept.size(), c.messages);
    if (!c.error.empty()) EXPECT_EQ(error, path + c.error);
  }

  std::string error;
  CaptureReader device;
  // This device never ends, so the refusal has to come from the first bytes rather than from
  // reading it through.
  EXPECT_FALSE(device.Open("/dev/zero", &error));
  EXPECT_EQ(error, "/dev/zero: not a capture file (it does not start with the capture signature)");
  CaptureReader folder;
  EXPECT_FALSE(folder.Open(dir.string(), &error));
  EXPECT_EQ(error, dir.string() + ": not a capture file (a folder)");
  CaptureReader missing;
  EXPECT_FALSE(missing.Open("/nonexistent/dir/file.bin", &error));
  EXPECT_EQ(error, "cannot open /nonexistent/dir/file.bin: No such file or directory");
  fs::remove_all(dir);
}

TEST(Capture, JsonDumpDecodesEveryField) {
  std::ostringstream os;
  CaptureJsonWriter json(os);
  for (const LinkMessage& m : SampleImport()) json.Write(m);
  std::vector<std::string> lines;
  std::istringstream is(os.str());
  for (std::string l; std::getline(is, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find("\"msg\":\"WM_TABLE_SIZE\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"rows\":1,\"columns\":2"), std::string::npos);
  EXPECT_NE(lines[1].find("\"row\":0,\"column\":0"), std::string::npos);
  EXPECT_NE(lines[1].find("\"szText\":\"漢字 \\\"q\\\"\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"edgeBottom\":{\"nLineStyle\":-4142"), std::string::npos);
  EXPECT_NE(lines[1].find("\"nTextFlags\":0"), std::string::npos);
  // The second cell starts at 48, right after the first one's width of 48, and so is dumped as
  // column 1.
  EXPECT_NE(lines[2].find("\"row\":0,\"column\":1"), std::string::npos);
  EXPECT_NE(lines[3].find("\"kind\":\"shape\""), std::string::npos);
  EXPECT_NE(lines[3].find("\"nAutoShapeType\":9"), std::string::npos);
  EXPECT_NE(lines[4].find("\"error\":\"record of 10 bytes"), std::string::npos);
  EXPECT_NE(lines[5].find("\"signal\":\"IMPORT_DONE\""), std::string::npos);
}

}  // namespace
}  // namespace qg::companion

namespace qg::companion {
namespace {

using namespace test;

// Sizes are compared first, which keeps the indexed loop below within both arrays.
bool Same(const test::Json& a, const test::Json& b) {
  if (a.kind != b.kind || a.b != b.b || a.n != b.n || a.s != b.s || a.a.size() != b.a.size() ||
      a.o.size() != b.o.size())
    return false;
  for (std::size_t i = 0; i < a.a.size(); ++i)
    if (!Same(a.a[i], b.a[i])) return false;
  for (const auto& [k, v] : a.o)
    if (!Same(v, b[k])) return false;
  return true;
}

// Each field of the cell record's table, marked in turn in the bytes of a real record: the dump
// shows the mark under the field's name and nowhere else, and the decoder reads the text fields
// from the same places.
TEST(Capture, JsonDumpAndDecoderReadEachFieldWhereItsTableSaysItLies) {
  const auto cell = MakeCell(0, 0, 48, 15);
  const LinkMessage plain = Record(*cell);
  const auto dump = [](const LinkMessage& m) {
    std::ostringstream os;
    CaptureJsonWriter json(os);
    json.Write(TableSize(1, 1));
    json.Write(m);
    const std::string text = os.str();
    // Drops the line of the size message, leaving the record's line alone to parse.
    return test::Json::Parse(text.substr(text.find('\n') + 1));
  };
  const test::Json before = dump(plain);
  std::size_t texts = 0;
  for (const link::RecordField& f : link::kCellRecordFields) {
    if (f.name == "cbSize") continue;  // a changed size is another record
    LinkMessage marked = plain;
    std::uint8_t* p = marked.bytes.data() + f.offset;
    // Copies the low bytes of the value, which relies on little-endian order: 5 in a two-byte
    // field becomes 05 00.
    const auto mark = [&](std::uint32_t v, std::size_t n) { std::memcpy(p, &v, n); };
    double expected = 0;
    switch (f.kind) {
      case link::FieldKind::kF64: {
        const double v = 1234.5;
        std::memcpy(p, &v, 8);
        expected = v;
        break;
      }
      // Four bytes are two UTF-16 units, Q and a zero, so the text reads as just Q whatever
      // followed it.
      case link::FieldKind::kText: mark(u'Q', 4); break;  // and a terminator
      case link::FieldKind::kEdge:
      case link::FieldKind::kLine: mark(77, 4); expected = 77; break;  // its first field
      default: mark(5, std::min<std::size_t>(f.size, 4)); expected = 5; break;
    }
    const test::Json after = dump(marked);
    const std::string name(f.name);
    if (f.kind == link::FieldKind::kText) {
      EXPECT_EQ(after[name].s, "Q") << name;
      CellData c, u;
      ASSERT_EQ(DecodeCellRecord(marked.bytes.data(), marked.bytes.size(), &c), DecodeStatus::kOk);
      ASSERT_EQ(DecodeCellRecord(plain.bytes.data(), plain.bytes.size(), &u), DecodeStatus::kOk);
      // The order here must match the order of the text fields in the table, because the running
      // count of text fields picks the entry expected to change.
      const auto fields = [](const CellData& d) {
        return std::vector<std::u16string>{d.address,  d.mergeAddress, d.text,        d.formula,
                                           d.fontRuns, d.fontName,     d.areaAddress, d.sheetName};
      };
      std::vector<std::u16string> want = fields(u);
      want[texts] = u"Q";
      EXPECT_EQ(fields(c), want) << name;
      ++texts;
    } else if (f.kind == link::FieldKind::kEdge || f.kind == link::FieldKind::kLine) {
      EXPECT_EQ(after[name]["nLineStyle"].n, expected) << name;
    } else {
      EXPECT_EQ(after[name].n, expected) << name;
    }
    for (const auto& [key, value] : before.o)
      if (key != name) {
        EXPECT_TRUE(Same(value, after[key])) << "marking " << name << " changed " << key;
      }
  }
  // Guards against the loop passing without having met all eight text fields.
  EXPECT_EQ(texts, 8u);
}

}  // namespace
}  // namespace qg::companion
