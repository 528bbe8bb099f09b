#include "host/formula/evaluator.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "host/formula/functions.h"
#include "host/formula/parse_cache.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

const Value kNA = Value::Error(ErrorCode::NA);

// Longest text a formula may build (Excel's cell limit).
constexpr size_t kMaxTextLength = 32767;

int TypeRank(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number: return 0;
    case Value::Type::String: return 1;
    case Value::Type::Bool: return 2;
    default: return 0;
  }
}

Value BlankLike(const Value& other) {
  switch (other.type()) {
    case Value::Type::String: return Value::String(u"");
    case Value::Type::Bool: return Value::Bool(false);
    default: return Value::Number(0);
  }
}

int ArrayRows(const Value& v) { return v.is_array() ? v.array().rows : 1; }
int ArrayCols(const Value& v) { return v.is_array() ? v.array().cols : 1; }

template <class Fn>
Value MapValue(const Value& v, Fn fn) {
  if (!v.is_array()) return fn(v);
  const Array& a = v.array();
  auto out = Value::NewArray(a.rows, a.cols);
  for (size_t i = 0; i < a.cells.size(); ++i) out->cells[i] = fn(a.cells[i]);
  return Value::MakeArray(std::move(out));
}

struct DepthGuard {
  explicit DepthGuard(int* d) : d(d) { ++*d; }
  ~DepthGuard() { --*d; }
  int* d;
};

// The references of a formula evaluated inside another one (a defined name's, INDIRECT's text)
// stand in for the outer formula's while it is evaluated.
struct RefsScope {
  RefsScope(std::span<const RefSpec>* slot, std::span<const RefSpec> inner) : slot(slot), outer(*slot) {
    *slot = inner;
  }
  ~RefsScope() { *slot = outer; }
  std::span<const RefSpec>* slot;
  std::span<const RefSpec> outer;
};

}  // namespace

Value CoerceNumber(const Value& v, DateSystem dates) {
  switch (v.type()) {
    case Value::Type::Empty: return Value::Number(0);
    case Value::Type::Number: return v;
    case Value::Type::Bool: return Value::Number(v.boolean() ? 1 : 0);
    case Value::Type::String: {
      if (auto d = TextToNumber(v.string(), dates)) return Value::Number(*d);
      return Value::Error(ErrorCode::Value);
    }
    case Value::Type::Error: return v;
    case Value::Type::Array: return CoerceNumber(v.array().at(0, 0), dates);
  }
  return Value::Error(ErrorCode::Value);
}

Value CoerceText(const Value& v) {
  switch (v.type()) {
    case Value::Type::Empty: return Value::String(u"");
    case Value::Type::Number: return Value::String(NumberToText(v.number()));
    case Value::Type::Bool: return Value::String(v.boolean() ? u"TRUE" : u"FALSE");
    case Value::Type::String: return v;
    case Value::Type::Error: return v;
    case Value::Type::Array: return CoerceText(v.array().at(0, 0));
  }
  return Value::Error(ErrorCode::Value);
}

Value CoerceBool(const Value& v) {
  switch (v.type()) {
    case Value::Type::Empty: return Value::Bool(false);
    case Value::Type::Number: return Value::Bool(v.number() != 0);
    case Value::Type::Bool: return v;
    case Value::Type::String:
      if (CompareTextNoCase(v.string(), u"TRUE") == 0) return Value::Bool(true);
      if (CompareTextNoCase(v.string(), u"FALSE") == 0) return Value::Bool(false);
      return Value::Error(ErrorCode::Value);
    case Value::Type::Error: return v;
    case Value::Type::Array: return CoerceBool(v.array().at(0, 0));
  }
  return Value::Error(ErrorCode::Value);
}

int CompareValues(const Value& a, const Value& b) {
  if (a.is_empty() && b.is_empty()) return 0;
  if (a.is_empty()) return CompareValues(BlankLike(b), b);
  if (b.is_empty()) return CompareValues(a, BlankLike(a));
  const int ra = TypeRank(a), rb = TypeRank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (a.type()) {
    case Value::Type::Number:
      if (NumbersEqual(a.number(), b.number())) return 0;
      return a.number() < b.number() ? -1 : 1;
    case Value::Type::String:
      return CompareTextNoCase(a.string(), b.string());
    case Value::Type::Bool:
      return a.boolean() == b.boolean() ? 0 : (a.boolean() ? 1 : -1);
    default:
      return 0;
  }
}

const Value& BroadcastAt(const Value& v, int r, int c) {
  if (!v.is_array()) return v;
  const Array& a = v.array();
  const int rr = a.rows == 1 ? 0 : r;
  const int cc = a.cols == 1 ? 0 : c;
  if (rr >= a.rows || cc >= a.cols) return kNA;
  return a.at(rr, cc);
}

Value ApplyBinary(BinaryOp op, const Value& a, const Value& b, DateSystem dates) {
  switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Sub:
    case BinaryOp::Mul:
    case BinaryOp::Div:
    case BinaryOp::Pow: {
      const Value na = CoerceNumber(a, dates);
      if (na.is_error()) return na;
      const Value nb = CoerceNumber(b, dates);
      if (nb.is_error()) return nb;
      const double x = na.number(), y = nb.number();
      switch (op) {
        case BinaryOp::Add: return NumberResult(x + y);
        case BinaryOp::Sub: return NumberResult(x - y);
        case BinaryOp::Mul: return NumberResult(x * y);
        case BinaryOp::Div:
          if (y == 0) return Value::Error(ErrorCode::Div0);
          return NumberResult(x / y);
        default:
          if (x == 0 && y == 0) return Value::Error(ErrorCode::Num);
          if (x == 0 && y < 0) return Value::Error(ErrorCode::Div0);
          return NumberResult(std::pow(x, y));
      }
    }
    case BinaryOp::Concat: {
      const Value ta = CoerceText(a);
      if (ta.is_error()) return ta;
      const Value tb = CoerceText(b);
      if (tb.is_error()) return tb;
      if (ta.string().size() + tb.string().size() > kMaxTextLength) return Value::Error(ErrorCode::Value);
      return Value::String(ta.string() + tb.string());
    }
    default: {
      if (a.is_error()) return a;
      if (b.is_error()) return b;
      const int c = CompareValues(a, b);
      switch (op) {
        case BinaryOp::Eq: return Value::Bool(c == 0);
        case BinaryOp::Ne: return Value::Bool(c != 0);
        case BinaryOp::Lt: return Value::Bool(c < 0);
        case BinaryOp::Le: return Value::Bool(c <= 0);
        case BinaryOp::Gt: return Value::Bool(c > 0);
        default: return Value::Bool(c >= 0);
      }
    }
  }
}

Evaluator::Evaluator(EvalContext& ctx, ParseCache* names, const EvalOptions& options)
    : ctx_(ctx), names_(names), options_(options), dates_(ctx.Dates()) {}

Operand Evaluator::Run(const Formula& f, std::span<const RefSpec> refs) {
  if (f.root < 0) return Operand::Error(ErrorCode::Name);
  refs_ = refs;
  return Eval(f, f.root);
}

Value Evaluator::Finish(const Operand& o) {
  if (o.is_ref) {
    if (o.ref.area_count() != 1) return Value::Error(ErrorCode::Value);
    const Area& a = o.ref.first;
    if (a.single_cell()) return ctx_.CellValue(a.sheet, a.row1, a.col1);
    if (options_.range_mode == RangeMode::kArray) return AreaArray(a);
    return Intersect(o.ref);
  }
  if (o.value.is_empty()) return Value::Number(0);  // =IF(TRUE,) is 0
  return o.value;
}

Value Evaluator::ToValue(const Operand& o) {
  if (!o.is_ref) return o.value;
  if (o.ref.area_count() != 1) return Value::Error(ErrorCode::Value);
  const Area& a = o.ref.first;
  if (a.single_cell()) return ctx_.CellValue(a.sheet, a.row1, a.col1);
  if (options_.range_mode == RangeMode::kArray) return AreaArray(a);
  return Intersect(o.ref);
}

Value Evaluator::AreaArray(const Area& a) {
  int r2 = a.row2, c2 = a.col2;
  if (a.whole_cols || a.whole_rows) {
    const CellBounds used = ctx_.UsedBounds(a.sheet);
    if (a.whole_cols) r2 = std::clamp(used.last_row, a.row1, a.row2);
    if (a.whole_rows) c2 = std::clamp(used.last_col, a.col1, a.col2);
  }
  const int rows = r2 - a.row1 + 1, cols = c2 - a.col1 + 1;
  if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > kMaxArrayCells) {
    return Value::Error(ErrorCode::Value);
  }
  auto out = Value::NewArray(rows, cols);
  const int r1 = a.row1, c1 = a.col1;
  ctx_.ForEachCell(CellRange{a.sheet, r1, c1, r2, c2}, [&](int r, int c, const Value& v) {
    out->cells[static_cast<size_t>(r - r1) * static_cast<size_t>(cols) + static_cast<size_t>(c - c1)] = v;
    return true;
  });
  return Value::MakeArray(std::move(out));
}

Value Evaluator::Intersect(const Ref& ref) {
  if (ref.area_count() != 1) return Value::Error(ErrorCode::Value);
  const Area& a = ref.first;
  if (a.single_cell()) return ctx_.CellValue(a.sheet, a.row1, a.col1);
  const CellAddress at = ctx_.ActiveCell();
  const bool inRows = at.row >= a.row1 && at.row <= a.row2;
  const bool inCols = at.col >= a.col1 && at.col <= a.col2;
  if (a.col1 == a.col2) {
    if (inRows) return ctx_.CellValue(a.sheet, at.row, a.col1);
  } else if (a.row1 == a.row2) {
    if (inCols) return ctx_.CellValue(a.sheet, a.row1, at.col);
  } else if (inRows && inCols) {
    return ctx_.CellValue(a.sheet, at.row, at.col);
  }
  return Value::Error(ErrorCode::Value);
}

uint64_t Evaluator::ForEachValue(const Operand& o,
                                 const std::function<bool(const Value&, bool)>& visit) {
  if (o.is_ref) {
    uint64_t blanks = 0;
    for (size_t i = 0; i < o.ref.area_count(); ++i) {
      const Area& a = o.ref.area(i);
      uint64_t visited = 0;
      bool stopped = false;
      ctx_.ForEachCell(a.range(), [&](int, int, const Value& v) {
        ++visited;
        if (!visit(v, true)) {
          stopped = true;
          return false;
        }
        return true;
      });
      if (stopped) return blanks;
      blanks += a.cell_count() - visited;
    }
    return blanks;
  }
  if (o.value.is_array()) {
    uint64_t blanks = 0;
    for (const Value& v : o.value.array().cells) {
      if (v.is_empty()) {
        ++blanks;
        continue;
      }
      if (!visit(v, true)) break;
    }
    return blanks;
  }
  visit(o.value, false);
  return 0;
}

Operand Evaluator::Eval(const Formula& f, int32_t index) {
  DepthGuard guard(&depth_);
  if (depth_ > kMaxEvalDepth) return Operand::Error(ErrorCode::Value);
  const Node& n = f.nodes[static_cast<size_t>(index)];
  switch (n.kind) {
    case NodeKind::Constant:
      return n.constant;
    case NodeKind::Reference:
      return EvalReference(n);
    case NodeKind::Name:
      return EvalName(f, n);
    case NodeKind::Call:
      return EvalCall(f, n);
    case NodeKind::Missing:
      return Value();
    case NodeKind::Plus:
      return Eval(f, n.a);
    case NodeKind::Negate:
    case NodeKind::Percent:
    case NodeKind::Binary:
      return EvalOperator(f, n);
    case NodeKind::Range:
    case NodeKind::Intersect:
    case NodeKind::Union:
      return EvalRangeOp(n, Eval(f, n.a), Eval(f, n.b));
  }
  return Operand::Error(ErrorCode::Value);
}

// Negation or percent of a value, element by element over an array.
[[gnu::noinline]] static Value UnaryOver(const Value& v, bool percent, DateSystem dates) {
  return MapValue(v, [&](const Value& e) {
    const Value x = CoerceNumber(e, dates);
    if (x.is_error()) return x;
    return NumberResult(percent ? x.number() / 100 : -x.number());
  });
}

// A binary operator element by element, broadcasting a scalar or a single row or column.
[[gnu::noinline]] static Value BinaryOverArrays(BinaryOp op, const Value& a, const Value& b, DateSystem dates) {
  const int rows = std::max(ArrayRows(a), ArrayRows(b));
  const int cols = std::max(ArrayCols(a), ArrayCols(b));
  if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > kMaxArrayCells) {
    return Value::Error(ErrorCode::Value);
  }
  auto out = Value::NewArray(rows, cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      out->cells[static_cast<size_t>(r) * cols + c] = ApplyBinary(op, BroadcastAt(a, r, c), BroadcastAt(b, r, c), dates);
    }
  }
  return Value::MakeArray(std::move(out));
}

// Operators live apart from Eval so that Eval's own stack frame stays small: every level of a
// formula's tree costs one Eval frame.
Operand Evaluator::EvalOperator(const Formula& f, const Node& n) {
  switch (n.kind) {
    case NodeKind::Negate:
      return UnaryOver(ToValue(Eval(f, n.a)), false, dates_);
    case NodeKind::Percent:
      return UnaryOver(ToValue(Eval(f, n.a)), true, dates_);
    case NodeKind::Binary: {
      const Value a = ToValue(Eval(f, n.a));
      const Value b = ToValue(Eval(f, n.b));
      if (!a.is_array() && !b.is_array()) return ApplyBinary(n.op, a, b, dates_);
      return BinaryOverArrays(n.op, a, b, dates_);
    }
    default:
      return Operand::Error(ErrorCode::Value);
  }
}

Operand Evaluator::EvalReference(const Node& n) {
  if (n.slot < 0 || static_cast<size_t>(n.slot) >= refs_.size()) return Operand::Error(ErrorCode::Ref);
  const RefSpec& spec = refs_[static_cast<size_t>(n.slot)];
  int sheet = ctx_.CurrentSheet();
  if (!spec.sheet.empty()) {
    sheet = ctx_.FindSheet(spec.sheet);
    if (sheet < 0) return Operand::Error(ErrorCode::Ref);
  }
  Ref r;
  r.first = Area{sheet, spec.row1, spec.col1, spec.row2, spec.col2, spec.whole_cols, spec.whole_rows};
  return Operand(std::move(r));
}

Operand Evaluator::EvalName(const Formula& f, const Node& n) {
  int sheet = ctx_.CurrentSheet();
  if (n.sheet_text >= 0) {
    sheet = ctx_.FindSheet(f.texts[static_cast<size_t>(n.sheet_text)]);
    if (sheet < 0) return Operand::Error(ErrorCode::Ref);
  }
  const auto definition = ctx_.LookupName(f.texts[static_cast<size_t>(n.text)], sheet);
  if (!definition) return Operand::Error(ErrorCode::Name);
  DepthGuard guard(&name_depth_);
  if (name_depth_ > kMaxNameDepth) return Operand::Error(ErrorCode::Value);
  const ParseResult parsed = names_ ? names_->Get(*definition) : ParseFormula(*definition);
  if (!parsed.ok()) return Operand::Error(ErrorCode::Name);
  // The definition's formula and references (kept alive by `parsed`) stand in for the outer
  // formula's while it is evaluated.
  RefsScope scope(&refs_, parsed.refs);
  const Formula& nf = *parsed.formula;
  return Eval(nf, nf.root);
}

Operand Evaluator::EvalReferenceText(std::u16string_view text) {
  // Excel reads the text as a reference only: no "=", no leading space, no expression.
  if (text.empty() || text.front() == u'=' || text.front() == u' ') return Operand::Error(ErrorCode::Ref);
  const ParseResult parsed = names_ ? names_->Get(text) : ParseFormula(text);
  if (!parsed.ok()) return Operand::Error(ErrorCode::Ref);
  const Formula& nf = *parsed.formula;
  const NodeKind kind = nf.nodes[static_cast<size_t>(nf.root)].kind;
  if (kind != NodeKind::Reference && kind != NodeKind::Name && kind != NodeKind::Range) {
    return Operand::Error(ErrorCode::Ref);
  }
  RefsScope scope(&refs_, parsed.refs);
  Operand o = Eval(nf, nf.root);
  if (!o.is_ref) return Operand::Error(ErrorCode::Ref);
  return o;
}

Operand Evaluator::EvalRangeOp(const Node& n, Operand a, Operand b) {
  if (!a.is_ref || !b.is_ref) {
    if (!a.is_ref && a.value.is_error()) return a;
    if (!b.is_ref && b.value.is_error()) return b;
    return Operand::Error(ErrorCode::Value);
  }
  if (n.kind == NodeKind::Union) {
    if (a.ref.first.sheet != b.ref.first.sheet) return Operand::Error(ErrorCode::Value);
    Ref r = std::move(a.ref);
    for (size_t i = 0; i < b.ref.area_count(); ++i) r.more.push_back(b.ref.area(i));
    return Operand(std::move(r));
  }
  if (n.kind == NodeKind::Range) {
    if (a.ref.area_count() != 1 || b.ref.area_count() != 1) return Operand::Error(ErrorCode::Value);
    const Area& x = a.ref.first;
    const Area& y = b.ref.first;
    if (x.sheet != y.sheet) return Operand::Error(ErrorCode::Value);
    Ref r;
    r.first = Area{x.sheet, std::min(x.row1, y.row1), std::min(x.col1, y.col1), std::max(x.row2, y.row2),
                   std::max(x.col2, y.col2), x.whole_cols && y.whole_cols, x.whole_rows && y.whole_rows};
    return Operand(std::move(r));
  }
  // Intersection: the cells common to both references.
  Ref r;
  bool any = false;
  for (size_t i = 0; i < a.ref.area_count(); ++i) {
    for (size_t j = 0; j < b.ref.area_count(); ++j) {
      const Area& x = a.ref.area(i);
      const Area& y = b.ref.area(j);
      Area z{x.sheet, std::max(x.row1, y.row1), std::max(x.col1, y.col1), std::min(x.row2, y.row2),
             std::min(x.col2, y.col2), x.whole_cols && y.whole_cols, x.whole_rows && y.whole_rows};
      if (x.sheet != y.sheet || z.row1 > z.row2 || z.col1 > z.col2) continue;
      if (!any) {
        r.first = z;
        any = true;
      } else {
        r.more.push_back(z);
      }
    }
  }
  if (!any) return Operand::Error(ErrorCode::Null);
  return Operand(std::move(r));
}

Operand Evaluator::EvalCall(const Formula& f, const Node& n) {
  const FunctionInfo* fi = n.func;
  if (!fi) {
    if (options_.missing_functions && n.text >= 0) {
      const std::u16string_view name = FunctionBaseName(f.texts[static_cast<size_t>(n.text)]);
      std::vector<std::u16string>& missing = *options_.missing_functions;
      if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.emplace_back(name);
    }
    return Operand::Error(ErrorCode::Name);
  }
  const size_t argc = static_cast<size_t>(n.arg_count);
  if (argc < fi->min_args || (fi->max_args != 255 && argc > fi->max_args)) {
    return Operand::Error(ErrorCode::Value);
  }
  std::span<const int32_t> argNodes(f.args.data() + n.first_arg, argc);
  if (fi->lazy) return fi->lazy(*this, f, argNodes);

  Operand local[4];
  std::vector<Operand> heap;
  Operand* ops = local;
  if (argc > 4) {
    heap.resize(argc);
    ops = heap.data();
  }
  bool lift = false;
  int rows = 1, cols = 1;
  for (size_t i = 0; i < argc; ++i) {
    ops[i] = Eval(f, argNodes[i]);
    if (!fi->IsRaw(i)) {
      if (ops[i].is_ref) ops[i] = Operand(ToValue(ops[i]));
      if (ops[i].value.is_array()) {
        lift = true;
        rows = std::max(rows, ops[i].value.array().rows);
        cols = std::max(cols, ops[i].value.array().cols);
      }
    }
  }
  std::span<Operand> args(ops, argc);
  if (!lift) return fi->impl(*this, args);

  // A value parameter received an array: call once per element.
  if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > kMaxArrayCells) {
    return Operand::Error(ErrorCode::Value);
  }
  auto out = Value::NewArray(rows, cols);
  std::vector<Operand> element(args.begin(), args.end());
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      for (size_t i = 0; i < argc; ++i) {
        if (!fi->IsRaw(i) && args[i].value.is_array()) element[i] = Operand(BroadcastAt(args[i].value, r, c));
      }
      std::vector<Operand> call(element);  // functions may consume their arguments
      Value v = ToValue(fi->impl(*this, std::span<Operand>(call)));
      if (v.is_array()) v = Value(v.array().at(0, 0));
      out->cells[static_cast<size_t>(r) * cols + c] = std::move(v);
    }
  }
  return Value::MakeArray(std::move(out));
}

}  // namespace qg::formula
