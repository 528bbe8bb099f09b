// The parser: what it accepts, what it refuses with which position, and its limits.
#include <gtest/gtest.h>

#include <string>

#include "host/formula/parser.h"
#include "host/formula/tests/eval_test_util.h"

namespace qg::formula::testing {
namespace {

TEST(ParserTest, AcceptsExcelsGrammar) {
  for (const char16_t* text : {
           u"=1", u"1", u"=A1", u"=$A$1", u"=A$1", u"=$A1", u"=A1:B2", u"=$C$5:$C$9", u"=A:A", u"=$A:$C",
           u"=1:1", u"=$2:$5", u"=Sheet1!A1", u"='My Sheet'!A1:B2", u"='It''s'!A1", u"=Sheet1!A:A",
           u"=Sheet1!Name", u"=SUM(A1,,B2)", u"=F()", u"=IF(,,)", u"={1,2;3,4}", u"={-1,\"a\";TRUE,#N/A}",
           u"=-2^2%", u"=A1:A3 A2:C2", u"=(A1,B2)", u"=A1&\"x\"&B1", u"=1<>2", u"=\"\"\"\"", u"=LOG10(100)",
           u"=_xlfn.IFNA(1,2)", u"=R2D2", u"=XFD1048576", u"=\u540d\u524d+1", u"=a.b_c\\d", u"=SUM(A1:INDEX(B:B,2))",
       }) {
    const ParseResult r = ParseFormula(text);
    EXPECT_TRUE(r.ok()) << Narrow(text) << ": " << r.message << " at " << r.position;
  }
}

TEST(ParserTest, ReportsWhereSyntaxErrorsAre) {
  const struct {
    const char16_t* text;
    size_t position;
  } cases[] = {
      {u"=1+", 3},       {u"=(1", 3},      {u"=1)", 2},        {u"=\"abc", 1},  {u"=SUM(1,2", 8},
      {u"", 0},          {u"=", 1},        {u"==1", 1},        {u"=1 2", 3},    {u"=1A", 2},
      {u"=#FOO!", 1},    {u"='Sheet'", 8}, {u"={1,2;3}", 8},   {u"={A1}", 2},   {u"=1E", 2},
      {u"=$", 1},        {u"=Sheet1! A1", 9}, {u"=@A1", 1},
  };
  for (const auto& c : cases) {
    const ParseResult r = ParseFormula(c.text);
    EXPECT_EQ(r.status, ParseStatus::SyntaxError) << Narrow(c.text);
    EXPECT_EQ(r.position, c.position) << Narrow(c.text) << ": " << r.message;
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(r.formula, nullptr);
  }
}

TEST(ParserTest, ReferencesAreReadAsWritten) {
  const ParseResult r = ParseFormula(u"='My Sheet'!$B$3:A10");
  ASSERT_TRUE(r.ok());
  const Node& n = r.formula->nodes[r.formula->root];
  ASSERT_EQ(n.kind, NodeKind::Reference);
  EXPECT_EQ(n.ref.row1, 3);
  EXPECT_EQ(n.ref.col1, 1);
  EXPECT_EQ(n.ref.row2, 10);
  EXPECT_EQ(n.ref.col2, 2);
  ASSERT_GE(n.ref.sheet_text, 0);
  EXPECT_EQ(r.formula->texts[n.ref.sheet_text], u"My Sheet");

  const ParseResult cols = ParseFormula(u"=C:A");
  ASSERT_TRUE(cols.ok());
  const Node& c = cols.formula->nodes[cols.formula->root];
  EXPECT_TRUE(c.ref.whole_cols);
  EXPECT_EQ(c.ref.col1, 1);
  EXPECT_EQ(c.ref.col2, 3);
  EXPECT_EQ(c.ref.row2, kMaxRows);
}

std::u16string Repeat(std::u16string_view s, int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ParserTest, NestingLimits) {
  const std::u16string ok = u"=" + Repeat(u"(", kMaxNesting) + u"1" + Repeat(u")", kMaxNesting);
  EXPECT_TRUE(ParseFormula(ok).ok());
  const std::u16string deep = u"=" + Repeat(u"(", kMaxNesting + 1) + u"1" + Repeat(u")", kMaxNesting + 1);
  EXPECT_EQ(ParseFormula(deep).status, ParseStatus::TooComplex);
  const std::u16string calls = u"=" + Repeat(u"ABS(", 300) + u"1" + Repeat(u")", 300);
  EXPECT_EQ(ParseFormula(calls).status, ParseStatus::TooComplex);
  // Operator chains and sign runs grow the tree without nesting.
  EXPECT_TRUE(ParseFormula(u"=1" + Repeat(u"+1", 1000)).ok());
  EXPECT_EQ(ParseFormula(u"=1" + Repeat(u"+1", 2000)).status, ParseStatus::TooComplex);
  EXPECT_EQ(ParseFormula(u"=" + Repeat(u"-", 5000) + u"1").status, ParseStatus::TooComplex);
  EXPECT_EQ(ParseFormula(u"=" + Repeat(u"1", kMaxFormulaLength)).status, ParseStatus::TooComplex);
  EXPECT_EQ(ParseFormula(u"=\"" + Repeat(u"a", 256) + u"\"").status, ParseStatus::TooComplex);
  // An unclosed run of parentheses far beyond the limit stops at the limit.
  EXPECT_EQ(ParseFormula(u"=" + Repeat(u"(", 8000)).status, ParseStatus::TooComplex);
  EXPECT_EQ(ParseFormula(u"=" + Repeat(u"{", 8000)).status, ParseStatus::SyntaxError);
}

TEST_F(FormulaTableTest, DeepFormulasEvaluateOrGiveValueErrors) {
  Check({
      {(u"=" + Repeat(u"(", 255) + u"1" + Repeat(u")", 255)).c_str(), N(1)},
      {(u"=" + Repeat(u"(", 256) + u"1" + Repeat(u")", 256)).c_str(), E(ErrorCode::Value)},
      {(u"=" + Repeat(u"ABS(", 200) + u"-2" + Repeat(u")", 200)).c_str(), N(2)},
      {(u"=0" + Repeat(u"+1", 1000)).c_str(), N(1000)},
      {(u"=0" + Repeat(u"+1", 4000)).c_str(), E(ErrorCode::Value)},
      {(u"=" + Repeat(u"-", 1000) + u"1").c_str(), N(1)},
  });
}

// Parsing arbitrary bytes never crashes and always reports something.
TEST(ParserTest, SurvivesNoise) {
  uint32_t seed = 12345;
  const std::u16string alphabet = u"=+-*/^&%<>:;,(){}\"'!$#.ABCXYZabc0123456789 _\\?@\u00e9\u540d";
  for (int i = 0; i < 20000; ++i) {
    std::u16string s;
    const int len = static_cast<int>(seed % 24);
    for (int k = 0; k < len; ++k) {
      seed = seed * 1103515245u + 12345u;
      s.push_back(alphabet[(seed >> 16) % alphabet.size()]);
    }
    seed = seed * 1103515245u + 12345u;
    const ParseResult r = ParseFormula(s);
    if (!r.ok()) {
      EXPECT_FALSE(r.message.empty()) << Narrow(s);
    }
    SheetContext ctx;
    FormulaEngine engine(4);
    (void)engine.Evaluate(s, ctx);
  }
}

}  // namespace
}  // namespace qg::formula::testing
