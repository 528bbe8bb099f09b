// Statistical functions: AVERAGE, MIN, MAX, MEDIAN, COUNT, COUNTA, COUNTBLANK, COUNTIF,
// LARGE, SMALL, RANK, PERCENTILE, STDEV, STDEVP, VAR, VARP (COUNTIFS: functions_ifs.cpp).
#include <algorithm>
#include <cmath>

#include "host/formula/criteria.h"
#include "host/formula/function_util.h"
#include "host/formula/functions.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

Operand FnAverage(Evaluator& ev, std::span<Operand> a) {
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(ev, a, &xs, &err)) return err;
  if (xs.empty()) return Value::Error(ErrorCode::Div0);
  double s = 0;
  for (double x : xs) s += x;
  return NumberResult(s / static_cast<double>(xs.size()));
}

Operand MinMax(Evaluator& ev, std::span<Operand> a, bool max) {
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(ev, a, &xs, &err)) return err;
  if (xs.empty()) return Value::Number(0);
  return Value::Number(max ? *std::max_element(xs.begin(), xs.end()) : *std::min_element(xs.begin(), xs.end()));
}
Operand FnMin(Evaluator& ev, std::span<Operand> a) { return MinMax(ev, a, false); }
Operand FnMax(Evaluator& ev, std::span<Operand> a) { return MinMax(ev, a, true); }

Operand FnMedian(Evaluator& ev, std::span<Operand> a) {
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(ev, a, &xs, &err)) return err;
  if (xs.empty()) return Value::Error(ErrorCode::Num);
  std::sort(xs.begin(), xs.end());
  const size_t n = xs.size();
  return Value::Number(n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2);
}

// COUNT: numbers in ranges and arrays; direct arguments that are or read as numbers.
Operand FnCount(Evaluator& ev, std::span<Operand> a) {
  double n = 0;
  for (const Operand& o : a) {
    ev.ForEachValue(o, [&](const Value& v, bool inCollection) {
      if (v.is_number()) {
        ++n;
      } else if (!inCollection && !v.is_error() && !CoerceNumber(v, ev.dates()).is_error()) {
        ++n;
      }
      return true;
    });
  }
  return Value::Number(n);
}

// COUNTA: every value that is not blank, errors and empty text included.
Operand FnCountA(Evaluator& ev, std::span<Operand> a) {
  double n = 0;
  for (const Operand& o : a) {
    ev.ForEachValue(o, [&](const Value& v, bool inCollection) {
      if (!inCollection || !v.is_empty()) ++n;
      return true;
    });
  }
  return Value::Number(n);
}

// COUNTBLANK: blank cells and cells holding empty text.
Operand FnCountBlank(Evaluator& ev, std::span<Operand> a) {
  if (!a[0].is_ref && !a[0].value.is_array()) {
    return a[0].value.is_error() ? a[0].value : Value::Error(ErrorCode::Value);
  }
  double n = 0;
  const uint64_t blanks = ev.ForEachValue(a[0], [&](const Value& v, bool) {
    if (v.is_string() && v.string().empty()) ++n;
    return true;
  });
  return Value::Number(n + static_cast<double>(blanks));
}

Operand FnCountIf(Evaluator& ev, std::span<Operand> a) {
  if (!a[0].is_ref && !a[0].value.is_array()) {
    return a[0].value.is_error() ? a[0].value : Value::Error(ErrorCode::Value);
  }
  const Criteria crit = Criteria::Parse(a[1].value, ev.dates());
  double n = 0;
  const uint64_t blanks = ev.ForEachValue(a[0], [&](const Value& v, bool) {
    if (crit.Matches(v)) ++n;
    return true;
  });
  if (blanks && crit.Matches(Value())) n += static_cast<double>(blanks);
  return Value::Number(n);
}

// LARGE(array, k) and SMALL: the k-th largest or smallest number.
Operand Nth(Evaluator& ev, std::span<Operand> a, bool largest) {
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(ev, a.first(1), &xs, &err)) return err;
  double k;
  if (!GetNumber(ev, a[1], &k, &err)) return err;
  k = std::ceil(k);
  if (k < 1 || k > static_cast<double>(xs.size())) return Value::Error(ErrorCode::Num);
  const size_t i = static_cast<size_t>(k) - 1;
  if (largest) {
    std::nth_element(xs.begin(), xs.begin() + static_cast<ptrdiff_t>(i), xs.end(), std::greater<double>());
  } else {
    std::nth_element(xs.begin(), xs.begin() + static_cast<ptrdiff_t>(i), xs.end());
  }
  return Value::Number(xs[i]);
}
Operand FnLarge(Evaluator& ev, std::span<Operand> a) { return Nth(ev, a, true); }
Operand FnSmall(Evaluator& ev, std::span<Operand> a) { return Nth(ev, a, false); }

// RANK(number, ref, [order]): 1 + the count of greater numbers (order 0 or omitted) or of
// smaller ones (order non-zero); #N/A when the number is not among them.
Operand FnRank(Evaluator& ev, std::span<Operand> a) {
  double x, order = 0;
  Value err;
  if (!GetNumber(ev, a[0], &x, &err)) return err;
  if (a.size() > 2 && !GetNumber(ev, a[2], &order, &err)) return err;
  if (!a[1].is_ref) return a[1].value.is_error() ? a[1].value : Value::Error(ErrorCode::Value);
  double before = 0;
  bool found = false;
  ev.ForEachValue(a[1], [&](const Value& v, bool) {
    if (!v.is_number()) return true;
    if (NumbersEqual(v.number(), x)) {
      found = true;
    } else if (order == 0 ? v.number() > x : v.number() < x) {
      ++before;
    }
    return true;
  });
  if (!found) return Value::Error(ErrorCode::NA);
  return Value::Number(before + 1);
}

// PERCENTILE(array, k), 0 <= k <= 1, interpolating between the neighbouring numbers.
Operand FnPercentile(Evaluator& ev, std::span<Operand> a) {
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(ev, a.first(1), &xs, &err)) return err;
  double k;
  if (!GetNumber(ev, a[1], &k, &err)) return err;
  if (xs.empty() || k < 0 || k > 1) return Value::Error(ErrorCode::Num);
  std::sort(xs.begin(), xs.end());
  const double pos = k * static_cast<double>(xs.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(pos));
  const size_t hi = std::min(lo + 1, xs.size() - 1);
  return Value::Number(xs[lo] + (pos - static_cast<double>(lo)) * (xs[hi] - xs[lo]));
}

Operand Spread(Evaluator& ev, std::span<Operand> a, bool sample, bool root) {
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(ev, a, &xs, &err)) return err;
  const size_t n = xs.size();
  if (n < (sample ? 2u : 1u)) return Value::Error(ErrorCode::Div0);
  double mean = 0;
  for (double x : xs) mean += x;
  mean /= static_cast<double>(n);
  double ss = 0;
  for (double x : xs) ss += (x - mean) * (x - mean);
  const double var = ss / static_cast<double>(sample ? n - 1 : n);
  return NumberResult(root ? std::sqrt(var) : var);
}
Operand FnStdev(Evaluator& ev, std::span<Operand> a) { return Spread(ev, a, true, true); }
Operand FnStdevP(Evaluator& ev, std::span<Operand> a) { return Spread(ev, a, false, true); }
Operand FnVar(Evaluator& ev, std::span<Operand> a) { return Spread(ev, a, true, false); }
Operand FnVarP(Evaluator& ev, std::span<Operand> a) { return Spread(ev, a, false, false); }

}  // namespace

const FunctionInfo kStatFunctions[] = {
    {u"AVERAGE", 1, 255, kAllRaw, FnAverage},
    {u"MIN", 1, 255, kAllRaw, FnMin},
    {u"MAX", 1, 255, kAllRaw, FnMax},
    {u"MEDIAN", 1, 255, kAllRaw, FnMedian},
    {u"COUNT", 1, 255, kAllRaw, FnCount},
    {u"COUNTA", 1, 255, kAllRaw, FnCountA},
    {u"COUNTBLANK", 1, 1, kAllRaw, FnCountBlank},
    {u"COUNTIF", 2, 2, 0b01, FnCountIf},
    {u"LARGE", 2, 2, 0b01, FnLarge},
    {u"SMALL", 2, 2, 0b01, FnSmall},
    {u"RANK", 2, 3, 0b010, FnRank},
    {u"RANK.EQ", 2, 3, 0b010, FnRank},
    {u"PERCENTILE", 2, 2, 0b01, FnPercentile},
    {u"PERCENTILE.INC", 2, 2, 0b01, FnPercentile},
    {u"STDEV", 1, 255, kAllRaw, FnStdev},
    {u"STDEV.S", 1, 255, kAllRaw, FnStdev},
    {u"STDEVP", 1, 255, kAllRaw, FnStdevP},
    {u"STDEV.P", 1, 255, kAllRaw, FnStdevP},
    {u"VAR", 1, 255, kAllRaw, FnVar},
    {u"VAR.S", 1, 255, kAllRaw, FnVar},
    {u"VARP", 1, 255, kAllRaw, FnVarP},
    {u"VAR.P", 1, 255, kAllRaw, FnVarP},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
