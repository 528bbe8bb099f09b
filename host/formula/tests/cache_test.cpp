// The parse cache: one parse per distinct text while it is cached, bounded size, LRU order.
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
