// The parse cache: one parse per formula shape (texts that differ only in their references
// share it) while it is cached, each text's references bound to it, bounded size, LRU order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/formula/tests/eval_test_util.h"

namespace qg::formula::testing {
namespace {

TEST(ParseCacheTest, EvaluatingOneConditionOverARangeParsesItOnce) {
  SheetContext ctx;
  for (int r = 1; r <= 50; ++r) ctx.SetCell(0, r, 1, Value::Number(r));
  FormulaEngine engine(8);
  std::vector<std::u16string> parsed;
  engine.cache().SetParseHook([&](std::u16string_view t) { parsed.emplace_back(t); });
  int met = 0;
  for (int r = 1; r <= 50; ++r) {
    ctx.set_active(r, 1);
    const Value v = engine.Evaluate(u"=MOD(ROW(),2)=0", ctx);
    ASSERT_TRUE(v.is_bool());
    met += v.boolean();
  }
  EXPECT_EQ(met, 25);
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0], u"=MOD(ROW(),2)=0");
  EXPECT_EQ(engine.cache().stats().parses, 1u);
  EXPECT_EQ(engine.cache().stats().hits, 49u);
}

TEST(ParseCacheTest, DefinedNamesAreParsedOnceToo) {
  SheetContext ctx;
  ctx.Set("A1", 2);
  ctx.DefineName(u"Two", u"=Sheet1!$A$1");
  FormulaEngine engine;
  size_t parses = 0;
  engine.cache().SetParseHook([&](std::u16string_view) { ++parses; });
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(SameValue(engine.Evaluate(u"=Two*Two", ctx), N(4)));
  EXPECT_EQ(parses, 2u);  // the formula and the name's definition
}

TEST(ParseCacheTest, FailedParsesAreCachedAsFailures) {
  SheetContext ctx;
  FormulaEngine engine;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameValue(engine.Evaluate(u"=1+", ctx), E(ErrorCode::Name)));
  EXPECT_EQ(engine.cache().stats().parses, 1u);
}

// The conditional-format reader's texts: one condition, each cell's own address.
TEST(ParseCacheTest, ConditionWrittenForEachCellIsParsedOnce) {
  SheetContext ctx;
  for (int r = 1; r <= 300; ++r) ctx.SetCell(0, r, 3, Value::Number(r % 11));
  FormulaEngine engine(8);
  std::vector<std::u16string> parsed;
  engine.cache().SetParseHook([&](std::u16string_view t) { parsed.emplace_back(t); });
  int met = 0;
  for (int r = 1; r <= 300; ++r) {
    const std::string row = std::to_string(r);
    const Value v = engine.Evaluate(u"$C$" + std::u16string(row.begin(), row.end()) + u">5", ctx);
    ASSERT_TRUE(v.is_bool()) << r;
    EXPECT_EQ(v.boolean(), r % 11 > 5) << r;
    met += v.boolean();
  }
  EXPECT_GT(met, 0);
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0], u"$C$1>5");
  EXPECT_EQ(engine.cache().stats().hits, 299u);
  EXPECT_EQ(engine.cache().size(), 1u);
}

// `pattern` with each '#' replaced by `row`: Row(u"$C$#>5", 7) is "$C$7>5".
std::u16string Row(std::u16string_view pattern, int row) {
  const std::string digits = std::to_string(row);
  const std::u16string number(digits.begin(), digits.end());
  std::u16string t(pattern);
  for (size_t p; (p = t.find(u'#')) != std::u16string::npos;) t.replace(p, 1, number);
  return t;
}

// Texts that differ only in their references share one parse: the kind of reference (relative
// or absolute, cell, area, whole columns or rows) and its sheet are the text's binding.
TEST(ParseCacheTest, TextsDifferingOnlyInReferencesShareOneParse) {
  const struct {
    const char16_t* a;
    const char16_t* b;
  } cases[] = {
      {u"$C$5>5", u"$C$6>5"},
      {u"C5>5", u"$C$6>5"},
      {u"$C5>5", u"C$5>5"},
      {u"$C$5>5", u"Sheet2!$C$5>5"},
      {u"'My Sheet'!A1>5", u"A1>5"},
      {u"SUM(A1:B2)", u"SUM(C:C)"},
      {u"SUM(1:3)", u"SUM(Sheet2!$A$1)"},
      {u"AND($C$5<=5, 5<=$C$5)", u"AND($C$7<=5, 5<=$D$9)"},
      {u"NOT(ISERROR(SEARCH(\"x\",$B$7)))", u"NOT(ISERROR(SEARCH(\"x\",$B$8)))"},
      {u"=A1", u"  =B2"},
      {u"sum(A1)", u"SUM(B2)"},
      {u"A1 B2", u"C3 D4"},
      {u"COUNTIF($A$1:$A$100,$A$7)>1", u"COUNTIF($A$1:$A$100,$A$8)>1"},
  };
  for (const auto& c : cases) {
    ParseCache cache;
    const ParseResult a = cache.Get(c.a);
    const ParseResult b = cache.Get(c.b);
    ASSERT_TRUE(a.ok() && b.ok()) << Narrow(c.a) << " / " << Narrow(c.b);
    EXPECT_EQ(a.formula, b.formula) << Narrow(c.a) << " / " << Narrow(c.b);
    EXPECT_EQ(cache.stats().parses, 1u) << Narrow(c.a) << " / " << Narrow(c.b);
    EXPECT_EQ(a.refs.size(), b.refs.size());
  }
}

// Operators, constants, functions, defined names and spacing that the parser reads are part
// of the shape: texts that look alike but differ in them do not share.
TEST(ParseCacheTest, TextsDifferingInAnythingButReferencesDoNotShare) {
  const struct {
    const char16_t* a;
    const char16_t* b;
  } cases[] = {
      {u"$C$5>5", u"$C$5>6"},
      {u"$C$5>5", u"$C$5<5"},
      {u"$C$5>5", u"$C$5>=5"},
      {u"$C$5>5", u"$C$5>\"5\""},
      {u"$C$5>1", u"$C$5>TRUE"},
      {u"$C$5=TRUE", u"$C$5=FALSE"},
      {u"$C$5>0.5", u"$C$5>5%"},
      {u"$C$5=#N/A", u"$C$5=#REF!"},
      {u"SEARCH(\"x\",A1)", u"SEARCH(\"X\",A1)"},
      {u"\"ab\"&\"c\"", u"\"a\"&\"bc\""},
      {u"SUM(A1)", u"MIN(A1)"},
      {u"A1>5", u"R2D2>5"},     // R2D2 is a name, not a reference
      {u"XFD1>5", u"XFE1>5"},   // XFE is beyond the last column: a name
      {u"Rate>5", u"Rated>5"},
      {u"Sheet1!Rate>5", u"Sheet2!Rate>5"},
      {u"Rate>5", u"Sheet1!Rate>5"},
      {u"A1:B2", u"A1:Rate"},
      {u"A1 B2", u"A1+B2"},
      {u"SUM(A1 B2)", u"SUM(A1,B2)"},
      {u"-A1", u"--A1"},
      {u"A1", u"(A1)"},
  };
  for (const auto& c : cases) {
    ParseCache cache;
    const ParseResult a = cache.Get(c.a);
    const ParseResult b = cache.Get(c.b);
    ASSERT_TRUE(a.ok() && b.ok()) << Narrow(c.a) << " / " << Narrow(c.b);
    EXPECT_NE(a.formula, b.formula) << Narrow(c.a) << " / " << Narrow(c.b);
    EXPECT_EQ(cache.stats().parses, 2u) << Narrow(c.a) << " / " << Narrow(c.b);
  }
  // A space before a parenthesis is the intersection operator; without it the text is no formula.
  ParseCache cache;
  EXPECT_TRUE(cache.Get(u"=(A1:B2) (B1:B3)").ok());
  EXPECT_EQ(cache.Get(u"=(A1:B2)(B1:B3)").status, ParseStatus::SyntaxError);
}

// Each text is evaluated with its own references in the shared parse: every slot, every kind
// of reference, every sheet.
TEST(ParseCacheTest, EachTextIsEvaluatedWithItsOwnReferences) {
  SheetContext ctx;
  const int second = ctx.AddSheet(u"Sheet 2");
  for (int r = 1; r <= 40; ++r) {
    ctx.SetCell(0, r, 1, Value::Number(r));          // A: 1, 2, 3, ...
    ctx.SetCell(0, r, 3, Value::Number(r % 9));      // C: 1..8, 0, 1, ...
    ctx.SetCell(second, r, 3, Value::Number(100 + r));
  }
  FormulaEngine engine(16);
  size_t parses = 0;
  engine.cache().SetParseHook([&](std::u16string_view) { ++parses; });
  for (int r = 1; r <= 40; ++r) {
    const double a = r, c = r % 9, other = 100 + r;
    const struct {
      std::u16string text;
      Value expected;
    } cases[] = {
        {Row(u"$C$#>5", r), B(c > 5)},
        {Row(u"C#>5", r), B(c > 5)},
        {Row(u"$C#>5", r), B(c > 5)},
        {Row(u"'Sheet 2'!$C$#>5", r), B(other > 5)},
        {Row(u"AND($A$#<=$C$#, $C$#<=4)", r), B(a <= c && c <= 4)},
        {Row(u"$A$#-$C$#*2+'Sheet 2'!C#", r), N(a - c * 2 + other)},
        {Row(u"SUM($A$1:$A$#)", r), N(r * (r + 1) / 2.0)},
        {Row(u"SUM(A#:A40)", r), N((40 * 41 - (r - 1) * r) / 2.0)},
        {Row(u"COUNTIF($C$1:$C$40,$C$#)", r), N(c == 0 ? 4 : c <= 4 ? 5 : 4)},
        {Row(u"IF($A$#>20,$C$#,'Sheet 2'!$C$#)", r), N(a > 20 ? c : other)},
        {Row(u"Nope!$C$#>5", r), E(ErrorCode::Ref)},
    };
    for (const auto& k : cases) {
      const Value v = engine.Evaluate(k.text, ctx);
      EXPECT_TRUE(SameValue(v, k.expected)) << Narrow(k.text) << " gives " << DebugString(v);
    }
  }
  // One parse per shape: "$C$#>5", "C#>5", "$C#>5", "'Sheet 2'!$C$#>5" and "Nope!$C$#>5" have
  // one, and so have "SUM($A$1:$A$#)" and "SUM(A#:A40)".
  EXPECT_EQ(parses, 6u);
  // Whole columns and rows bind as such, in the parse of SUM(<reference>) again.
  EXPECT_TRUE(SameValue(engine.Evaluate(u"SUM(A:A)", ctx), N(820)));
  EXPECT_TRUE(SameValue(engine.Evaluate(u"SUM(2:2)", ctx), N(2 + 2)));
  EXPECT_TRUE(SameValue(engine.Evaluate(u"SUM('Sheet 2'!3:3)", ctx), N(103)));
  EXPECT_TRUE(SameValue(engine.Evaluate(u"ROWS(C:C)", ctx), N(kMaxRows)));
  EXPECT_TRUE(SameValue(engine.Evaluate(u"ROWS(C1:C3)", ctx), N(3)));
  EXPECT_EQ(parses, 7u);
}

// A text asked for again right away, after a text of its shape, after a name's definition,
// after a text that is no formula or after Clear, still gets its own references.
TEST(ParseCacheTest, RepeatedTextsKeepTheirOwnReferences) {
  SheetContext ctx;
  ctx.Set("A1", 1);
  ctx.Set("A2", 2);
  ctx.Set("A3", 3);
  ctx.DefineName(u"Three", u"=Sheet1!$A$3");
  FormulaEngine engine;
  const struct {
    const char16_t* text;
    double expected;
  } sequence[] = {
      {u"$A$1*10", 10}, {u"$A$1*10", 10}, {u"$A$2*10", 20}, {u"$A$2*10", 20}, {u"$A$1*10", 10},
      {u"$A$2*Three", 6}, {u"$A$2*Three", 6}, {u"$A$1*Three", 3}, {u"$A$1*10", 10},
  };
  for (const auto& step : sequence) {
    EXPECT_TRUE(SameValue(engine.Evaluate(step.text, ctx), N(step.expected))) << Narrow(step.text);
  }
  EXPECT_EQ(engine.cache().stats().parses, 3u);  // <ref>*10, <ref>*Three and Three's definition
  // A text that forms no tokens in between.
  EXPECT_TRUE(SameValue(engine.Evaluate(u"=$B$1&\"open", ctx), E(ErrorCode::Name)));
  EXPECT_TRUE(SameValue(engine.Evaluate(u"$A$1*10", ctx), N(10)));
  engine.cache().Clear();
  EXPECT_TRUE(SameValue(engine.Evaluate(u"$A$1*10", ctx), N(10)));
  EXPECT_TRUE(SameValue(engine.Evaluate(u"$A$1*10", ctx), N(10)));
  EXPECT_EQ(engine.cache().stats().parses, 5u);
}

// A defined name resolves by its name; its definition is a text of its own, with references of
// its own that do not displace the references of the formula that uses it.
TEST(ParseCacheTest, NamesBindTheirOwnReferences) {
  SheetContext ctx;
  const int second = ctx.AddSheet(u"Sheet2");
  ctx.Set("A1", 10);
  ctx.Set("A2", 20);
  ctx.Set("C5", 1);
  ctx.Set("C6", 2);
  ctx.DefineName(u"Rate", u"=Sheet1!$A$1");
  ctx.DefineName(u"Rate", u"=Sheet1!$A$2", second);  // the same shape, another reference
  ctx.DefineName(u"Pair", u"=Sheet1!$A$1+Sheet1!$A$2");
  FormulaEngine engine;
  const struct {
    const char16_t* text;
    int sheet;
    Value expected;
  } cases[] = {
      {u"$C$5+Rate+$C$6", 0, N(13)},
      {u"$C$5+Rate+$C$6", 1, N(20)},  // Sheet2's C5 and C6 are blank
      {u"Sheet1!$C$5+Rate+Sheet1!$C$6", 1, N(23)},
      {u"$C$6*Pair-$C$5", 0, N(59)},
      {u"Rate", 0, N(10)},
      {u"Rate", 1, N(20)},
  };
  for (const auto& c : cases) {
    ctx.set_current_sheet(c.sheet);
    const Value v = engine.Evaluate(c.text, ctx);
    EXPECT_TRUE(SameValue(v, c.expected))
        << Narrow(c.text) << " on sheet " << c.sheet << " gives " << DebugString(v);
  }
}

// A failure found by the parser is shared by the shape, and placed in each text where it is.
TEST(ParseCacheTest, SharedFailuresArePlacedInEachText) {
  const char16_t* const texts[] = {
      u"=$C$5+", u"=C5+", u"  ='My Sheet'!$A$1:$B$2+", u"=(A1", u"=(Sheet2!XFD1048576",
      u"=1 A1", u"=1 $C$77", u"=SUM(A1,B2", u"=SUM($A$1:$A$100,Z9", u"=Sheet1! A1", u"=Sheet1!  $B$2",
      u"={A1}", u"={$C$7}", u"=Sheet1!Sheet2!A1", u"=A1:B2:", u"=$A:$A:",
  };
  ParseCache cache(4);
  for (const char16_t* t : texts) {
    const ParseResult got = cache.Get(t);
    const ParseResult alone = ParseFormula(t);
    EXPECT_EQ(got.status, alone.status) << Narrow(t);
    EXPECT_NE(got.status, ParseStatus::Ok) << Narrow(t);
    EXPECT_EQ(got.position, alone.position) << Narrow(t);
    EXPECT_EQ(got.message, alone.message) << Narrow(t);
  }
  EXPECT_LT(cache.stats().parses, std::size(texts));  // some shapes were shared
}

// A text that cannot even be split into tokens is refused without being kept.
TEST(ParseCacheTest, TextsThatFormNoTokensAreNotKept) {
  ParseCache cache(4);
  for (int i = 0; i < 2; ++i) {
    const ParseResult r = cache.Get(u"=\"abc");
    EXPECT_EQ(r.status, ParseStatus::SyntaxError);
    EXPECT_EQ(r.position, 1u);
  }
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.stats().parses, 2u);
}

TEST(ParseCacheTest, EvictsTheLeastRecentlyUsed) {
  ParseCache cache(2);
  auto a = cache.Get(u"=1");
  cache.Get(u"=2");
  cache.Get(u"=1");  // =1 is now the most recent
  cache.Get(u"=3");  // evicts =2
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.stats().evictions, 1u);
  const size_t parses = cache.stats().parses;
  EXPECT_EQ(cache.Get(u"=1").formula, a.formula);  // still cached: the same parse
  EXPECT_EQ(cache.stats().parses, parses);
  cache.Get(u"=2");
  EXPECT_EQ(cache.stats().parses, parses + 1);
  EXPECT_EQ(cache.size(), 2u);
}

// A parse handed out stays valid after it has been evicted.
TEST(ParseCacheTest, EvictedParsesStayUsable) {
  ParseCache cache(1);
  auto first = cache.Get(u"=1+2");
  for (int i = 0; i < 10; ++i) cache.Get(u"=" + std::u16string(1, static_cast<char16_t>(u'3' + i % 7)));
  ASSERT_TRUE(first.ok());
  EXPECT_GE(first.formula->nodes.size(), 3u);
  EXPECT_EQ(cache.size(), 1u);
}

TEST(ParseCacheTest, OverlongTextsAreRefusedWithoutBeingKept) {
  ParseCache cache(4);
  const std::u16string huge(kMaxFormulaLength + 1, u'1');
  EXPECT_EQ(cache.Get(huge).status, ParseStatus::TooComplex);
  EXPECT_EQ(cache.size(), 0u);
}

TEST(ParseCacheTest, ClearForgetsEverything) {
  ParseCache cache(4);
  cache.Get(u"=1");
  cache.Clear();
  EXPECT_EQ(cache.size(), 0u);
  cache.Get(u"=1");
  EXPECT_EQ(cache.stats().parses, 2u);
}

}  // namespace
}  // namespace qg::formula::testing
