// The formula evaluator behind Application.Evaluate and Worksheet.Evaluate.
//
//   qg::formula::FormulaEngine engine;               // owns the parse cache
//   Value v = engine.Evaluate(u"=AND(5<=$C$5,$C$5<=10)", context);
//
// Text that is no formula gives #NAME? (as Evaluate answers Error 2029 for text it cannot
// read); a formula beyond the length or nesting limits gives #VALUE!. Evaluation never throws
// for bad input; an unknown function or name gives #NAME?, a call with a wrong number of
// arguments #VALUE!.
//
// Formulas are evaluated as Evaluate and conditional formats evaluate them: a range where one
// value is expected gives the array of its values and the result may be an array (A1:A3>0);
// EvalOptions selects implicit intersection instead (the rule of ordinary cell formulas).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/formula/context.h"
#include "host/formula/evaluator.h"
#include "host/formula/parse_cache.h"
#include "host/formula/parser.h"
#include "host/formula/value.h"

namespace qg::formula {

// What a formula gives: its value and, when the formula denotes a reference (=A1:B2,
// =Sheet2!C3, =IF(TRUE,A1)), the areas it refers to, so that an Evaluate that returns a Range
// object can build one.
struct Evaluation {
  Value value;
  std::vector<CellRange> reference;  // empty when the result is no reference
};

class FormulaEngine {
 public:
  // An engine whose parse cache holds up to `cache_capacity` parsed formulas; texts that
  // differ only in their references ("$C$5>5", "$C$6>5") share one.
  explicit FormulaEngine(size_t cache_capacity = 512);

  // Evaluates `formula` (with or without its leading "=") over `ctx`.
  Value Evaluate(std::u16string_view formula, EvalContext& ctx, const EvalOptions& options = {});

  // As Evaluate, and also reports the reference the formula denotes.
  Evaluation EvaluateEx(std::u16string_view formula, EvalContext& ctx, const EvalOptions& options = {});

  // The value that a parse failure stands for: #NAME? for a syntax error, #VALUE! for a formula
  // that is too long or too deeply nested.
  static Value ParseFailureValue(const ParseResult& r);

  ParseCache& cache() { return cache_; }

  // The functions that formulas evaluated so far called and that the evaluator does not have
  // (they gave #NAME?), each once, in the order first met; options that name a list of their
  // own collect there instead.
  const std::vector<std::u16string>& missing_functions() const { return missing_; }
  void ClearMissingFunctions() { missing_.clear(); }

 private:
  EvalOptions WithSink(const EvalOptions& options) {
    EvalOptions o = options;
    if (!o.missing_functions) o.missing_functions = &missing_;
    return o;
  }

  ParseCache cache_;
  std::vector<std::u16string> missing_;
};

}  // namespace qg::formula
