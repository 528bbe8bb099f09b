// The worker that takes messages off the sending thread: order, bytes, compact cell records,
// exceptions, stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "companion/compact_record.h"
#include "companion/message_worker.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;

// What a handler saw of one message.
struct Seen {
  std::uint32_t id;
  std::int64_t wParam, lParam;
  bool hasBytes;
  std::string bytes;
  std::thread::id thread;
};

Seen SeenOf(const LinkMessageView& m) {
  return Seen{m.id, m.wParam, m.lParam, m.bytes != nullptr,
              m.bytes ? std::string(reinterpret_cast<const char*>(m.bytes), m.size) : std::string(),
              std::this_thread::get_id()};
}

// Bytes that differ from message to message, so that a slot read twice or out of turn shows.
std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(seed * 31 + i * 7 + (i >> 8));
  return b;
}

TEST(MessageWorker, HandsEveryMessageInOrderWithItsBytes) {
  // Sizes around the entries' alignment, the two record sizes, and one too large for the ring
  // (handled where it is posted). 400 rounds pass a 64 KiB ring's end many times.
  const std::size_t sizes[] = {0, 1, 31, 32, 33, 64, 5072, 13064, 13065, 200000};
  const std::size_t rings[] = {0, std::size_t(1) << 16, MessageWorker::kDefaultRingBytes};
  for (std::size_t ring : rings) {
    std::vector<Seen> seen;
    MessageWorker worker([&](const LinkMessageView& m) { seen.push_back(SeenOf(m)); }, ring);
    std::vector<LinkMessage> sent;
    for (int round = 0; round < 400; ++round) {
      for (std::size_t size : sizes) {
        if (size == 200000 && round % 50 != 0) continue;
        LinkMessage m{std::uint32_t(0x400 + size % 97), round, -round * 3, Pattern(size, round)};
        sent.push_back(m);
        worker.Post(m);
      }
    }
    // One message without bytes (a null pointer stays null).
    sent.push_back(LinkMessage{WM_TABLE_SIZE, 2, 3, {}});
    worker.Post(LinkMessageView(WM_TABLE_SIZE, 2, 3));
    worker.Drain();

    ASSERT_EQ(seen.size(), sent.size()) << "ring " << ring;
    for (std::size_t k = 0; k < sent.size(); ++k) {
      const LinkMessage& m = sent[k];
      SCOPED_TRACE("ring " + std::to_string(ring) + ", message " + std::to_string(k));
      EXPECT_EQ(seen[k].id, m.id);
      EXPECT_EQ(seen[k].wParam, m.wParam);
      EXPECT_EQ(seen[k].lParam, m.lParam);
      ASSERT_EQ(seen[k].bytes.size(), m.bytes.size());
      EXPECT_TRUE(std::equal(m.bytes.begin(), m.bytes.end(), seen[k].bytes.begin(),
                             [](std::uint8_t a, char b) { return a == std::uint8_t(b); }));
      EXPECT_EQ(seen[k].hasBytes, LinkMessageView(m).bytes != nullptr);  // null stays null
      // Only the worker handles queued messages; without a ring, and for messages too large for
      // it, the posting thread does.
      const bool here = ring == 0 || m.bytes.size() > MessageWorker::kMaxQueuedBytes;
      EXPECT_EQ(seen[k].thread == std::this_thread::get_id(), here);
    }
  }
}

// Cell records with strings of every length that matters: empty, short, a field filled to its end
// without a terminator, a long text followed by a short one (the units after the short one's
// terminator are stale in the expanded buffer).
std::vector<LinkMessage> AwkwardCells() {
  std::vector<LinkMessage> m{TableSize(4, 5)};
  auto c = MakeCell(0, 0, 48, 15);
  const std::u16string full(kCellTextUnits, u'x'), fullName(kCellFontNameUnits, u'F');
  for (int k = 0; k < 20; ++k) {
    c->dLeft = 48.0 * (k % 5);
    c->dTop = 15.0 * (k / 5);
    std::memset(c->szText, 0, sizeof c->szText);
    switch (k % 5) {
      case 0: std::memcpy(c->szText, full.data(), sizeof c->szText); break;  // no terminator
      case 1: SetField(c->szText, u"short"); break;
      case 2: break;
      case 3: SetField(c->szText, std::u16string(3000, u'y')); break;
      default: SetField(c->szText, u"a\\Pb{c}"); break;
    }
    // Bytes after the terminator that the session must not see, as a careless sender leaves them.
    if (k % 5 == 1) c->szText[10] = u'!';
    SetField(c->szFormula, k % 3 == 0 ? u"=SUM(A1:A3)" : u"");
    SetField(c->szFontRuns, k % 4 == 0 ? u"Calibri|b1|i0|s0|2:Arial|b0|i1|s0|5" : u"");
    if (k == 7)
      std::memcpy(c->szFontName, fullName.data(), sizeof c->szFontName);
    else
      SetField(c->szFontName, k % 2 ? u"Calibri" : u"Arial");
    SetField(c->szSheetName, u"Sheet" + std::u16string(1, char16_t(u'0' + k % 10)));
    c->bBold = k % 3 == 1;
    c->edgeTop.nLineStyle = k % 2 ? 1 : -4142;
    c->nFillColorIndex = k % 4 == 2 ? 6 : -4142;
    m.push_back(Record(*c));
    if (k == 9) {
      // A shape record and a cell record whose size field lies go through as they are.
      m.push_back(Record(*MakeShape(1, 1, 5, 5, 20, 10)));
      auto bad = MakeCell(0, 0, 1, 1);
      bad->cbSize = 5072;
      m.push_back(Record(*bad));
    }
  }
  m.push_back(Signal(1));
  return m;
}

void ExpectSameSession(const CompanionSession& a, const CompanionSession& b) {
  ASSERT_EQ(a.Tables().size(), b.Tables().size());
  EXPECT_EQ(a.Counters().rejectedRecords, b.Counters().rejectedRecords);
  EXPECT_EQ(a.Rejections(), b.Rejections());
  EXPECT_EQ(a.ImportDone(), b.ImportDone());
  for (std::size_t t = 0; t < a.Tables().size(); ++t) {
    const ImportedTable& x = a.Tables()[t];
    const ImportedTable& y = b.Tables()[t];
    ASSERT_EQ(x.cells.size(), y.cells.size());
    EXPECT_EQ(x.shapes.size(), y.shapes.size());
    for (std::size_t i = 0; i < x.cells.size(); ++i) {
      const TableCell& c = x.cells[i];
      const TableCell& d = y.cells[i];
      SCOPED_TRACE("cell " + std::to_string(i));
      EXPECT_EQ(c.left, d.left);
      EXPECT_EQ(c.top, d.top);
      EXPECT_TRUE(x.Look(c) == y.Look(d));
      EXPECT_EQ(x.Text(c), y.Text(d));
      EXPECT_EQ(x.FontRuns(c), y.FontRuns(d));
      EXPECT_EQ(x.Formula(c), y.Formula(d));
      EXPECT_EQ(x.FontName(c), y.FontName(d));
    }
  }
}

TEST(MessageWorker, CompactCellsReachTheSessionAsTheyAre) {
  const auto messages = AwkwardCells();
  CompanionSession direct;
  for (const auto& m : messages) direct.HandleMessage(m);
  ASSERT_EQ(direct.Counters().rejectedRecords, 1u);
  EXPECT_EQ(direct.Tables()[0].Text(direct.Tables()[0].cells[0]).size(), kCellTextUnits);

  for (std::size_t ring : {std::size_t(1) << 16, MessageWorker::kDefaultRingBytes}) {
    CompanionSession viaWorker;
    MessageWorker worker([&](const LinkMessageView& m) { viaWorker.HandleMessage(m); }, ring);
    worker.SetCompactCells(true);
    // Three imports in a row: the ring wraps and each import starts a fresh session state.
    for (int round = 0; round < 3; ++round)
      for (const auto& m : messages) worker.Post(m);
    worker.Drain();
    ExpectSameSession(direct, viaWorker);
  }
}

TEST(MessageWorker, CompactFormIsSmallAndRestoresWhatTheSessionReads) {
  auto c = MakeCell(1, 2, 3, 4);
  SetField(c->szText, u"North");
  std::vector<std::uint8_t> compact(kCellRecordSize);
  const std::size_t n = CompactCellRecord(reinterpret_cast<const std::uint8_t*>(c.get()), compact.data());
  EXPECT_LT(n, 300u);
  // Into a buffer full of another record's strings.
  auto other = MakeCell(9, 9, 9, 9);
  SetField(other->szText, std::u16string(100, u'z'));
  SetField(other->szFontName, u"Times New Roman");
  ExpandCompactCellRecord(compact.data(), reinterpret_cast<std::uint8_t*>(other.get()));
  EXPECT_EQ(std::memcmp(other.get(), c.get(), offsetof(CellRecord, szAddress)), 0);
  EXPECT_EQ(std::u16string(other->szText), u"North");
  EXPECT_EQ(std::u16string(other->szFontName), u"Calibri");
  EXPECT_EQ(std::u16string(other->szFormula), u"");
}

TEST(MessageWorker, AnExceptionReachesTheNextPostOnce) {
  std::vector<std::int64_t> handled;
  MessageWorker worker(
      [&](const LinkMessageView& m) {
        if (m.wParam == 7) throw std::runtime_error("record 7 failed");
        handled.push_back(m.wParam);
      },
      std::size_t(1) << 16);
  for (int k = 0; k < 10; ++k) worker.Post(LinkMessageView(WM_TABLE_SIZE, k, 0));
  worker.Drain();
  // The messages after the failing one were handled all the same.
  EXPECT_EQ(handled, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 8, 9}));
  try {
    worker.Post(LinkMessageView(WM_TABLE_SIZE, 10, 0));
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "record 7 failed");
  }
  // Raised once; the post that raised it was not queued, the next one is.
  EXPECT_NO_THROW(worker.Rethrow());
  worker.Post(LinkMessageView(WM_TABLE_SIZE, 11, 0));
  worker.Drain();
  EXPECT_EQ(handled.back(), 11);
  EXPECT_EQ(handled.size(), 10u);
}

// A worker slower than the poster: the ring fills, each Post waits for room (longer than the
// poster looks before it sleeps, so it sleeps and must be woken when the room is there), and a
// Drain in between and at the end sees everything handled, in order.
TEST(MessageWorker, APostThatWaitsForRoomIsWokenWhenThereIsRoom) {
  std::vector<std::int64_t> handled;
  std::atomic<int> count{0};
  MessageWorker worker(
      [&](const LinkMessageView& m) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        handled.push_back(m.wParam);
        ++count;
      },
      std::size_t(1) << 16);
  auto cell = MakeCell(0, 0, 10, 10);
  LinkMessage r = Record(*cell);
  for (int k = 0; k < 300; ++k) {
    r.wParam = k;
    worker.Post(r);
    if (k == 150) {
      // Five 13 KB records fill the ring: the poster cannot be further ahead.
      EXPECT_GE(count.load(), 150 - 6);
      worker.Drain();
      EXPECT_EQ(count.load(), 151);
    }
  }
  worker.Drain();
  ASSERT_EQ(handled.size(), 300u);
  for (int k = 0; k < 300; ++k) EXPECT_EQ(handled[std::size_t(k)], k);
}

TEST(MessageWorker, StopHandlesWhatIsQueuedAndTheWorkerStartsAgain) {
  std::size_t count = 0;
  {
    MessageWorker worker([&](const LinkMessageView&) { ++count; }, std::size_t(1) << 16);
    auto cell = MakeCell(0, 0, 10, 10);
    const LinkMessage r = Record(*cell);
    for (int k = 0; k < 100; ++k) worker.Post(r);
    worker.Stop();
    EXPECT_EQ(count, 100u);
    worker.Stop();  // again: nothing to do
    for (int k = 0; k < 50; ++k) worker.Post(r);
    worker.Drain();
    EXPECT_EQ(count, 150u);
    for (int k = 0; k < 50; ++k) worker.Post(r);
  }  // the destructor handles the last ones before it joins
  EXPECT_EQ(count, 200u);
}

}  // namespace
}  // namespace qg::companion
