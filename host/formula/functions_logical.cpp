// Logical functions: AND, OR, XOR, NOT, IF, IFS, IFERROR, IFNA, CHOOSE, TRUE, FALSE.
#include <algorithm>
#include <cmath>

#include "host/formula/function_util.h"
#include "host/formula/functions.h"

namespace qg::formula {

namespace {

enum class Combine { And, Or, Xor };

// AND, OR and XOR look at the booleans and numbers of ranges and arrays (text and blanks there
// are skipped) and at direct arguments read as booleans; no value at all gives #VALUE!.
Operand Logical(Evaluator& ev, std::span<Operand> args, Combine how) {
  int trues = 0, falses = 0;
  Value err;
  bool failed = false;
  for (const Operand& o : args) {
    ev.ForEachValue(o, [&](const Value& v, bool inCollection) {
      if (v.is_error()) {
        err = v;
        failed = true;
        return false;
      }
      if (v.is_bool() || v.is_number()) {
        ((v.is_bool() ? v.boolean() : v.number() != 0) ? trues : falses)++;
        return true;
      }
      if (inCollection || v.is_empty()) return true;
      const Value b = CoerceBool(v);
      if (b.is_error()) {
        err = b;
        failed = true;
        return false;
      }
      (b.boolean() ? trues : falses)++;
      return true;
    });
    if (failed) return err;
  }
  if (trues + falses == 0) return Value::Error(ErrorCode::Value);
  switch (how) {
    case Combine::And: return Value::Bool(falses == 0);
    case Combine::Or: return Value::Bool(trues > 0);
    default: return Value::Bool(trues % 2 == 1);
  }
}

Operand FnAnd(Evaluator& ev, std::span<Operand> a) { return Logical(ev, a, Combine::And); }
Operand FnOr(Evaluator& ev, std::span<Operand> a) { return Logical(ev, a, Combine::Or); }
Operand FnXor(Evaluator& ev, std::span<Operand> a) { return Logical(ev, a, Combine::Xor); }

Operand FnNot(Evaluator&, std::span<Operand> a) {
  bool b;
  Value err;
  if (!GetBool(a[0], &b, &err)) return err;
  return Value::Bool(!b);
}

Operand FnTrue(Evaluator&, std::span<Operand>) { return Value::Bool(true); }
Operand FnFalse(Evaluator&, std::span<Operand>) { return Value::Bool(false); }

int Rows(const Value& v) { return v.is_array() ? v.array().rows : 1; }
int Cols(const Value& v) { return v.is_array() ? v.array().cols : 1; }

// IF evaluates only the branch it takes, unless the condition is an array: then both branches
// are evaluated and picked element by element.
Operand FnIf(Evaluator& ev, const Formula& f, std::span<const int32_t> args) {
  const Value cond = ev.ToValue(ev.Eval(f, args[0]));
  if (!cond.is_array()) {
    const Value b = CoerceBool(cond);
    if (b.is_error()) return b;
    if (b.boolean()) return ev.Eval(f, args[1]);
    if (args.size() > 2) return ev.Eval(f, args[2]);
    return Value::Bool(false);
  }
  const Value yes = ev.ToValue(ev.Eval(f, args[1]));
  const Value no = args.size() > 2 ? ev.ToValue(ev.Eval(f, args[2])) : Value::Bool(false);
  const int rows = std::max({Rows(cond), Rows(yes), Rows(no)});
  const int cols = std::max({Cols(cond), Cols(yes), Cols(no)});
  if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > kMaxArrayCells) {
    return Value::Error(ErrorCode::Value);
  }
  auto out = Value::NewArray(rows, cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Value b = CoerceBool(BroadcastAt(cond, r, c));
      out->cells[static_cast<size_t>(r) * cols + c] =
          b.is_error() ? b : BroadcastAt(b.boolean() ? yes : no, r, c);
    }
  }
  return Value::MakeArray(std::move(out));
}

// IFERROR and IFNA: the first value unless it is an error (of that kind); the alternative is
// evaluated only when needed.
Operand IfErrorImpl(Evaluator& ev, const Formula& f, std::span<const int32_t> args, bool onlyNA) {
  const Value v = ev.ToValue(ev.Eval(f, args[0]));
  auto caught = [onlyNA](const Value& x) { return x.is_error() && (!onlyNA || x.error() == ErrorCode::NA); };
  if (!v.is_array()) {
    if (caught(v)) return ev.Eval(f, args[1]);
    return v;
  }
  const Array& a = v.array();
  if (std::none_of(a.cells.begin(), a.cells.end(), caught)) return v;
  const Value alt = ev.ToValue(ev.Eval(f, args[1]));
  auto out = Value::NewArray(a.rows, a.cols);
  for (int r = 0; r < a.rows; ++r) {
    for (int c = 0; c < a.cols; ++c) {
      const Value& x = a.at(r, c);
      out->cells[static_cast<size_t>(r) * a.cols + c] = caught(x) ? BroadcastAt(alt, r, c) : x;
    }
  }
  return Value::MakeArray(std::move(out));
}

Operand FnIfError(Evaluator& ev, const Formula& f, std::span<const int32_t> args) {
  return IfErrorImpl(ev, f, args, false);
}
Operand FnIfNa(Evaluator& ev, const Formula& f, std::span<const int32_t> args) {
  return IfErrorImpl(ev, f, args, true);
}

// CHOOSE(index, value1, ...): evaluates only the chosen value.
Operand FnChoose(Evaluator& ev, const Formula& f, std::span<const int32_t> args) {
  const Value idx = CoerceNumber(ev.ToValue(ev.Eval(f, args[0])), ev.dates());
  if (idx.is_error()) return idx;
  const double i = std::trunc(idx.number());
  if (i < 1 || i >= static_cast<double>(args.size())) return Value::Error(ErrorCode::Value);
  return ev.Eval(f, args[static_cast<size_t>(i)]);
}

// IFS(condition1, value1, ...): the value of the first condition that holds, #N/A when none
// does. Conditions are evaluated in order and only up to the one that holds, and only its value
// is evaluated; a condition that is an array makes the rest go element by element.
Operand FnIfs(Evaluator& ev, const Formula& f, std::span<const int32_t> args) {
  if (args.size() % 2) return Value::Error(ErrorCode::Value);
  for (size_t i = 0; i < args.size(); i += 2) {
    const Value cond = ev.ToValue(ev.Eval(f, args[i]));
    if (cond.is_array()) {
      // From here on every condition and value is needed, element by element.
      std::vector<Value> rest{cond};
      rest.push_back(ev.ToValue(ev.Eval(f, args[i + 1])));
      for (size_t j = i + 2; j < args.size(); ++j) rest.push_back(ev.ToValue(ev.Eval(f, args[j])));
      int rows = 1, cols = 1;
      for (const Value& v : rest) {
        rows = std::max(rows, Rows(v));
        cols = std::max(cols, Cols(v));
      }
      if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > kMaxArrayCells) {
        return Value::Error(ErrorCode::Value);
      }
      auto out = Value::NewArray(rows, cols);
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
          Value result = Value::Error(ErrorCode::NA);
          for (size_t k = 0; k < rest.size(); k += 2) {
            const Value b = CoerceBool(BroadcastAt(rest[k], r, c));
            if (b.is_error() || b.boolean()) {
              result = b.is_error() ? b : BroadcastAt(rest[k + 1], r, c);
              break;
            }
          }
          out->cells[static_cast<size_t>(r) * cols + c] = std::move(result);
        }
      }
      return Value::MakeArray(std::move(out));
    }
    const Value b = CoerceBool(cond);
    if (b.is_error()) return b;
    if (b.boolean()) return ev.Eval(f, args[i + 1]);
  }
  return Value::Error(ErrorCode::NA);
}

}  // namespace

const FunctionInfo kLogicalFunctions[] = {
    {u"AND", 1, 255, kAllRaw, FnAnd},
    {u"OR", 1, 255, kAllRaw, FnOr},
    {u"XOR", 1, 255, kAllRaw, FnXor},
    {u"NOT", 1, 1, 0, FnNot},
    {u"TRUE", 0, 0, 0, FnTrue},
    {u"FALSE", 0, 0, 0, FnFalse},
    {u"IF", 2, 3, 0, nullptr, FnIf},
    {u"IFS", 2, 254, 0, nullptr, FnIfs},
    {u"IFERROR", 2, 2, 0, nullptr, FnIfError},
    {u"IFNA", 2, 2, 0, nullptr, FnIfNa},
    {u"CHOOSE", 2, 255, 0, nullptr, FnChoose},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
