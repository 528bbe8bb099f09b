// ReadShapes over 1,000 shapes of the Excel stand-in: rectangles, text boxes, lines and ovals.
#include <benchmark/benchmark.h>

#include "shapes/tests/shape_test_support.h"

namespace {

// A gtest fixture used without a test run: the empty TestBody makes the class concrete, and Start
// and Stop expose SetUp and TearDown. Call them as a pair, since Stop releases what Start created.
class Bench : public shape_test::ShapeReaderTest {
 public:
  void TestBody() override {}
  void Start() { SetUp(); }
  void Stop() { TearDown(); }
  using ShapeReaderTest::m_addin;
  using ShapeReaderTest::m_shapes;
  using ShapeReaderTest::Prepare;
};

void BM_ReadThousandShapes(benchmark::State& state) {
  Bench bench;
  bench.Start();
  bench.m_addin->m_bSupportWMF = 0;
  for (int i = 0; i < 1000; ++i) {
    // A 40-column grid: i = 41 lands at x = 30, y = 20. No two shapes share a position, so the
    // filtering of duplicates has nothing to drop.
    const double x = (i % 40) * 30.0, y = (i / 40) * 20.0;
    switch (i % 4) {
      case 0: bench.m_shapes.push_back(shape_test::Rect(u"Rect", x, y, 25, 15)); break;
      case 1: bench.m_shapes.push_back(shape_test::TextBox(u"Box", u"Some text in a box", x, y, 25, 15)); break;
      case 2: bench.m_shapes.push_back(shape_test::Line(u"Line", x, y, 25, 0)); break;
      default:
        bench.m_shapes.push_back(shape_test::AutoShape(u"Oval", 9, x, y, 25, 15));
        break;
    }
  }
  CComPtr<excel::_Worksheet> sheet = bench.Prepare();
  for (auto _ : state) {
    // Emptied on each pass so that the counter below shows the shapes of the last pass, not the
    // sum over the passes.
    shape_test::Received().clear();
    LONG nShape = -1;
    benchmark::DoNotOptimize(ReadShapes(bench.m_addin, sheet, &nShape, 0, 0x17F, 0, 0, FALSE, 2000, 2000, u"", u"Book1"));
  }
  state.counters["shapes"] = static_cast<double>(shape_test::Received().size());
  bench.Stop();
}
BENCHMARK(BM_ReadThousandShapes)->Unit(benchmark::kMillisecond);

}  // namespace
