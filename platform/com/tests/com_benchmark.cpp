// Costs of the conversions the worksheet readers make for every cell.
#include <benchmark/benchmark.h>

#include "platform/com/comutil.h"

namespace {

// Times VariantChangeType between numbers, text, currency and dates, then a walk over a
// two-dimensional array. The conversion benchmarks build their source once, outside the timed
// loop, and a fresh destination inside it, so a pass also pays for constructing and destroying the
// result. DoNotOptimize keeps the otherwise unused result from being dropped.
void BM_R8ToText(benchmark::State& state) {
  _variant_t v(1234.5678);
  for (auto _ : state) {
    _variant_t out;
    VariantChangeType(&out, &v, 0, VT_BSTR);
    benchmark::DoNotOptimize(out.bstrVal);
  }
}
BENCHMARK(BM_R8ToText);

void BM_TextToR8(benchmark::State& state) {
  _variant_t v(u"1234.5678");
  for (auto _ : state) {
    _variant_t out;
    VariantChangeType(&out, &v, 0, VT_R8);
    benchmark::DoNotOptimize(out.dblVal);
  }
}
BENCHMARK(BM_TextToR8);

void BM_R8ToI4(benchmark::State& state) {
  _variant_t v(-4142.0);
  for (auto _ : state) {
    _variant_t out;
    VariantChangeType(&out, &v, 0, VT_I4);
    benchmark::DoNotOptimize(out.lVal);
  }
}
BENCHMARK(BM_R8ToI4);

void BM_CyToText(benchmark::State& state) {
  CY cy;
  // CY counts ten-thousandths, so this is 12345.6789.
  cy.int64 = 123456789;
  _variant_t v(cy);
  for (auto _ : state) {
    _variant_t out;
    VariantChangeType(&out, &v, 0, VT_BSTR);
    benchmark::DoNotOptimize(out.bstrVal);
  }
}
BENCHMARK(BM_CyToText);

void BM_DateToText(benchmark::State& state) {
  _variant_t v(45291.6278356481, VT_DATE);
  for (auto _ : state) {
    _variant_t out;
    VariantChangeType(&out, &v, 0, VT_BSTR);
    benchmark::DoNotOptimize(out.bstrVal);
  }
}
BENCHMARK(BM_DateToText);

// Reading a 100 x 20 Range.Value array element by element.
void BM_SafeArrayGet2D(benchmark::State& state) {
  // A bound is {element count, lower bound}: 100 rows by 20 columns, both counted from 1.
  SAFEARRAYBOUND b[2] = {{100, 1}, {20, 1}};
  SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, b);
  for (auto _ : state) {
    for (LONG c = 1; c <= 20; ++c)
      for (LONG r = 1; r <= 100; ++r) {
        LONG idx[2] = {r, c};
        VARIANT v;
        SafeArrayGetElement(psa, idx, &v);
        // SafeArrayGetElement hands out a copy that the caller owns, so clearing it belongs to the
        // cost of a read.
        VariantClear(&v);
      }
  }
  SafeArrayDestroy(psa);
  // 100 x 20 = 2000 reads per pass, so the reported rate is per element.
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_SafeArrayGet2D);

}  // namespace
