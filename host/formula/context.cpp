#include "host/formula/context.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "host/formula/dates.h"

namespace qg::formula {

void EvalContext::ForEachCell(const CellRange& range,
                              const std::function<bool(int, int, const Value&)>& visit) const {
  const CellBounds used = UsedBounds(range.sheet);
  const int r1 = std::max(range.row1, used.first_row);
  const int r2 = std::min(range.row2, used.last_row);
  const int c1 = std::max(range.col1, used.first_col);
  const int c2 = std::min(range.col2, used.last_col);
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c) {
      Value v = CellValue(range.sheet, r, c);
      if (!v.is_empty() && !visit(r, c, v)) return;
    }
  }
}

double EvalContext::Now() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto day = DateToSerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, Dates());
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  return (day ? *day : 0.0) + seconds / 86400.0;
}

}  // namespace qg::formula
