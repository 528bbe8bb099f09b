#include "host/model/cell_ref.h"

#include <gtest/gtest.h>

namespace qg::model {
namespace {

TEST(CellRefTest, ColumnLettersRoundTrip) {
  struct { int32_t col; const char* letters; } cases[] = {
      {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"},
      {16384, "XFD"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColumnLetters(c.col), c.letters) << c.col;
    EXPECT_EQ(ParseColumnLetters(c.letters), c.col) << c.letters;
  }
  EXPECT_EQ(ColumnLetters(0), "");
  EXPECT_EQ(ColumnLetters(16385), "");
  EXPECT_EQ(ParseColumnLetters("XFE"), 0);
  EXPECT_EQ(ParseColumnLetters("AAAA"), 0);
  EXPECT_EQ(ParseColumnLetters("xfd"), 16384);
}

TEST(CellRefTest, ParsesCellsWithAbsoluteMarks) {
  bool ra = false, ca = false;
  auto c = ParseCellRef("$B$12", &ra, &ca);
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, (CellRef{12, 2}));
  EXPECT_TRUE(ra);
  EXPECT_TRUE(ca);
  c = ParseCellRef("C$5", &ra, &ca);
  ASSERT_TRUE(c);
  EXPECT_TRUE(ra);
  EXPECT_FALSE(ca);
  for (const char* bad : {"", "A", "12", "A0", "A1048577", "XFE1", "A1B", "$$A1", "A-1", "A1 "})
    EXPECT_FALSE(ParseCellRef(bad)) << bad;
}

TEST(CellRefTest, ParsesRangesColumnsAndRows) {
  struct { const char* text; RangeRef expected; } cases[] = {
      {"A1", {1, 1, 1, 1}},          {"A1:C3", {1, 1, 3, 3}},
      {"C3:A1", {1, 1, 3, 3}},       {"$B$2:$E$10", {2, 2, 10, 5}},
      {"A:C", {1, 1, kMaxRows, 3}},  {"$2:$4", {2, 1, 4, kMaxColumns}},
      {"B1:B1048576", {1, 2, kMaxRows, 2}}};
  for (const auto& c : cases) {
    auto r = ParseRangeRef(c.text);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(*r, c.expected) << c.text;
  }
  for (const char* bad : {"A1:", ":A1", "A:1", "A1:B", "1:B2", "A1:C3:D4"})
    EXPECT_FALSE(ParseRangeRef(bad)) << bad;
}

TEST(CellRefTest, SqrefAndFormatting) {
  auto list = ParseSqref("A1:B2 D4  F6:F9");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], RangeRef::Cell(4, 4));
  EXPECT_EQ(FormatRangeList(list), "$A$1:$B$2,$D$4,$F$6:$F$9");
  EXPECT_EQ(FormatRangeRef({5, 3, 6, 4}), "$C$5:$D$6");
  EXPECT_EQ(FormatRangeRef(RangeRef::Cell(5, 3)), "$C$5");
  EXPECT_EQ(FormatRangeRef({5, 3, 6, 4}, false), "C5:D6");
  EXPECT_EQ(FormatCellRef({7, 28}), "AB7");
}

}  // namespace
}  // namespace qg::model
