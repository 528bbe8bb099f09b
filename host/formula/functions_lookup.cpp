// Lookup and reference functions: MATCH, INDEX, VLOOKUP, HLOOKUP, INDIRECT, OFFSET.
#include <algorithm>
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

// One coordinate of an R1C1 reference at s[*i]: the letter, then a row or column number
// ("R3"), an offset from the active cell in brackets ("R[-1]") or nothing (the active cell's
// own). Returns false when the letter is not there or what follows is malformed.
bool ReadR1C1Coordinate(std::u16string_view s, size_t* i, char16_t letter, int here, int limit, int* out) {
  if (*i >= s.size() || FoldUpper(s[*i]) != letter) return false;
  size_t j = *i + 1;
  auto digits = [&](long long* n) {
    const size_t start = j;
    *n = 0;
    while (j < s.size() && s[j] >= u'0' && s[j] <= u'9' && j - start < 8) *n = *n * 10 + (s[j++] - u'0');
    return j > start && !(j < s.size() && s[j] >= u'0' && s[j] <= u'9');
  };
  long long n = 0;
  if (j < s.size() && s[j] == u'[') {
    ++j;
    const bool negative = j < s.size() && s[j] == u'-';
    if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) ++j;
    if (!digits(&n) || j >= s.size() || s[j] != u']') return false;
    ++j;
    n = here + (negative ? -n : n);
  } else if (j < s.size() && s[j] >= u'0' && s[j] <= u'9') {
    if (!digits(&n)) return false;
  } else {
    n = here;
  }
  if (n < 1 || n > limit) return false;
  *out = static_cast<int>(n);
  *i = j;
  return true;
}

// An R1C1 reference without its sheet, relative to the active cell: a cell (R2C3, R[1]C,
// RC[-2]), whole rows (R2, R[1]:R[3]) or whole columns (C2, C[-1]:C) or a range of two of one
// kind (R1C1:R2C3).
bool ParseR1C1(std::u16string_view s, CellAddress at, Area* out) {
  struct Part {
    int row = 0, col = 0;
    bool has_row = false, has_col = false;
  };
  auto part = [&](size_t* i, Part* p) {
    p->has_row = ReadR1C1Coordinate(s, i, u'R', at.row, kMaxRows, &p->row);
    p->has_col = ReadR1C1Coordinate(s, i, u'C', at.col, kMaxCols, &p->col);
    return p->has_row || p->has_col;
  };
  size_t i = 0;
  Part a, b;
  if (!part(&i, &a)) return false;
  b = a;
  if (i < s.size() && s[i] == u':') {
    ++i;
    if (!part(&i, &b) || b.has_row != a.has_row || b.has_col != a.has_col) return false;
  }
  if (i != s.size()) return false;
  out->row1 = a.has_row ? std::min(a.row, b.row) : 1;
  out->row2 = a.has_row ? std::max(a.row, b.row) : kMaxRows;
  out->col1 = a.has_col ? std::min(a.col, b.col) : 1;
  out->col2 = a.has_col ? std::max(a.col, b.col) : kMaxCols;
  out->whole_cols = !a.has_row;
  out->whole_rows = !a.has_col;
  return true;
}

// INDIRECT(ref_text, [a1]): the reference that the text names, in A1 style (the default) or,
// with a1 FALSE, in R1C1 style relative to the active cell; #REF! when the text names none.
Operand FnIndirect(Evaluator& ev, std::span<Operand> a) {
  std::u16string text;
  Value err;
  if (!GetText(a[0], &text, &err)) return err;
  bool a1 = true;
  if (HasArg(a, 1) && !GetBool(a[1], &a1, &err)) return err;
  if (a1) return ev.EvalReferenceText(text);
  // The sheet before the last "!", quoted or not.
  EvalContext& ctx = ev.context();
  int sheet = ctx.CurrentSheet();
  std::u16string_view ref = text;
  if (const size_t bang = ref.rfind(u'!'); bang != std::u16string_view::npos) {
    std::u16string_view name = ref.substr(0, bang);
    std::u16string unquoted;
    if (name.size() >= 2 && name.front() == u'\'' && name.back() == u'\'') {
      name = name.substr(1, name.size() - 2);
      for (size_t k = 0; k < name.size(); ++k) {
        unquoted.push_back(name[k]);
        if (name[k] == u'\'' && k + 1 < name.size() && name[k + 1] == u'\'') ++k;
      }
      name = unquoted;
    }
    sheet = name.empty() ? -1 : ctx.FindSheet(name);
    if (sheet < 0) return Value::Error(ErrorCode::Ref);
    ref = ref.substr(bang + 1);
  }
  Ref r;
  r.first.sheet = sheet;
  if (!ParseR1C1(ref, ctx.ActiveCell(), &r.first)) return Value::Error(ErrorCode::Ref);
  return Operand(std::move(r));
}

// OFFSET(reference, rows, cols, [height], [width]): the reference moved by rows and columns,
// as high and wide as given (the reference's own size when omitted). A negative height or
// width reaches up or left from the moved corner, as Excel has always allowed; 0 and a result
// off the sheet give #REF!.
Operand FnOffset(Evaluator& ev, std::span<Operand> a) {
  if (!a[0].is_ref) return a[0].value.is_error() ? a[0].value : Value::Error(ErrorCode::Value);
  if (a[0].ref.area_count() != 1) return Value::Error(ErrorCode::Value);
  const Area& from = a[0].ref.first;
  double rows = 0, cols = 0;
  double height = from.row2 - from.row1 + 1, width = from.col2 - from.col1 + 1;
  Value err;
  if (!GetNumber(ev, a[1], &rows, &err) || !GetNumber(ev, a[2], &cols, &err)) return err;
  if (HasArg(a, 3) && !GetNumber(ev, a[3], &height, &err)) return err;
  if (HasArg(a, 4) && !GetNumber(ev, a[4], &width, &err)) return err;
  rows = std::trunc(rows);
  cols = std::trunc(cols);
  height = std::trunc(height);
  width = std::trunc(width);
  if (height == 0 || width == 0) return Value::Error(ErrorCode::Ref);
  const double top = from.row1 + rows, left = from.col1 + cols;
  const double r1 = height > 0 ? top : top + height + 1, r2 = height > 0 ? top + height - 1 : top;
  const double c1 = width > 0 ? left : left + width + 1, c2 = width > 0 ? left + width - 1 : left;
  if (r1 < 1 || c1 < 1 || r2 > kMaxRows || c2 > kMaxCols) return Value::Error(ErrorCode::Ref);
  Ref r;
  r.first = Area{from.sheet, static_cast<int>(r1), static_cast<int>(c1), static_cast<int>(r2), static_cast<int>(c2),
                 from.whole_cols && r1 == 1 && r2 == kMaxRows, from.whole_rows && c1 == 1 && c2 == kMaxCols};
  return Operand(std::move(r));
}

}  // namespace

const FunctionInfo kLookupFunctions[] = {
    {u"MATCH", 2, 3, 0b010, FnMatch},
    {u"VLOOKUP", 3, 4, 0b0010, FnVLookup},
    {u"HLOOKUP", 3, 4, 0b0010, FnHLookup},
    {u"INDEX", 2, 3, 0b001, FnIndex},
    {u"INDIRECT", 1, 2, 0, FnIndirect, nullptr, true},
    {u"OFFSET", 3, 5, 0b00001, FnOffset, nullptr, true},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
