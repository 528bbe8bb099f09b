// Speed of the companion's steps on a 200 x 20 table with borders and texts on every cell.
#include <benchmark/benchmark.h>

#include "companion/build.h"
#include "companion/dxf_writer.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;

std::vector<LinkMessage> Import(int rows, int cols) {
  std::vector<double> h(rows, 15), w(cols, 48);
  auto cells = Grid(h, w);
  std::vector<LinkMessage> m;
  m.push_back(TableSize(rows, cols));
  int k = 0;
  for (auto& c : cells) {
    for (BorderEdge* e : {&c->edgeLeft, &c->edgeTop, &c->edgeRight, &c->edgeBottom})
      *e = BorderEdge{1, 2, 0, 0, {}};
    SetField(c->szText, u"cell " + std::u16string(1, char16_t(u'A' + k++ % 26)));
    m.push_back(Record(*c));
  }
  m.push_back(Signal(1));
  return m;
}

void BM_Session(benchmark::State& state) {
  const auto msgs = Import(200, 20);
  for (auto _ : state) {
    CompanionSession s;
    for (const auto& m : msgs) s.HandleMessage(m);
    benchmark::DoNotOptimize(s.Tables().size());
  }
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_Session);

void BM_BuildDrawing(benchmark::State& state) {
  CompanionSession s;
  for (const auto& m : Import(200, 20)) s.HandleMessage(m);
  for (auto _ : state) benchmark::DoNotOptimize(BuildDrawing(s, DrawingOptions{}).blocks.size());
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_BuildDrawing);

void BM_DxfText(benchmark::State& state) {
  CompanionSession s;
  for (const auto& m : Import(200, 20)) s.HandleMessage(m);
  const Drawing d = BuildDrawing(s, DrawingOptions{});
  for (auto _ : state) benchmark::DoNotOptimize(DxfText(d).size());
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_DxfText);

}  // namespace
}  // namespace qg::companion
