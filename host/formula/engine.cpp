#include "host/formula/engine.h"

namespace qg::formula {

FormulaEngine::FormulaEngine(size_t cache_capacity) : cache_(cache_capacity) {}

Value FormulaEngine::ParseFailureValue(const ParseResult& r) {
  return Value::Error(r.status == ParseStatus::TooComplex ? ErrorCode::Value : ErrorCode::Name);
}

Value FormulaEngine::Evaluate(std::u16string_view formula, EvalContext& ctx, const EvalOptions& options) {
  const ParseResult parsed = cache_.Get(formula);
  if (!parsed.ok()) return ParseFailureValue(parsed);
  Evaluator ev(ctx, &cache_, WithSink(options));
  return ev.Finish(ev.Run(*parsed.formula, parsed.refs));
}

Evaluation FormulaEngine::EvaluateEx(std::u16string_view formula, EvalContext& ctx, const EvalOptions& options) {
  Evaluation out;
  const ParseResult parsed = cache_.Get(formula);
  if (!parsed.ok()) {
    out.value = ParseFailureValue(parsed);
    return out;
  }
  Evaluator ev(ctx, &cache_, WithSink(options));
  const Operand o = ev.Run(*parsed.formula, parsed.refs);
  if (o.is_ref) {
    for (size_t i = 0; i < o.ref.area_count(); ++i) out.reference.push_back(o.ref.area(i).range());
  }
  out.value = ev.Finish(o);
  return out;
}

}  // namespace qg::formula
