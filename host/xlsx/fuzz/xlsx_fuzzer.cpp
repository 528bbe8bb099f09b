// libFuzzer entry: any byte string given to the reader as a workbook must yield a model or one
// message, never a crash, a hang or a leak. Small limits keep each run fast.
#include <cstddef>
#include <cstdint>

#include "host/xlsx/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qg::xlsx::LoadLimits limits;
  limits.maxPartBytes = 16u << 20;
  limits.maxPackageBytes = 64u << 20;
  auto result = qg::xlsx::LoadWorkbookFromMemory(data, size, "fuzz.xlsx", limits);
  if (!result.ok() && result.error.empty()) __builtin_trap();
  if (result.ok()) {
    // Touch the model the way the Excel layer does.
    for (size_t i = 0; i < result.workbook->SheetCount(); ++i) {
      const auto& ws = result.workbook->Sheet(i);
      auto used = ws.UsedRange();
      (void)ws.RangeWidth(used);
      (void)ws.RangeHeight(used);
      ws.ForEachCell([&](int32_t r, int32_t c, const qg::model::Cell& cell) {
        (void)ws.StringOf(cell);
        (void)ws.Formula(r, c);
        (void)ws.MergeAreaAt(r, c);
      });
    }
  }
  return 0;
}
