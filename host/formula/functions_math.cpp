// Math and reference functions: SUM, PRODUCT, SUMPRODUCT, SUMIF, ABS, SIGN, SQRT, POWER, PI,
// ROUND, ROUNDDOWN, ROUNDUP, TRUNC, INT, MOD, FLOOR, CEILING, ROW, COLUMN, ROWS, COLUMNS.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/formula/criteria.h"
#include "host/formula/function_util.h"
#include "host/formula/functions.h"
#include "host/formula/number_format.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

Operand FnSum(Evaluator& ev, std::span<Operand> a) {
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(ev, a, &xs, &err)) return err;
  double s = 0;
  for (double x : xs) s += x;
  return NumberResult(s);
}

Operand FnProduct(Evaluator& ev, std::span<Operand> a) {
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(ev, a, &xs, &err)) return err;
  if (xs.empty()) return Value::Number(0);
  double p = 1;
  for (double x : xs) p *= x;
  return NumberResult(p);
}

// SUMPRODUCT: arrays of equal size multiplied element by element and summed; elements that are
// not numbers count as 0, errors propagate.
Operand FnSumProduct(Evaluator& ev, std::span<Operand> a) {
  std::vector<Value> arrays;
  arrays.reserve(a.size());
  for (const Operand& o : a) {
    Value v = OperandArray(ev, o);
    if (v.is_error()) return v;
    if (!arrays.empty() && (v.array().rows != arrays[0].array().rows || v.array().cols != arrays[0].array().cols)) {
      return Value::Error(ErrorCode::Value);
    }
    arrays.push_back(std::move(v));
  }
  const size_t n = arrays[0].array().cells.size();
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    double p = 1;
    for (const Value& v : arrays) {
      const Value& x = v.array().cells[i];
      if (x.is_error()) return x;
      p *= x.is_number() ? x.number() : 0;
    }
    sum += p;
  }
  return NumberResult(sum);
}

// The area that SUMIF and AVERAGEIF add up: `sum` resized to the shape of `range`, or `range`.
bool SumArea(const Operand& range, std::span<Operand> a, size_t sumIndex, Area* out, Value* err) {
  if (!range.is_ref || range.ref.area_count() != 1) {
    *err = Value::Error(ErrorCode::Value);
    return false;
  }
  *out = range.ref.first;
  if (!HasArg(a, sumIndex)) return true;
  const Operand& s = a[sumIndex];
  if (!s.is_ref || s.ref.area_count() != 1) {
    *err = s.is_ref || !s.value.is_error() ? Value::Error(ErrorCode::Value) : s.value;
    return false;
  }
  const Area& r = range.ref.first;
  Area sa = s.ref.first;
  sa.row2 = std::min(sa.row1 + (r.row2 - r.row1), kMaxRows);
  sa.col2 = std::min(sa.col1 + (r.col2 - r.col1), kMaxCols);
  *out = sa;
  return true;
}

// Visits the cells of `range` that meet `crit` with the matching cell of `sum`.
bool ForEachMatch(Evaluator& ev, const Area& range, const Area& sum, const Criteria& crit,
                  const std::function<bool(const Value&)>& visit) {
  EvalContext& ctx = ev.context();
  const int dr = sum.row1 - range.row1, dc = sum.col1 - range.col1;
  auto onCell = [&](int r, int c, const Value& v) {
    if (!crit.Matches(v)) return true;
    if (r + dr > kMaxRows || c + dc > kMaxCols) return true;
    return visit(ctx.CellValue(sum.sheet, r + dr, c + dc));
  };
  if (!crit.Matches(Value())) {
    ctx.ForEachCell(range.range(), onCell);
    return true;
  }
  // Blank cells match too: walk every cell of the range that can face a non-blank sum cell.
  const CellBounds ub = ctx.UsedBounds(range.sheet);
  const CellBounds sb = ctx.UsedBounds(sum.sheet);
  const int r2 = std::min(range.row2, std::max(ub.last_row, sb.last_row - dr));
  const int c2 = std::min(range.col2, std::max(ub.last_col, sb.last_col - dc));
  for (int r = range.row1; r <= r2; ++r) {
    for (int c = range.col1; c <= c2; ++c) {
      if (!onCell(r, c, ctx.CellValue(range.sheet, r, c))) return false;
    }
  }
  return true;
}

Operand SumIfImpl(Evaluator& ev, std::span<Operand> a, bool average) {
  Area sum;
  Value err;
  if (!SumArea(a[0], a, 2, &sum, &err)) return err;
  const Criteria crit = Criteria::Parse(a[1].value, ev.dates());
  double total = 0;
  double count = 0;
  bool failed = false;
  ForEachMatch(ev, a[0].ref.first, sum, crit, [&](const Value& v) {
    if (v.is_error()) {
      err = v;
      failed = true;
      return false;
    }
    if (v.is_number()) {
      total += v.number();
      ++count;
    }
    return true;
  });
  if (failed) return err;
  if (!average) return NumberResult(total);
  if (count == 0) return Value::Error(ErrorCode::Div0);
  return NumberResult(total / count);
}
Operand FnSumIf(Evaluator& ev, std::span<Operand> a) { return SumIfImpl(ev, a, false); }
Operand FnAverageIf(Evaluator& ev, std::span<Operand> a) { return SumIfImpl(ev, a, true); }

template <class F>
Operand Unary(Evaluator& ev, std::span<Operand> a, F f) {
  double x;
  Value err;
  if (!GetNumber(ev, a[0], &x, &err)) return err;
  return f(x);
}

Operand FnAbs(Evaluator& ev, std::span<Operand> a) {
  return Unary(ev, a, [](double x) { return NumberResult(std::fabs(x)); });
}
Operand FnSign(Evaluator& ev, std::span<Operand> a) {
  return Unary(ev, a, [](double x) { return Value::Number(x > 0 ? 1 : (x < 0 ? -1 : 0)); });
}
Operand FnSqrt(Evaluator& ev, std::span<Operand> a) {
  return Unary(ev, a, [](double x) { return x < 0 ? Value::Error(ErrorCode::Num) : NumberResult(std::sqrt(x)); });
}
Operand FnInt(Evaluator& ev, std::span<Operand> a) {
  return Unary(ev, a, [](double x) { return NumberResult(std::floor(x)); });
}
Operand FnPi(Evaluator&, std::span<Operand>) { return Value::Number(std::numbers::pi); }

Operand FnPower(Evaluator& ev, std::span<Operand> a) {
  return ApplyBinary(BinaryOp::Pow, a[0].value, a[1].value, ev.dates());
}

Operand RoundImpl(Evaluator& ev, std::span<Operand> a, RoundMode mode, bool digitsOptional) {
  double x, d = 0;
  Value err;
  if (!GetNumber(ev, a[0], &x, &err)) return err;
  if ((!digitsOptional || a.size() > 1) && !GetNumber(ev, a[1], &d, &err)) return err;
  d = std::clamp(std::trunc(d), -400.0, 400.0);
  return NumberResult(RoundToDigits(x, static_cast<int>(d), mode));
}
Operand FnRound(Evaluator& ev, std::span<Operand> a) { return RoundImpl(ev, a, RoundMode::kNearest, false); }
Operand FnRoundDown(Evaluator& ev, std::span<Operand> a) { return RoundImpl(ev, a, RoundMode::kDown, false); }
Operand FnRoundUp(Evaluator& ev, std::span<Operand> a) { return RoundImpl(ev, a, RoundMode::kUp, false); }
Operand FnTrunc(Evaluator& ev, std::span<Operand> a) { return RoundImpl(ev, a, RoundMode::kDown, true); }

// MOD(n, d) = n - d*INT(n/d): the result takes the sign of the divisor.
Operand FnMod(Evaluator& ev, std::span<Operand> a) {
  double n, d;
  Value err;
  if (!GetNumber(ev, a[0], &n, &err) || !GetNumber(ev, a[1], &d, &err)) return err;
  if (d == 0) return Value::Error(ErrorCode::Div0);
  const double q = std::floor(RoundTo15Digits(n / d));
  double r = n - d * q;
  if (r != 0 && ((r < 0) != (d < 0))) r += d;
  return NumberResult(RoundTo15Digits(r));
}

// FLOOR(x, significance) and CEILING: multiples of the significance toward -infinity /
// +infinity (for a negative significance: toward zero / away from zero); a positive number
// with a negative significance gives #NUM!.
Operand FloorCeiling(Evaluator& ev, std::span<Operand> a, bool ceiling) {
  double x, s;
  Value err;
  if (!GetNumber(ev, a[0], &x, &err)) return err;
  s = x < 0 ? -1 : 1;
  if (a.size() > 1 && !GetNumber(ev, a[1], &s, &err)) return err;
  if (x == 0) return Value::Number(0);
  if (s == 0) return ceiling ? Value::Number(0) : Value::Error(ErrorCode::Div0);
  if (x > 0 && s < 0) return Value::Error(ErrorCode::Num);
  const double q = RoundTo15Digits(x / s);
  return NumberResult((ceiling ? std::ceil(q) : std::floor(q)) * s);
}
Operand FnFloor(Evaluator& ev, std::span<Operand> a) { return FloorCeiling(ev, a, false); }
Operand FnCeiling(Evaluator& ev, std::span<Operand> a) { return FloorCeiling(ev, a, true); }

// ROW([reference]) and COLUMN: without an argument the active cell's row or column; for a
// range of several rows (columns) in array evaluation the array of them, else the first.
Operand RowColumn(Evaluator& ev, std::span<Operand> a, bool row) {
  if (a.empty() || (!a[0].is_ref && a[0].value.is_empty())) {
    const CellAddress at = ev.context().ActiveCell();
    return Value::Number(row ? at.row : at.col);
  }
  if (!a[0].is_ref) return a[0].value.is_error() ? a[0].value : Value::Error(ErrorCode::Value);
  if (a[0].ref.area_count() != 1) return Value::Error(ErrorCode::Ref);
  const Area& ar = a[0].ref.first;
  int first = row ? ar.row1 : ar.col1;
  int last = row ? ar.row2 : ar.col2;
  if (ev.range_mode() != RangeMode::kArray || first == last) return Value::Number(first);
  if ((row && ar.whole_cols) || (!row && ar.whole_rows)) {
    const CellBounds used = ev.context().UsedBounds(ar.sheet);
    last = std::clamp(row ? used.last_row : used.last_col, first, last);
  }
  const int n = last - first + 1;
  auto out = row ? Value::NewArray(n, 1) : Value::NewArray(1, n);
  for (int i = 0; i < n; ++i) out->cells[static_cast<size_t>(i)] = Value::Number(first + i);
  return Value::MakeArray(std::move(out));
}
Operand FnRow(Evaluator& ev, std::span<Operand> a) { return RowColumn(ev, a, true); }
Operand FnColumn(Evaluator& ev, std::span<Operand> a) { return RowColumn(ev, a, false); }

Operand RowsColumns(Evaluator&, std::span<Operand> a, bool rows) {
  const Operand& o = a[0];
  if (o.is_ref) {
    if (o.ref.area_count() != 1) return Value::Error(ErrorCode::Ref);
    const Area& ar = o.ref.first;
    return Value::Number(rows ? ar.row2 - ar.row1 + 1 : ar.col2 - ar.col1 + 1);
  }
  if (o.value.is_error()) return o.value;
  if (o.value.is_array()) return Value::Number(rows ? o.value.array().rows : o.value.array().cols);
  return Value::Number(1);
}
Operand FnRows(Evaluator& ev, std::span<Operand> a) { return RowsColumns(ev, a, true); }
Operand FnColumns(Evaluator& ev, std::span<Operand> a) { return RowsColumns(ev, a, false); }

}  // namespace

const FunctionInfo kMathFunctions[] = {
    {u"SUM", 1, 255, kAllRaw, FnSum},
    {u"PRODUCT", 1, 255, kAllRaw, FnProduct},
    {u"SUMPRODUCT", 1, 255, kAllRaw, FnSumProduct},
    {u"SUMIF", 2, 3, 0b101, FnSumIf},
    {u"AVERAGEIF", 2, 3, 0b101, FnAverageIf},
    {u"ABS", 1, 1, 0, FnAbs},
    {u"SIGN", 1, 1, 0, FnSign},
    {u"SQRT", 1, 1, 0, FnSqrt},
    {u"POWER", 2, 2, 0, FnPower},
    {u"PI", 0, 0, 0, FnPi},
    {u"ROUND", 2, 2, 0, FnRound},
    {u"ROUNDDOWN", 2, 2, 0, FnRoundDown},
    {u"ROUNDUP", 2, 2, 0, FnRoundUp},
    {u"TRUNC", 1, 2, 0, FnTrunc},
    {u"INT", 1, 1, 0, FnInt},
    {u"MOD", 2, 2, 0, FnMod},
    {u"FLOOR", 2, 2, 0, FnFloor},
    {u"CEILING", 2, 2, 0, FnCeiling},
    {u"ROW", 0, 1, kAllRaw, FnRow},
    {u"COLUMN", 0, 1, kAllRaw, FnColumn},
    {u"ROWS", 1, 1, kAllRaw, FnRows},
    {u"COLUMNS", 1, 1, kAllRaw, FnColumns},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
