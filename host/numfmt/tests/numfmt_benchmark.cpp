// Formatting a million numbers: with a parsed format kept by the caller, through the code
// cache, and with the fit rule measuring every text in Calibri 11.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "host/numfmt/number_format.h"

namespace qg::numfmt {
namespace {

constexpr int kValues = 1000000;

const std::vector<CellValue>& Values() {
  static const std::vector<CellValue> values = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> dist(-100000, 100000);
    std::vector<CellValue> v;
    v.reserve(kValues);
    for (int i = 0; i < kValues; ++i) v.push_back(CellValue::Number(dist(rng)));
    return v;
  }();
  return values;
}

void Run(benchmark::State& state, std::u16string_view code, bool fit, bool throughCache) {
  const auto& values = Values();
  auto format = NumberFormat::Get(code);
  Font font = FontMetrics::Default().Resolve(FontSpec{});
  FormatContext ctx;
  if (fit) {
    ctx.columnWidthPt = 48;
    ctx.font = &font;
  }
  for (auto _ : state) {
    std::size_t chars = 0;
    for (const CellValue& v : values) {
      FormatResult r = throughCache ? FormatCellValue(v, code, ctx) : format->Format(v, ctx);
      chars += r.text.size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_General(benchmark::State& s) { Run(s, u"General", false, false); }
void BM_GeneralFit(benchmark::State& s) { Run(s, u"General", true, false); }
void BM_Fixed2(benchmark::State& s) { Run(s, u"#,##0.00", false, false); }
void BM_Fixed2Fit(benchmark::State& s) { Run(s, u"#,##0.00", true, false); }
void BM_Fixed2ThroughCodeCache(benchmark::State& s) { Run(s, u"#,##0.00", false, true); }
void BM_Accounting(benchmark::State& s) {
  Run(s, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", false, false);
}
void BM_AccountingFit(benchmark::State& s) {
  Run(s, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", true, false);
}
void BM_Date(benchmark::State& s) { Run(s, u"m/d/yyyy h:mm", false, false); }

BENCHMARK(BM_General)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneralFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fixed2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fixed2Fit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fixed2ThroughCodeCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accounting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountingFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Date)->Unit(benchmark::kMillisecond);

// Parsing a code (what the cache saves).
void BM_ParseAccounting(benchmark::State& state) {
  for (auto _ : state) {
    NumberFormat f(u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
    benchmark::DoNotOptimize(f.valid());
  }
}
BENCHMARK(BM_ParseAccounting);

}  // namespace
}  // namespace qg::numfmt
