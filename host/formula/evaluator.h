// The tree-walking evaluator and the operand model that worksheet functions work with.
// Internal to the formula library; FormulaEngine (engine.h) is the public entry point.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/formula/ast.h"
#include "host/formula/context.h"
#include "host/formula/value.h"

namespace qg::formula {

class ParseCache;

// Largest array the evaluator builds (the values of a range, an operator over arrays); larger
// ones give #VALUE!. Whole columns and rows are clipped to the used area before this applies.
inline constexpr size_t kMaxArrayCells = size_t{1} << 20;
// Deepest chain of defined names referring to names (a name that refers to itself stops here).
inline constexpr int kMaxNameDepth = 32;
// Deepest recursion of the evaluator, names included.
inline constexpr int kMaxEvalDepth = 640;

// How references that stand where one value is expected are read.
enum class RangeMode : uint8_t {
  // As Evaluate and conditional formats do: a multi-cell range gives the array of its values,
  // and operators and functions apply element by element (A1:A3>0 is an array of booleans).
  kArray,
  // As an ordinary cell formula does: a multi-cell range gives the one cell in the active cell's
  // row (a one-column range) or column (a one-row range), else #VALUE! (implicit intersection).
  kImplicitIntersection,
};

struct EvalOptions {
  RangeMode range_mode = RangeMode::kArray;
  // Where a call of a function the evaluator does not have (it gives #NAME?) leaves the
  // function's name, each name once, in the order they are first met; null: nowhere.
  std::vector<std::u16string>* missing_functions = nullptr;
};

// A rectangle of cells on one sheet, as a reference denotes it.
struct Area {
  int sheet = 0;
  int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
  bool whole_cols = false;  // A:C, clipped to the used rows when read as an array
  bool whole_rows = false;  // 1:3, clipped to the used columns when read as an array

  bool single_cell() const { return row1 == row2 && col1 == col2; }
  uint64_t cell_count() const {
    return static_cast<uint64_t>(row2 - row1 + 1) * static_cast<uint64_t>(col2 - col1 + 1);
  }
  CellRange range() const { return CellRange{sheet, row1, col1, row2, col2}; }
};

// A reference: one area, or several for a union (A1,B2:C3).
struct Ref {
  Area first;
  std::vector<Area> more;

  size_t area_count() const { return 1 + more.size(); }
  const Area& area(size_t i) const { return i == 0 ? first : more[i - 1]; }
};

// What an expression gives before it is used: a value or a reference.
struct Operand {
  Operand() = default;
  Operand(Value v) : value(std::move(v)) {}  // NOLINT: implicit by design
  explicit Operand(Ref r) : is_ref(true), ref(std::move(r)) {}
  static Operand Error(ErrorCode e) { return Operand(Value::Error(e)); }

  bool is_ref = false;
  Value value;  // when !is_ref
  Ref ref;      // when is_ref
};

class Evaluator {
 public:
  Evaluator(EvalContext& ctx, ParseCache* names, const EvalOptions& options);

  // Evaluates a parsed formula to an operand (a reference stays a reference); `refs` are the
  // references of the formula's text, which its Reference nodes name by slot. The caller keeps
  // them alive while the evaluator runs.
  Operand Run(const Formula& f, std::span<const RefSpec> refs);
  // The value of a formula's final operand: a reference gives its cell's value or, for several
  // cells, the array of their values (array mode) or the implicitly intersected cell.
  Value Finish(const Operand& o);

  // Evaluates one node of the formula being run (by Run, or a defined name's formula).
  Operand Eval(const Formula& f, int32_t node);
  // The reference that a text denotes, as INDIRECT reads it: an A1 reference ("B3",
  // "Sheet2!A1:C4", "'My Sheet'!$A$1", "A:A", "Sheet2!A1:Sheet2!B2") or a defined name that
  // refers to cells; #REF! for anything else ("A1+1", "=A1", "1").
  Operand EvalReferenceText(std::u16string_view text);

  EvalContext& context() const { return ctx_; }
  DateSystem dates() const { return dates_; }
  RangeMode range_mode() const { return options_.range_mode; }

  // The value an operand gives where one value is expected. In array mode a multi-cell range
  // gives an array (that callers apply element by element); otherwise implicit intersection.
  Value ToValue(const Operand& o);
  // The values of one area as an array (a single cell gives a 1x1 array).
  Value AreaArray(const Area& a);
  // The value of the cell of `a` in the active cell's row or column, or #VALUE!.
  Value Intersect(const Ref& r);

  // Visits the values a range-taking function (SUM, COUNT, AND) sees in an operand: the
  // non-blank cells of a reference (from_ref true), every element of an array, or the value
  // itself. `visit` returns false to stop. Returns the number of blank cells of a reference
  // that were not visited.
  uint64_t ForEachValue(const Operand& o, const std::function<bool(const Value&, bool from_ref)>& visit);

 private:
  [[gnu::noinline]] Operand EvalOperator(const Formula& f, const Node& n);
  [[gnu::noinline]] Operand EvalCall(const Formula& f, const Node& n);
  [[gnu::noinline]] Operand EvalName(const Formula& f, const Node& n);
  Operand EvalReference(const Node& n);
  [[gnu::noinline]] Operand EvalRangeOp(const Node& n, Operand a, Operand b);

  EvalContext& ctx_;
  ParseCache* names_;
  std::span<const RefSpec> refs_;  // the references of the formula being evaluated, by slot
  EvalOptions options_;
  DateSystem dates_;
  int depth_ = 0;
  int name_depth_ = 0;
};

// --- Conversions with Excel's rules, shared by operators and functions. ---

// A number from a value: numbers as they are, booleans 1/0, blank 0, text that reads as a
// number (TextToNumber), else #VALUE!; errors stay errors. The result is a Number or an Error.
Value CoerceNumber(const Value& v, DateSystem dates);
// Text from a value: numbers in General format, TRUE/FALSE, blank "", errors stay errors.
Value CoerceText(const Value& v);
// A boolean from a value: numbers non-zero, blank FALSE, text "TRUE"/"FALSE", else #VALUE!.
Value CoerceBool(const Value& v);

// Excel's comparison: numbers < text < FALSE < TRUE, text ignoring case, a blank taking the
// other side's type (0, "" or FALSE). Neither side may be an error or an array.
int CompareValues(const Value& a, const Value& b);

// The element (r, c) of a value broadcast to a larger array: a scalar everywhere, a one-row
// or one-column array repeated along that dimension, #N/A outside an array's extent.
const Value& BroadcastAt(const Value& v, int r, int c);

// Applies a binary operator to two values that are not arrays.
Value ApplyBinary(BinaryOp op, const Value& a, const Value& b, DateSystem dates);

// A number result, or #NUM! when it is not finite.
inline Value NumberResult(double d) {
  return (d - d == 0) ? Value::Number(d == 0 ? 0.0 : d) : Value::Error(ErrorCode::Num);
}

}  // namespace qg::formula
