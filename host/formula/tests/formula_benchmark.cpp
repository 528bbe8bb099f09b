// Evaluating conditional-format conditions over 10,000 cells with the parse cache, as the
// reader does for a large formatted range: the condition is written once with the cell's
// absolute address and so each cell has its own text ("$C$5>5", "$C$6>5", ...).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/formula/engine.h"
#include "host/formula/tests/test_context.h"

namespace qg::formula {
namespace {

constexpr int kCells = 10000;

testing::SheetContext MakeSheet() {
  testing::SheetContext ctx;
  for (int r = 1; r <= kCells; ++r) {
    ctx.SetCell(0, r, 1, Value::Number(r % 97));
    ctx.SetCell(0, r, 2, Value::String(r % 3 ? u"banana split" : u"apple pie"));
    ctx.SetCell(0, r, 3, Value::Number(45000 + r % 400));
  }
  ctx.set_now(45200.5);
  return ctx;
}

// Each '#' of `pattern` is replaced by the cell's row, so each cell has its own text;
// `same_text` evaluates the text of row 1 for every cell instead (the floor: no lexing of
// a new text, the parse always found).
void RunCondition(benchmark::State& state, const std::u16string& pattern, bool same_text) {
  testing::SheetContext ctx = MakeSheet();
  FormulaEngine engine(1024);
  std::vector<std::u16string> texts;
  for (int r = 1; r <= kCells; ++r) {
    std::u16string t = pattern;
    const std::string digits = std::to_string(same_text ? 1 : r);
    const std::u16string row(digits.begin(), digits.end());
    for (size_t p; (p = t.find(u'#')) != std::u16string::npos;) t.replace(p, 1, row);
    texts.push_back(std::move(t));
  }
  size_t met = 0;
  for (auto _ : state) {
    for (int r = 1; r <= kCells; ++r) {
      ctx.set_active(r, 1);
      const Value v = engine.Evaluate(texts[static_cast<size_t>(r - 1)], ctx);
      met += v.is_bool() && v.boolean();
    }
  }
  benchmark::DoNotOptimize(met);
  state.SetItemsProcessed(state.iterations() * kCells);
  // Time per cell, and how many parses the whole run took.
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(state.iterations() * kCells),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["parses"] = static_cast<double>(engine.cache().stats().parses);
}

void BM_CellValueGreater(benchmark::State& s) { RunCondition(s, u"$C$#>5", false); }
void BM_CellValueGreaterSameText(benchmark::State& s) { RunCondition(s, u"$C$#>5", true); }
void BM_CellValueBetween(benchmark::State& s) { RunCondition(s, u"AND($A$#<=5, 5<=$A$#)", false); }
void BM_CellValueBetweenSameText(benchmark::State& s) { RunCondition(s, u"AND($A$#<=5, 5<=$A$#)", true); }
void BM_TextContains(benchmark::State& s) { RunCondition(s, u"NOT(ISERROR(SEARCH(\"pie\",$B$#)))", false); }
void BM_Blanks(benchmark::State& s) { RunCondition(s, u"LEN(TRIM($B$#))=0", false); }
void BM_DateThisWeek(benchmark::State& s) {
  RunCondition(s,
               u"AND(TODAY()-ROUNDDOWN($C$#,0)<=WEEKDAY(TODAY())-1,ROUNDDOWN($C$#,0)-TODAY()<=7-WEEKDAY(TODAY()))",
               false);
}
void BM_Duplicates100(benchmark::State& s) { RunCondition(s, u"COUNTIF($A$1:$A$100,$A$#)>1", false); }

// Finding the parse of each cell's text in the cache, without evaluating it.
void BM_CacheLookupBetween(benchmark::State& state) {
  ParseCache cache(1024);
  std::vector<std::u16string> texts;
  for (int r = 1; r <= kCells; ++r) {
    const std::string digits = std::to_string(r);
    const std::u16string row(digits.begin(), digits.end());
    texts.push_back(u"AND($A$" + row + u"<=5, 5<=$A$" + row + u")");
  }
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(cache.Get(t));
  }
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(state.iterations() * kCells),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["parses"] = static_cast<double>(cache.stats().parses);
}

BENCHMARK(BM_CellValueGreater)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellValueGreaterSameText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellValueBetween)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellValueBetweenSameText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blanks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateThisWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicates100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheLookupBetween)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qg::formula
