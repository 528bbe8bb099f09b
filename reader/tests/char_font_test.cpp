// CCharFont and the run list: what splits a run, how runs are written and how a long list is cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "link/cell_record.h"
#include "reader/char_font.h"

namespace {

CCharFont Font(const char16_t* name, BYTE bold, BYTE italic, LONG script, LONG end = -1) {
  CCharFont f;
  f.m_strName = name;
  f.m_bBold = bold;
  f.m_bItalic = italic;
  f.m_nScript = script;
  f.m_nEnd = end;
  return f;
}

TEST(CCharFont, StartsAsAnUnnamedPlainRunBeforeTheText) {
  const CCharFont f;
  EXPECT_TRUE(f.m_strName.IsEmpty());
  EXPECT_EQ(f.m_bBold, 0);
  EXPECT_EQ(f.m_bItalic, 0);
  EXPECT_EQ(f.m_nEnd, -1);
  EXPECT_EQ(f.m_nScript, 0);
}

TEST(CCharFont, EqualityIgnoresCaseOfTheNameAndTheEndIndex) {
  struct Case {
    CCharFont a, b;
    bool equal;
  };
  const Case cases[] = {
      {Font(u"Arial", 0, 0, 0), Font(u"ARIAL", 0, 0, 0), true},
      {Font(u"Arial", 1, 0, 0, 3), Font(u"arial", 1, 0, 0, 9), true},
      {Font(u"Arial", 0, 0, 0), Font(u"Arial Black", 0, 0, 0), false},
      {Font(u"Arial", 1, 0, 0), Font(u"Arial", 0, 0, 0), false},
      {Font(u"Arial", 0, 1, 0), Font(u"Arial", 0, 0, 0), false},
      {Font(u"Arial", 0, 0, 1), Font(u"Arial", 0, 0, 2), false},
      {Font(u"Arial", 0, 0, 0), Font(u"Arial", 0, 0, 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.FormatRun().str().size();
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

TEST(CCharFont, AssignmentKeepsTheEndIndexRunningOn) {
  CCharFont cur = Font(u"Arial", 0, 0, 0, 4);
  cur = Font(u"Times", 1, 1, 2, 99);
  EXPECT_EQ(cur.m_strName, u"Times");
  EXPECT_EQ(cur.m_bBold, 1);
  EXPECT_EQ(cur.m_bItalic, 1);
  EXPECT_EQ(cur.m_nScript, 2);
  EXPECT_EQ(cur.m_nEnd, 4);
}

TEST(CCharFont, FormatRun) {
  EXPECT_EQ(Font(u"F", 0, 0, 0, 0).FormatRun().str(), u"F|b0|i0|s0|0");
  EXPECT_EQ(Font(u"MS Gothic", 1, 1, 2, 123).FormatRun().str(), u"MS Gothic|b1|i1|s2|123");
  EXPECT_EQ(Font(u"", 0, 0, 1, -1).FormatRun().str(), u"|b0|i0|s1|-1");
  // A size where the cell's sizes differ; runs of other sizes are other runs.
  CCharFont big = Font(u"F", 1, 0, 0, 7);
  big.m_dSize = 10.5;
  EXPECT_EQ(big.FormatRun().str(), u"F|b1|i0|s0|h10.5|7");
  CCharFont small = big;
  small.m_dSize = 8;
  EXPECT_NE(big, small);
}

TEST(CFontRunList, JoinsRunsWithColonsAndNothingAfterTheLast) {
  CellRecord record = {};
  CFontRunList runs(record.szFontRuns);
  EXPECT_TRUE(runs.Append(Font(u"F", 0, 0, 0, 0)));
  EXPECT_TRUE(runs.Append(Font(u"F", 1, 0, 0, 1)));
  EXPECT_TRUE(runs.Append(Font(u"F", 0, 0, 0, 4)));
  EXPECT_EQ(std::u16string(record.szFontRuns), u"F|b0|i0|s0|0:F|b1|i0|s0|1:F|b0|i0|s0|4");
  EXPECT_EQ(runs.Length(), 38u);
  EXPECT_FALSE(runs.Full());
}

TEST(CFontRunList, CutsALongListAtARunBoundary) {
  // "F|b0|i0|s0|9" is 12 units: with a 30-unit field two runs and a colon (25 units) fit, a third
  // would need 38 with its terminator.
  WCHAR field[32];
  std::fill(std::begin(field), std::end(field), WCHAR(0));
  field[30] = field[31] = 0x7777;
  CFontRunList runs(field, 30);
  EXPECT_TRUE(runs.Append(Font(u"F", 0, 0, 0, 1)));
  EXPECT_TRUE(runs.Append(Font(u"G", 0, 0, 0, 2)));
  EXPECT_FALSE(runs.Append(Font(u"H", 0, 0, 0, 3)));
  EXPECT_TRUE(runs.Full());
  // Once full, a shorter run does not slip in after the gap.
  EXPECT_FALSE(runs.Append(Font(u"", 0, 0, 0, 4)));
  EXPECT_EQ(std::u16string(field), u"F|b0|i0|s0|1:G|b0|i0|s0|2");
  EXPECT_EQ(field[30], 0x7777);
  EXPECT_EQ(field[31], 0x7777);
}

TEST(CFontRunList, ARunThatFillsTheFieldExactlyFits) {
  WCHAR field[13] = {};
  CFontRunList runs(field, 13);
  EXPECT_TRUE(runs.Append(Font(u"F", 0, 0, 0, 5)));  // 12 units and the terminator
  EXPECT_EQ(std::u16string(field), u"F|b0|i0|s0|5");
  EXPECT_FALSE(runs.Append(Font(u"F", 1, 0, 0, 6)));
}

TEST(CFontRunList, ManyRunsStayInsideTheRecordField) {
  CellRecord record;
  std::memset(&record, 0, sizeof record);
  CFontRunList runs(record.szFontRuns);
  int appended = 0;
  for (int i = 0; i < 500; ++i)
    if (runs.Append(Font(i % 2 ? u"Arial" : u"Times New Roman", static_cast<BYTE>(i % 2), 0, 0, i))) ++appended;
  EXPECT_GT(appended, 30);
  EXPECT_LT(appended, 100);
  const std::u16string list(record.szFontRuns);
  EXPECT_LT(list.size(), kFontRunsUnits);
  EXPECT_NE(list.back(), u':');
  // The list ends with a whole run: its last number is the index of the last run appended.
  EXPECT_TRUE(list.ends_with(u"|" + std::u16string(1, u'0' + (appended - 1) / 10) +
                             std::u16string(1, u'0' + (appended - 1) % 10)));
  EXPECT_EQ(record.szFontName[0], 0) << "written past szFontRuns";
}

}  // namespace
