// Information functions: ISBLANK, ISERROR, ISERR, ISNA, ISNUMBER, ISTEXT, ISNONTEXT, ISLOGICAL,
// ISREF, ISEVEN, ISODD, NA.
#include <cmath>

#include "host/formula/function_util.h"
#include "host/formula/functions.h"

namespace qg::formula {

namespace {

// ISBLANK is true for a blank cell only: a cell holding "" is not blank.
Operand FnIsBlank(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_empty()); }
Operand FnIsError(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_error()); }
Operand FnIsErr(Evaluator&, std::span<Operand> a) {
  return Value::Bool(a[0].value.is_error() && a[0].value.error() != ErrorCode::NA);
}
Operand FnIsNa(Evaluator&, std::span<Operand> a) {
  return Value::Bool(a[0].value.is_error() && a[0].value.error() == ErrorCode::NA);
}
Operand FnIsNumber(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_number()); }
Operand FnIsText(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_string()); }
Operand FnIsNonText(Evaluator&, std::span<Operand> a) { return Value::Bool(!a[0].value.is_string()); }
Operand FnIsLogical(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_bool()); }
Operand FnIsRef(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].is_ref); }

Operand Parity(Evaluator& ev, std::span<Operand> a, bool even) {
  double x;
  Value err;
  if (!GetNumber(ev, a[0], &x, &err)) return err;
  const bool isEven = std::fmod(std::trunc(std::fabs(x)), 2.0) == 0;
  return Value::Bool(isEven == even);
}
Operand FnIsEven(Evaluator& ev, std::span<Operand> a) { return Parity(ev, a, true); }
Operand FnIsOdd(Evaluator& ev, std::span<Operand> a) { return Parity(ev, a, false); }

Operand FnNa(Evaluator&, std::span<Operand>) { return Value::Error(ErrorCode::NA); }

}  // namespace

const FunctionInfo kInfoFunctions[] = {
    {u"ISBLANK", 1, 1, 0, FnIsBlank},
    {u"ISERROR", 1, 1, 0, FnIsError},
    {u"ISERR", 1, 1, 0, FnIsErr},
    {u"ISNA", 1, 1, 0, FnIsNa},
    {u"ISNUMBER", 1, 1, 0, FnIsNumber},
    {u"ISTEXT", 1, 1, 0, FnIsText},
    {u"ISNONTEXT", 1, 1, 0, FnIsNonText},
    {u"ISLOGICAL", 1, 1, 0, FnIsLogical},
    {u"ISREF", 1, 1, kAllRaw, FnIsRef},
    {u"ISEVEN", 1, 1, 0, FnIsEven},
    {u"ISODD", 1, 1, 0, FnIsOdd},
    {u"NA", 0, 0, 0, FnNa},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
