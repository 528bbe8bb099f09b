// Lookup functions: MATCH, INDEX, VLOOKUP, HLOOKUP.
#include <cmath>

#include "host/formula/function_util.h"
#include "host/formula/functions.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

// Exact lookup: same type, text ignoring case and with wildcards, numbers to 15 digits.
bool LookupEqual(const Value& key, const Value& v) {
  if (key.type() != v.type()) return false;
  switch (key.type()) {
    case Value::Type::Number: return NumbersEqual(key.number(), v.number());
    case Value::Type::String:
      if (HasWildcards(key.string())) return WildcardMatch(key.string(), v.string(), true);
      return CompareTextNoCase(key.string(), v.string()) == 0;
    case Value::Type::Bool: return key.boolean() == v.boolean();
    default: return false;
  }
}

// The position (0-based) of `key` among `n` values read by `at`; mode 0 exact, 1 the last
// value <= key in ascending data, -1 the last value >= key in descending data; -1 if none.
template <class At>
long Find(const Value& key, size_t n, At at, int mode) {
  long found = -1;
  for (size_t i = 0; i < n; ++i) {
    const Value& v = at(i);
    if (mode == 0) {
      if (LookupEqual(key, v)) return static_cast<long>(i);
      continue;
    }
    if (v.type() != key.type() || v.is_empty()) continue;  // other types are skipped
    const int c = CompareValues(v, key);
    if (mode > 0 ? c > 0 : c < 0) break;
    found = static_cast<long>(i);
    if (c == 0 && mode < 0) break;
  }
  return found;
}

int LookupMode(Evaluator& ev, std::span<Operand> a, size_t i, bool matchStyle, Value* err, bool* ok) {
  *ok = true;
  if (!HasArg(a, i)) return (matchStyle || i >= a.size()) ? 1 : 0;
  if (matchStyle) {
    double t;
    if (!GetNumber(ev, a[i], &t, err)) {
      *ok = false;
      return 0;
    }
    return t > 0 ? 1 : (t < 0 ? -1 : 0);
  }
  bool approximate;
  if (!GetBool(a[i], &approximate, err)) {
    *ok = false;
    return 0;
  }
  return approximate ? 1 : 0;
}

Operand FnMatch(Evaluator& ev, std::span<Operand> a) {
  const Value& key = a[0].value;
  if (key.is_error()) return key;
  if (key.is_empty()) return Value::Error(ErrorCode::NA);
  const Value arr = OperandArray(ev, a[1]);
  if (arr.is_error()) return arr;
  const Array& t = arr.array();
  if (t.rows != 1 && t.cols != 1) return Value::Error(ErrorCode::NA);
  Value err;
  bool ok;
  const int mode = LookupMode(ev, a, 2, true, &err, &ok);
  if (!ok) return err;
  const long i = Find(key, t.cells.size(), [&](size_t k) -> const Value& { return t.cells[k]; }, mode);
  if (i < 0) return Value::Error(ErrorCode::NA);
  return Value::Number(static_cast<double>(i + 1));
}

Operand Lookup(Evaluator& ev, std::span<Operand> a, bool vertical) {
  const Value& key = a[0].value;
  if (key.is_error()) return key;
  const Value arr = OperandArray(ev, a[1]);
  if (arr.is_error()) return arr;
  const Array& t = arr.array();
  double index;
  Value err;
  if (!GetNumber(ev, a[2], &index, &err)) return err;
  index = std::trunc(index);
  if (index < 1) return Value::Error(ErrorCode::Value);
  if (index > (vertical ? t.cols : t.rows)) return Value::Error(ErrorCode::Ref);
  bool ok;
  const int mode = LookupMode(ev, a, 3, false, &err, &ok);
  if (!ok) return err;
  const size_t n = static_cast<size_t>(vertical ? t.rows : t.cols);
  const long i = Find(key, n, [&](size_t k) -> const Value& {
    return vertical ? t.at(static_cast<int>(k), 0) : t.at(0, static_cast<int>(k));
  }, mode);
  if (i < 0) return Value::Error(ErrorCode::NA);
  const int k = static_cast<int>(index) - 1;
  const Value& out = vertical ? t.at(static_cast<int>(i), k) : t.at(k, static_cast<int>(i));
  return out;
}
Operand FnVLookup(Evaluator& ev, std::span<Operand> a) { return Lookup(ev, a, true); }
Operand FnHLookup(Evaluator& ev, std::span<Operand> a) { return Lookup(ev, a, false); }

// INDEX(array, row, [column]): for a reference, a reference to the cell (row 0: the whole
// column, column 0: the whole row); for an array, the element. A one-row range or array takes
// a single index as its column.
Operand FnIndex(Evaluator& ev, std::span<Operand> a) {
  double r = 0, c = 0;
  Value err;
  if (!GetNumber(ev, a[1], &r, &err)) return err;
  const bool hasCol = a.size() > 2;
  if (hasCol && !GetNumber(ev, a[2], &c, &err)) return err;
  r = std::trunc(r);
  c = std::trunc(c);
  if (r < 0 || c < 0) return Value::Error(ErrorCode::Value);
  if (a[0].is_ref) {
    if (a[0].ref.area_count() != 1) return Value::Error(ErrorCode::Ref);
    const Area& ar = a[0].ref.first;
    const double rows = ar.row2 - ar.row1 + 1, cols = ar.col2 - ar.col1 + 1;
    if (!hasCol && rows == 1) {
      c = r;
      r = 1;
    }
    if (r > rows || c > cols) return Value::Error(ErrorCode::Ref);
    Area out = ar;
    if (r > 0) {
      out.row1 = out.row2 = ar.row1 + static_cast<int>(r) - 1;
      out.whole_cols = false;
    }
    if (c > 0) {
      out.col1 = out.col2 = ar.col1 + static_cast<int>(c) - 1;
      out.whole_rows = false;
    }
    Ref ref;
    ref.first = out;
    return Operand(std::move(ref));
  }
  const Value& v = a[0].value;
  if (v.is_error()) return v;
  if (!v.is_array()) return (r <= 1 && c <= 1) ? v : Value::Error(ErrorCode::Ref);
  const Array& t = v.array();
  if (!hasCol && t.rows == 1) {
    c = r;
    r = 1;
  }
  if (r > t.rows || c > t.cols) return Value::Error(ErrorCode::Ref);
  if (r == 0 || c == 0) {
    // A whole row or column of an array.
    const int rows = r == 0 ? t.rows : 1, cols = c == 0 ? t.cols : 1;
    auto out = Value::NewArray(rows, cols);
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < cols; ++j) {
        out->cells[static_cast<size_t>(i) * cols + j] =
            t.at(r == 0 ? i : static_cast<int>(r) - 1, c == 0 ? j : static_cast<int>(c) - 1);
      }
    }
    return Value::MakeArray(std::move(out));
  }
  return t.at(static_cast<int>(r) - 1, static_cast<int>(c) - 1);
}

}  // namespace

const FunctionInfo kLookupFunctions[] = {
    {u"MATCH", 2, 3, 0b010, FnMatch},
    {u"VLOOKUP", 3, 4, 0b0010, FnVLookup},
    {u"HLOOKUP", 3, 4, 0b0010, FnHLookup},
    {u"INDEX", 2, 3, 0b001, FnIndex},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
