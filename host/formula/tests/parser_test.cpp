// The parser: what it accepts, what it refuses with which position, and its limits.
#include <gtest/gtest.h>

#include <cstdlib>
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
  ASSERT_EQ(n.slot, 0);
  ASSERT_EQ(r.refs.size(), 1u);
  EXPECT_EQ(r.refs[0].row1, 3);
  EXPECT_EQ(r.refs[0].col1, 1);
  EXPECT_EQ(r.refs[0].row2, 10);
  EXPECT_EQ(r.refs[0].col2, 2);
  EXPECT_EQ(r.refs[0].sheet, u"My Sheet");

  const ParseResult cols = ParseFormula(u"=C:A");
  ASSERT_TRUE(cols.ok());
  const Node& c = cols.formula->nodes[cols.formula->root];
  ASSERT_EQ(c.slot, 0);
  ASSERT_EQ(cols.refs.size(), 1u);
  EXPECT_TRUE(cols.refs[0].whole_cols);
  EXPECT_EQ(cols.refs[0].col1, 1);
  EXPECT_EQ(cols.refs[0].col2, 3);
  EXPECT_EQ(cols.refs[0].row2, kMaxRows);
  EXPECT_TRUE(cols.refs[0].sheet.empty());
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
  EXPECT_TRUE(ParseFormula(u"=1" + Repeat(u"+1", kMaxTreeDepth - 1)).ok());
  EXPECT_EQ(ParseFormula(u"=1" + Repeat(u"+1", kMaxTreeDepth)).status, ParseStatus::TooComplex);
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
      {(u"=0" + Repeat(u"+1", 500)).c_str(), N(500)},
      {(u"=0" + Repeat(u"+1", 4000)).c_str(), E(ErrorCode::Value)},
      {(u"=" + Repeat(u"-", 500) + u"1").c_str(), N(1)},
  });
}

// Parsing arbitrary bytes never crashes and always reports something.
TEST(ParserTest, SurvivesNoise) {
  uint32_t seed = 12345;
  const std::u16string alphabet = u"=+-*/^&%<>:;,(){}\"'!$#.ABCXYZabc0123456789 _\\?@\u00e9\u540d";
  ParseCache cache(64);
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
    // Through a cache that has seen many texts, the same verdict in the same place.
    const ParseResult cached = cache.Get(s);
    EXPECT_EQ(cached.status, r.status) << Narrow(s);
    EXPECT_EQ(cached.position, r.position) << Narrow(s);
    EXPECT_EQ(cached.message, r.message) << Narrow(s);
    EXPECT_EQ(cached.refs.size(), r.refs.size()) << Narrow(s);
  }
}

}  // namespace
}  // namespace qg::formula::testing

namespace qg::formula::testing {
namespace {

// Random well-formed formulas over every function with random arguments (ranges, whole
// columns, arrays, errors, blanks) evaluate to some value in both range modes.
class RandomFormula {
 public:
  explicit RandomFormula(uint32_t seed) : seed_(seed) {}

  std::u16string Expr(int depth) {
    switch (depth <= 0 ? Next(6) : Next(10)) {
      case 0: return Pick({u"1", u"0", u"-2.5", u"1E+300", u"\"\"", u"\"abc\"", u"\"5\"", u"TRUE", u"#N/A"});
      case 1: return Pick({u"A1", u"A6", u"$A$7", u"D1", u"E5", u"B5", u"'My Sheet'!B2", u"Nope!A1"});
      case 2: return Pick({u"A1:A10", u"A:A", u"1:1", u"E1:E8", u"A1:B3", u"D1:D2", u"A:C", u"Data"});
      case 3: return Pick({u"{1,2;3,4}", u"{\"a\",TRUE,#DIV/0!}", u"{-1}", u"Rate", u"SelfRef"});
      case 4: return Pick({u"ROW()", u"TODAY()", u"NA()", u"PI()"});
      case 5: return Pick({u"", u" "});
      case 6: return u"(" + Expr(depth - 1) + u")";
      case 7: return Pick({u"-", u"+"}) + Expr(depth - 1) + Pick({u"", u"%"});
      case 8:
        return Expr(depth - 1) +
               Pick({u"+", u"-", u"*", u"/", u"^", u"&", u"=", u"<>", u"<", u">=", u":", u" "}) + Expr(depth - 1);
      default: {
        static const char16_t* const kFunctions[] = {
            u"AND", u"OR", u"XOR", u"NOT", u"IF", u"IFERROR", u"IFNA", u"CHOOSE", u"ISBLANK", u"ISERROR", u"ISNA",
            u"ISREF", u"LEN", u"TRIM", u"SEARCH", u"FIND", u"LEFT", u"RIGHT", u"MID", u"UPPER", u"PROPER",
            u"EXACT", u"VALUE", u"TEXT", u"CONCATENATE", u"CONCAT", u"REPT", u"SUBSTITUTE", u"CHAR", u"CODE",
            u"SUM", u"PRODUCT", u"SUMPRODUCT", u"SUMIF", u"AVERAGEIF", u"ABS", u"SQRT", u"POWER", u"ROUND",
            u"ROUNDUP", u"TRUNC", u"INT", u"MOD", u"FLOOR", u"CEILING", u"ROW", u"COLUMN", u"ROWS", u"AVERAGE",
            u"MIN", u"MAX", u"MEDIAN", u"COUNT", u"COUNTA", u"COUNTBLANK", u"COUNTIF", u"COUNTIFS", u"LARGE",
            u"SMALL", u"RANK", u"PERCENTILE", u"STDEV", u"VAR", u"DATE", u"TIME", u"YEAR", u"DAY", u"HOUR",
            u"WEEKDAY", u"EDATE", u"EOMONTH", u"DATEVALUE", u"MATCH", u"INDEX", u"VLOOKUP", u"HLOOKUP", u"NOSUCH"};
        std::u16string s = kFunctions[Next(std::size(kFunctions))];
        s += u"(";
        const int n = static_cast<int>(Next(5));
        for (int i = 0; i < n; ++i) s += (i ? u"," : u"") + Expr(depth - 1);
        return s + u")";
      }
    }
  }

 private:
  uint32_t Next(size_t n) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<uint32_t>((seed_ >> 8) % n);
  }
  std::u16string Pick(std::initializer_list<const char16_t*> xs) { return *(xs.begin() + Next(xs.size())); }
  uint32_t seed_;
};

TEST_F(FormulaTableTest, RandomFormulasNeverCrash) {
  RandomFormula gen(static_cast<uint32_t>(std::getenv("QG_FORMULA_SEED") ? std::atoi(std::getenv("QG_FORMULA_SEED")) : 7));
  size_t values = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::u16string f = u"=" + gen.Expr(4);
    for (RangeMode mode : {RangeMode::kArray, RangeMode::kImplicitIntersection}) {
      const Value v = engine.Evaluate(f, ctx, EvalOptions{mode});
      values += !v.is_error();
    }
  }
  EXPECT_GT(values, 0u);
}

// A parse shared by texts of one shape gives each of them what its own parse would: random
// formulas (whose references vary over a few shapes) evaluated through one small cache match
// the same formulas each parsed by an engine of its own.
TEST_F(FormulaTableTest, SharedParsesGiveWhatEachTextsOwnParseGives) {
  RandomFormula gen(11);
  FormulaEngine shared(64);
  size_t compared = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::u16string f = u"=" + gen.Expr(2);
    for (RangeMode mode : {RangeMode::kArray, RangeMode::kImplicitIntersection}) {
      FormulaEngine own;
      const Value expected = own.Evaluate(f, ctx, EvalOptions{mode});
      const Value got = shared.Evaluate(f, ctx, EvalOptions{mode});
      EXPECT_TRUE(SameValue(got, expected))
          << Narrow(f) << "\n  alone  " << DebugString(expected) << "\n  shared " << DebugString(got);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 6000u);
  // The texts did share parses: far fewer parses than distinct texts.
  EXPECT_LT(shared.cache().stats().parses, 3000u);
  EXPECT_GT(shared.cache().stats().hits, 1000u);
}

}  // namespace
}  // namespace qg::formula::testing

#include <pthread.h>

namespace qg::formula::testing {
namespace {

// A chain of names that refer to the next name works up to the name-depth limit.
TEST_F(FormulaTableTest, NameChainsStopAtTheirLimit) {
  for (int i = 1; i <= 40; ++i) {
    const std::string name = "Chain" + std::to_string(i);
    const std::string next = "=Chain" + std::to_string(i + 1) + "+1";
    ctx.DefineName(std::u16string(name.begin(), name.end()), std::u16string(next.begin(), next.end()));
  }
  ctx.DefineName(u"Chain41", u"=0");
  ctx.DefineName(u"Short1", u"=Short2*2");
  ctx.DefineName(u"Short2", u"=Sheet1!$A$2");
  Check({
      {u"=Chain1", E(ErrorCode::Value)},
      {u"=Chain20", N(21)},
      {u"=Short1", N(4)},
  });
}

// The deepest formulas the parser accepts evaluate within a 1 MB thread stack. The sanitizers'
// instrumentation makes every frame several times as large, so their builds give the thread more
// room (the uninstrumented build holds the evaluator to the 1 MB).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kSmallStack = 8 << 20;
#else
constexpr size_t kSmallStack = 1 << 20;
#endif
TEST(StackTest, DeepestFormulasFitASmallThreadStack) {
  struct Job {
    std::vector<std::u16string> formulas;
    std::vector<Value> results;
  } job;
  job.formulas = {
      u"=0" + Repeat(u"+1", kMaxTreeDepth - 1),
      u"=" + Repeat(u"ABS(", kMaxNesting) + u"-1" + Repeat(u")", kMaxNesting),
      u"=" + Repeat(u"IF(TRUE,", kMaxNesting) + u"7" + Repeat(u")", kMaxNesting),
      u"=" + Repeat(u"-", kMaxTreeDepth - 1) + u"1",
      u"=" + Repeat(u"(", kMaxNesting - 1) + u"SUM(A1:A3)" + Repeat(u")", kMaxNesting - 1),
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kSmallStack);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    SheetContext ctx;
    ctx.Set("A1", 1);
    ctx.Set("A2", 2);
    ctx.Set("A3", 3);
    FormulaEngine engine;
    for (const auto& f : j->formulas) j->results.push_back(engine.Evaluate(f, ctx));
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(job.results.size(), 5u);
  EXPECT_TRUE(SameValue(job.results[0], N(kMaxTreeDepth - 1)));
  EXPECT_TRUE(SameValue(job.results[1], N(1)));
  EXPECT_TRUE(SameValue(job.results[2], N(7)));
  EXPECT_TRUE(SameValue(job.results[3], N(-1)));
  EXPECT_TRUE(SameValue(job.results[4], N(6)));
}

}  // namespace
}  // namespace qg::formula::testing
