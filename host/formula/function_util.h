// Small helpers shared by the functions_*.cpp files.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/formula/evaluator.h"

namespace qg::formula {

// Reads a value argument as a number; on failure stores the error in *err and returns false.
inline bool GetNumber(Evaluator& ev, const Operand& o, double* out, Value* err) {
  Value v = CoerceNumber(o.value, ev.dates());
  if (v.is_error()) {
    *err = std::move(v);
    return false;
  }
  *out = v.number();
  return true;
}

// Reads a value argument as text; on failure stores the error in *err and returns false.
inline bool GetText(const Operand& o, std::u16string* out, Value* err) {
  Value v = CoerceText(o.value);
  if (v.is_error()) {
    *err = std::move(v);
    return false;
  }
  *out = v.string();
  return true;
}

// Reads a value argument as a boolean; on failure stores the error in *err and returns false.
inline bool GetBool(const Operand& o, bool* out, Value* err) {
  Value v = CoerceBool(o.value);
  if (v.is_error()) {
    *err = std::move(v);
    return false;
  }
  *out = v.boolean();
  return true;
}

// Whether argument i was given (present and not an omitted "," slot).
inline bool HasArg(std::span<Operand> args, size_t i) {
  return i < args.size() && (args[i].is_ref || !args[i].value.is_empty());
}

// The numbers that SUM, AVERAGE, MIN, MAX, LARGE, ... take from their arguments: numbers of
// ranges and arrays (text, booleans and blanks there are skipped); direct arguments as
// CoerceNumber reads them (TRUE is 1, "3" is 3, an omitted argument 0). Returns false with the
// first error in *err.
bool CollectNumbers(Evaluator& ev, std::span<Operand> args, std::vector<double>* out, Value* err);

// An operand as a 2-D array of values: a single-area reference read with AreaArray, an array as
// it is, a scalar as a 1x1 array. An error value or a multi-area reference gives an error.
Value OperandArray(Evaluator& ev, const Operand& o);

}  // namespace qg::formula
