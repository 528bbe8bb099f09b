#include <gtest/gtest.h>

#include "companion/session.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;

TEST(CompanionSession, PlacesCellsBySequenceNotAddress) {
  CompanionSession s;
  auto cells = Grid({15, 15, 15}, {48, 48, 48, 48});
  // Addresses that lie: the fifth record claims to be A1.
  for (std::size_t i = 0; i < cells.size(); ++i)
    SetField(cells[i]->szAddress, i == 4 ? u"$A$1" : u"$Z$99");
  SetField(cells[4]->szText, u"fifth");
  Feed(s, 3, 4, cells);
  ASSERT_EQ(s.Tables().size(), 1u);
  const ImportedTable& t = s.Tables()[0];
  EXPECT_TRUE(t.IsComplete());
  ASSERT_NE(t.At(1, 0), nullptr);
  EXPECT_EQ(t.Text(*t.At(1, 0)), u"fifth");
  EXPECT_EQ(t.Text(*t.At(0, 0)), u"");
  EXPECT_EQ(t.At(3, 0), nullptr);
  EXPECT_TRUE(s.ImportDone());
}

TEST(CompanionSession, FewerAndMoreRecordsThanAnnounced) {
  struct Case {
    int rows, cols, sent;
    std::size_t kept, extra;
    bool complete;
  };
  const Case cases[] = {{2, 3, 6, 6, 0, true}, {2, 3, 4, 4, 0, false}, {2, 3, 9, 6, 3, true},
                        {0, 5, 2, 0, 2, true}, {1, 1, 0, 0, 0, false}};
  for (const Case& c : cases) {
    CompanionSession s;
    s.HandleMessage(TableSize(c.rows, c.cols));
    auto cell = MakeCell(0, 0, 10, 10);
    for (int i = 0; i < c.sent; ++i) s.HandleMessage(Record(*cell));
    ASSERT_EQ(s.Tables().size(), 1u);
    EXPECT_EQ(s.Tables()[0].cells.size(), c.kept) << c.rows << "x" << c.cols << " " << c.sent;
    EXPECT_EQ(s.Counters().extraCells, c.extra);
    EXPECT_EQ(s.Tables()[0].IsComplete(), c.complete);
    EXPECT_FALSE(s.ImportDone());
  }
}

TEST(CompanionSession, TwoAreasShapesAndSignals) {
  CompanionSession s;
  int doneCalls = 0;
  std::size_t tablesAtDone = 0;
  s.SetDoneHandler([&](const CompanionSession& cs) {
    ++doneCalls;
    tablesAtDone = cs.Tables().size();
  });
  auto a = Grid({10}, {10, 10});
  auto b = Grid({10, 10}, {10});
  s.HandleMessage(TableSize(1, 2));
  for (auto& c : a) s.HandleMessage(Record(*c));
  auto shape = MakeShape(1, 1, 0, 0, 5, 5);
  s.HandleMessage(Record(*shape));
  s.HandleMessage(TableSize(2, 1));
  for (auto& c : b) s.HandleMessage(Record(*c));
  s.HandleMessage(Signal(1));
  EXPECT_EQ(doneCalls, 1);
  EXPECT_EQ(tablesAtDone, 2u);
  EXPECT_EQ(s.Tables()[0].shapes.size(), 1u);
  EXPECT_EQ(s.Tables()[1].shapes.size(), 0u);
  EXPECT_FALSE(s.AddinDisconnected());
  s.HandleMessage(Signal(2));
  EXPECT_TRUE(s.AddinDisconnected());
  s.HandleMessage(Signal(9));
  EXPECT_EQ(s.Counters().unknownSignals, 1u);
  // A new table after IMPORT_DONE starts a new import.
  s.HandleMessage(TableSize(1, 1));
  EXPECT_EQ(s.Tables().size(), 1u);
  EXPECT_FALSE(s.ImportDone());
}

TEST(CompanionSession, CountsRefusedAndOrphanRecords) {
  CompanionSession s;
  auto cell = MakeCell(0, 0, 1, 1);
  s.HandleMessage(Record(*cell));  // before any table
  auto shape = MakeShape(1, 1, 0, 0, 1, 1);
  s.HandleMessage(Record(*shape));
  LinkMessage junk{kLinkCopyDataMessage, 0, 0, std::vector<std::uint8_t>(64, 1)};
  s.HandleMessage(junk);
  s.HandleMessage(TableSize(-1, 3));
  s.HandleMessage(Record(*cell));
  EXPECT_FALSE(s.HandleMessage(LinkMessage{999, 0, 0, {}}));
  EXPECT_EQ(s.Counters().cellsWithoutTable, 1u);
  EXPECT_EQ(s.Counters().shapesWithoutTable, 1u);
  EXPECT_EQ(s.Counters().rejectedRecords, 1u);
  EXPECT_EQ(s.Counters().badTableSizes, 1u);
  EXPECT_EQ(s.Counters().extraCells, 1u);
  EXPECT_EQ(s.Counters().unknownMessages, 1u);
  ASSERT_EQ(s.Rejections().size(), 1u);
  EXPECT_NE(s.Rejections()[0].find("64 bytes"), std::string::npos);
}

}  // namespace
}  // namespace qg::companion
