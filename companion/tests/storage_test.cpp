// The compact storage of an import: chunked lists and pools, the string pool, and the table's
// cells checked against the full decoder.
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "companion/pool.h"
#include "companion/session.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;

TEST(ChunkedVector, KeepsOrderAndPlacesAcrossChunks) {
  ChunkedVector<int, 3> v;  // chunks of 8
  std::vector<const int*> where;
  for (int i = 0; i < 100; ++i) {
    v.push_back(i * 3);
    where.push_back(&v.back());
  }
  ASSERT_EQ(v.size(), 100u);
  std::vector<int> seen;
  v.ForEach([&](int x) { seen.push_back(x); });
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(v[std::size_t(i)], i * 3);
    EXPECT_EQ(seen[std::size_t(i)], i * 3);
    // Only the first chunk may move while it grows; later elements never do.
    if (i >= 8) {
      EXPECT_EQ(where[std::size_t(i)], &v[std::size_t(i)]);
    }
  }
  const ChunkedVector<int, 3> copy = v;
  EXPECT_EQ(copy[99], 297);
}

TEST(Pool, RangesStayWholeAndApart) {
  Pool<int, 16> pool;
  std::vector<std::pair<PoolRange, std::vector<int>>> added;
  std::mt19937 rng(7);
  for (int k = 0; k < 200; ++k) {
    // Mostly short runs, some longer than a chunk.
    std::vector<int> run(rng() % 10 == 0 ? 20 + rng() % 30 : rng() % 12);
    for (int& x : run) x = int(rng());
    added.emplace_back(pool.Add(run.data(), run.size()), run);
  }
  for (const auto& [range, run] : added) {
    const auto got = pool.Get(range);
    ASSERT_EQ(got.size(), run.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), run.begin()));
  }
  EXPECT_TRUE(pool.Get(PoolRange{}).empty());
}

TEST(StringPool, EachStringOnceEmptyIsZero) {
  StringPool p;
  EXPECT_EQ(p.Intern(u""), 0u);
  EXPECT_EQ(p.Get(0), u"");
  const std::uint32_t a = p.Intern(u"Calibri");
  EXPECT_NE(a, 0u);
  EXPECT_EQ(p.Intern(u"Calibri"), a);
  EXPECT_NE(p.Intern(u"calibri"), a);
  // Enough strings to grow the table several times; every id gives its string back.
  std::vector<std::u16string> strings;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 5000; ++i) {
    const std::string s = "text " + std::to_string(i * 7919 % 5000);
    strings.emplace_back(s.begin(), s.end());
    ids.push_back(p.Intern(strings.back()));
  }
  std::set<std::uint32_t> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), 5000u);
  for (std::size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(p.Get(ids[i]), strings[i]);
    EXPECT_EQ(p.Intern(strings[i]), ids[i]);
  }
  // The 5000 strings, "Calibri" and "calibri", and entry 0 for "".
  EXPECT_EQ(p.Count(), 5000u + 3);
  EXPECT_EQ(p.Intern(u"Calibri"), a);
}

// The table keeps of every cell exactly what the full decoder reads from the record, for
// random records and records lying at odd addresses.
TEST(ImportedTable, CellsAgreeWithTheFullDecoder) {
  std::mt19937 rng(99);
  const int rows = 6, cols = 7;
  CompanionSession s;
  s.OnTableSize(rows, cols);
  std::vector<CellData> expected;
  std::vector<std::uint8_t> buffer(kCellRecordSize + 8);
  for (int k = 0; k < rows * cols; ++k) {
    auto r = MakeCell(k * 1.5, k * 2.25, 48 + k % 3, k % 5 ? 15 : 0);
    // A few looks and strings, repeated, so that sharing is exercised.
    r->bBold = k % 2;
    r->nHAlign = k % 3 ? -4152 : 12345;  // an unknown value is replaced
    r->crFontColor = 0xFF000000u | std::uint32_t(k % 4);
    r->edgeTop = BorderEdge{k % 4 ? 1 : -4115, k % 3 ? 2 : -4138, std::uint32_t(k % 2), 0, {}};
    r->dFontSize = k % 7 ? 11 : 1e9;
    SetField(r->szFontName, k % 5 ? u"Calibri" : u"Noto Sans CJK JP");
    SetField(r->szText, k % 4 ? u"cell " + std::u16string(1, char16_t(u'A' + k % 6)) : u"");
    SetField(r->szFontRuns, k % 6 ? u"" : u"F|b0|i0|s0|1");
    SetField(r->szFormula, k % 9 ? u"" : u"=A1");
    SetField(r->szAddress, u"$Z$" + std::u16string(1, char16_t(u'0' + k % 10)));
    if (k == 20) {
      // A text filling its field with no terminator: read to the field's end.
      for (std::size_t i = 0; i < kCellTextUnits; ++i) r->szText[i] = char16_t(u'a' + rng() % 26);
    }
    const std::size_t offset = std::size_t(k % 4);  // any address, aligned or not
    std::memcpy(buffer.data() + offset, r.get(), kCellRecordSize);
    CellData c;
    ASSERT_EQ(DecodeCellRecord(buffer.data() + offset, kCellRecordSize, &c), DecodeStatus::kOk);
    expected.push_back(c);
    s.OnRecord(buffer.data() + offset, kCellRecordSize);
  }
  ASSERT_EQ(s.Tables().size(), 1u);
  const ImportedTable& t = s.Tables()[0];
  ASSERT_TRUE(t.IsComplete());
  for (int k = 0; k < rows * cols; ++k) {
    const TableCell* c = t.At(k / cols, k % cols);
    ASSERT_NE(c, nullptr);
    const CellData& e = expected[std::size_t(k)];
    EXPECT_EQ(c->left, e.left);
    EXPECT_EQ(c->top, e.top);
    EXPECT_EQ(c->width, e.width);
    EXPECT_EQ(c->height, e.height);
    EXPECT_EQ(c->mergeWidth, e.mergeWidth);
    EXPECT_EQ(c->mergeHeight, e.mergeHeight);
    EXPECT_TRUE(static_cast<const CellLook&>(t.Look(*c)) == static_cast<const CellLook&>(e)) << k;
    EXPECT_EQ(t.Text(*c), e.text) << k;
    EXPECT_EQ(t.FontRuns(*c), e.fontRuns) << k;
    EXPECT_EQ(t.Formula(*c), e.formula) << k;
    EXPECT_EQ(t.FontName(*c), e.fontName) << k;
  }
  // Looks and strings are shared: far fewer than the cells.
  EXPECT_LT(t.looks.size(), std::size_t(rows * cols) / 2);
  EXPECT_LT(t.strings.Count(), std::size_t(rows * cols) / 2);
}

}  // namespace
}  // namespace qg::companion
