// The functions over ranges that meet several criteria: COUNTIFS, SUMIFS, AVERAGEIFS, MAXIFS,
// MINIFS.
//
// Every range (the criteria ranges, and the sum, average, max or min range) must have the
// size of the first criteria range, else #VALUE!; the cells at one position of each range are
// taken together. A criteria that is an array (COUNTIFS(A:A,{"a","b"})) gives the array of
// results, one per element, through the evaluator's lifting of value parameters.
#include <algorithm>

#include "host/formula/criteria.h"
#include "host/formula/function_util.h"
#include "host/formula/functions.h"

namespace qg::formula {

namespace {

// Raw parameters (ranges) at the even positions (COUNTIFS) or at 0 and the odd ones (SUMIFS
// and the like); the rest are criteria, read as values. Bit 31 stands for the parameters from
// 31 on, ranges and criteria alike, so the criteria there are read with ToValue.
constexpr uint32_t kCountIfsRaw = 0xD5555555u;
constexpr uint32_t kValueIfsRaw = 0xAAAAAAABu;

// The ranges of one call, read as arrays of one shape over the part of them that can hold
// values: the rows and columns beyond the last used ones of their sheets are blank in every
// range, and only counted.
class CriteriaRanges {
 public:
  // Reads a[first], a[first + 2], ... as criteria ranges with the criteria after each, and
  // a[values] (when values >= 0) as the range of the values. Returns an error value, or Empty.
  Value Read(Evaluator& ev, std::span<Operand> a, size_t first, int values) {
    if (a.size() <= first || (a.size() - first) % 2) return Value::Error(ErrorCode::Value);
    std::vector<const Operand*> ranges;
    if (values >= 0) ranges.push_back(&a[static_cast<size_t>(values)]);
    for (size_t i = first; i < a.size(); i += 2) {
      ranges.push_back(&a[i]);
      criteria_.push_back(Criteria::Parse(ev.ToValue(a[i + 1]), ev.dates()));
    }
    // The shape of the first criteria range; each range must have it.
    int rows = 0, cols = 0;
    for (const Operand* o : ranges) {
      int r = 0, c = 0;
      if (o->is_ref) {
        if (o->ref.area_count() != 1) return Value::Error(ErrorCode::Value);
        r = o->ref.first.row2 - o->ref.first.row1 + 1;
        c = o->ref.first.col2 - o->ref.first.col1 + 1;
      } else if (o->value.is_error()) {
        return o->value;
      } else if (o->value.is_array()) {
        r = o->value.array().rows;
        c = o->value.array().cols;
      } else {
        r = c = 1;
      }
      if (o == ranges.front()) {
        rows = r;
        cols = c;
      } else if (r != rows || c != cols) {
        return Value::Error(ErrorCode::Value);
      }
    }
    // Beyond the used area of every sheet the ranges lie on, all of them are blank.
    int usedRows = 0, usedCols = 0;
    for (const Operand* o : ranges) {
      if (!o->is_ref) {
        usedRows = rows;
        usedCols = cols;
        break;
      }
      const Area& ar = o->ref.first;
      const CellBounds b = ev.context().UsedBounds(ar.sheet);
      usedRows = std::max(usedRows, b.last_row - ar.row1 + 1);
      usedCols = std::max(usedCols, b.last_col - ar.col1 + 1);
    }
    usedRows = std::clamp(usedRows, 0, rows);
    usedCols = std::clamp(usedCols, 0, cols);
    blanks_ = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) -
              static_cast<uint64_t>(usedRows) * static_cast<uint64_t>(usedCols);
    if (usedRows == 0 || usedCols == 0) return Value();
    if (static_cast<uint64_t>(usedRows) * static_cast<uint64_t>(usedCols) > kMaxArrayCells) {
      return Value::Error(ErrorCode::Value);
    }
    for (const Operand* o : ranges) {
      Value v;
      if (o->is_ref) {
        const Area& ar = o->ref.first;
        v = ev.AreaArray(Area{ar.sheet, ar.row1, ar.col1, ar.row1 + usedRows - 1, ar.col1 + usedCols - 1});
      } else {
        v = OperandArray(ev, *o);
      }
      if (v.is_error()) return v;
      arrays_.push_back(std::move(v));
    }
    has_values_ = values >= 0;
    cells_ = static_cast<size_t>(usedRows) * static_cast<size_t>(usedCols);
    return Value();
  }

  // Calls visit(value) for each position of the read part whose cells meet every criteria;
  // the value is that position's cell of the value range (Empty when there is none).
  template <class Visit>
  bool ForEachMatch(Visit visit) const {
    const size_t firstCriteria = has_values_ ? 1 : 0;
    static const Value kNone;
    for (size_t k = 0; k < cells_; ++k) {
      bool all = true;
      for (size_t j = 0; j < criteria_.size() && all; ++j) {
        all = criteria_[j].Matches(arrays_[firstCriteria + j].array().cells[k]);
      }
      if (all && !visit(has_values_ ? arrays_[0].array().cells[k] : kNone)) return false;
    }
    return true;
  }

  // The positions beyond the read part that meet every criteria (blank cells all).
  uint64_t MatchingBlanks() const {
    const bool blankMatches =
        std::all_of(criteria_.begin(), criteria_.end(), [](const Criteria& c) { return c.Matches(Value()); });
    return blankMatches ? blanks_ : 0;
  }

 private:
  std::vector<Criteria> criteria_;
  std::vector<Value> arrays_;  // the value range first (when there is one), then the criteria ranges
  size_t cells_ = 0;
  uint64_t blanks_ = 0;
  bool has_values_ = false;
};

Operand FnCountIfs(Evaluator& ev, std::span<Operand> a) {
  CriteriaRanges ranges;
  if (Value err = ranges.Read(ev, a, 0, -1); err.is_error()) return err;
  double n = 0;
  ranges.ForEachMatch([&](const Value&) {
    ++n;
    return true;
  });
  return Value::Number(n + static_cast<double>(ranges.MatchingBlanks()));
}

enum class Combine : uint8_t { Sum, Average, Max, Min };

// SUMIFS, AVERAGEIFS, MAXIFS and MINIFS take the numbers of the value range at the matching
// positions; an error there is the result, text and blanks are left out.
Operand ValueIfs(Evaluator& ev, std::span<Operand> a, Combine how) {
  CriteriaRanges ranges;
  if (Value err = ranges.Read(ev, a, 1, 0); err.is_error()) return err;
  double total = 0, count = 0, best = 0;
  Value err;
  ranges.ForEachMatch([&](const Value& v) {
    if (v.is_error()) {
      err = v;
      return false;
    }
    if (!v.is_number()) return true;
    const double x = v.number();
    if (count == 0 || (how == Combine::Max ? x > best : x < best)) best = x;
    total += x;
    ++count;
    return true;
  });
  if (err.is_error()) return err;
  switch (how) {
    case Combine::Sum: return NumberResult(total);
    case Combine::Average:
      if (count == 0) return Value::Error(ErrorCode::Div0);
      return NumberResult(total / count);
    default:
      return Value::Number(count == 0 ? 0 : best);  // no match: 0
  }
}

Operand FnSumIfs(Evaluator& ev, std::span<Operand> a) { return ValueIfs(ev, a, Combine::Sum); }
Operand FnAverageIfs(Evaluator& ev, std::span<Operand> a) { return ValueIfs(ev, a, Combine::Average); }
Operand FnMaxIfs(Evaluator& ev, std::span<Operand> a) { return ValueIfs(ev, a, Combine::Max); }
Operand FnMinIfs(Evaluator& ev, std::span<Operand> a) { return ValueIfs(ev, a, Combine::Min); }

}  // namespace

const FunctionInfo kIfsFunctions[] = {
    {u"COUNTIFS", 2, 254, kCountIfsRaw, FnCountIfs},
    {u"SUMIFS", 3, 255, kValueIfsRaw, FnSumIfs},
    {u"AVERAGEIFS", 3, 255, kValueIfsRaw, FnAverageIfs},
    {u"MAXIFS", 3, 255, kValueIfsRaw, FnMaxIfs},
    {u"MINIFS", 3, 255, kValueIfsRaw, FnMinIfs},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
