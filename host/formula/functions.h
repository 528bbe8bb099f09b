// The worksheet function table. Each functions_*.cpp file defines the functions of one area
// and lists them in a table that FindFunction searches.
//
// Arguments reach a function in one of two forms, chosen per parameter by FunctionInfo::raw:
// - value parameters (the default) receive a single value. When an argument is an array (or a
//   multi-cell range in array evaluation), the evaluator calls the function once per element
//   and returns the array of results, as Excel does for LEN({"a","bb"}).
// - raw parameters receive the operand as it is: a reference (for SUM, COUNTIF, ROW) or a value
//   that may be an array (for SUMPRODUCT, LARGE).
// Calls with too few or too many arguments give #VALUE! (Excel refuses to enter them).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/formula/evaluator.h"

namespace qg::formula {

using FunctionImpl = Operand (*)(Evaluator& ev, std::span<Operand> args);
// A function that evaluates its own arguments (IF, IFERROR, CHOOSE): `args` are node indexes.
using LazyFunctionImpl = Operand (*)(Evaluator& ev, const Formula& f, std::span<const int32_t> args);

inline constexpr uint32_t kAllRaw = 0xFFFFFFFFu;

struct FunctionInfo {
  std::u16string_view name;  // upper case, as Excel writes it
  uint8_t min_args;
  uint8_t max_args;          // 255: any number
  uint32_t raw;              // bit i: parameter i is raw; bit 31 stands for parameters 31 and up
  FunctionImpl impl;         // exactly one of impl and lazy is set
  LazyFunctionImpl lazy = nullptr;
  bool is_volatile = false;  // TODAY, NOW

  bool IsRaw(size_t i) const { return (raw >> (i < 31 ? i : 31)) & 1u; }
};

// The function called `name` (any case; the prefixes that files give newer functions,
// "_xlfn.", "_xlws." and "_xludf.", are ignored), or nullptr for a function this evaluator does
// not know.
const FunctionInfo* FindFunction(std::u16string_view name);
// A function name in upper case without those prefixes ("_XLFN.IFS" -> "IFS").
std::u16string_view FunctionBaseName(std::u16string_view upper);

// The tables of the areas, each ending with an entry whose name is empty.
extern const FunctionInfo kLogicalFunctions[];
extern const FunctionInfo kTextFunctions[];
extern const FunctionInfo kMathFunctions[];
extern const FunctionInfo kStatFunctions[];
extern const FunctionInfo kDateFunctions[];
extern const FunctionInfo kInfoFunctions[];
extern const FunctionInfo kLookupFunctions[];
extern const FunctionInfo kIfsFunctions[];

}  // namespace qg::formula
