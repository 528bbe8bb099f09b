// Values of the formula evaluator: what a cell holds and what a formula gives.
//
// A value is one of: empty (a blank cell, or an omitted argument), a number (IEEE double; dates
// are serial numbers), UTF-16 text, a boolean, an error code, or a 2-D array of values (the
// values of a range, an array constant, or the result of an operator applied over arrays).
// Arrays are immutable and shared, so copying a value is cheap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qg::formula {

// Excel's error values. The enumerator values are the codes Excel stores for them in files
// (BIFF); CVErr numbers, as Evaluate returns them in a VT_ERROR, are 2000 + the code.
enum class ErrorCode : uint8_t {
  Null = 0,    // #NULL!  intersection of ranges that do not intersect
  Div0 = 7,    // #DIV/0! division by zero
  Value = 15,  // #VALUE! wrong type of operand, or a formula that is too complex
  Ref = 23,    // #REF!   reference to a sheet or cell that does not exist
  Name = 29,   // #NAME?  unknown function or name, or text that is no formula
  Num = 36,    // #NUM!   number out of range (DATE(-1,1,1), SQRT(-1), overflow)
  NA = 42,     // #N/A    value not available
};

// The literal text of an error value, for example u"#DIV/0!".
std::u16string_view ErrorText(ErrorCode e);
// The error whose literal text is `text` (case-insensitive), or false.
bool ParseErrorText(std::u16string_view text, ErrorCode* out);
// The CVErr number of an error (2007 for #DIV/0!), as VBA's CVErr and Evaluate report it.
inline int ErrorToCVErr(ErrorCode e) { return 2000 + static_cast<int>(e); }

class Value;

// A rows x cols block of values stored row by row.
struct Array {
  int rows = 0;
  int cols = 0;
  std::vector<Value> cells;  // rows * cols values, row-major

  const Value& at(int r, int c) const;  // 0-based
};

class Value {
 public:
  enum class Type : uint8_t { Empty, Number, Bool, String, Error, Array };

  Value() = default;  // empty
  static Value Number(double d) { return Value(Rep(std::in_place_index<1>, d)); }
  static Value Bool(bool b) { return Value(Rep(std::in_place_index<2>, b)); }
  static Value String(std::u16string s) { return Value(Rep(std::in_place_index<3>, std::move(s))); }
  static Value Error(ErrorCode e) { return Value(Rep(std::in_place_index<4>, e)); }
  // An array value; `a` must hold rows * cols >= 1 cells.
  static Value MakeArray(std::shared_ptr<const Array> a) {
    return Value(Rep(std::in_place_index<5>, std::move(a)));
  }
  // A rows x cols array of empty values, to be filled by the caller before sharing.
  static std::shared_ptr<Array> NewArray(int rows, int cols);

  Type type() const { return static_cast<Type>(rep_.index()); }
  bool is_empty() const { return rep_.index() == 0; }
  bool is_number() const { return rep_.index() == 1; }
  bool is_bool() const { return rep_.index() == 2; }
  bool is_string() const { return rep_.index() == 3; }
  bool is_error() const { return rep_.index() == 4; }
  bool is_array() const { return rep_.index() == 5; }

  // Accessors; each may only be called when the value has that type.
  double number() const { return std::get<1>(rep_); }
  bool boolean() const { return std::get<2>(rep_); }
  const std::u16string& string() const { return std::get<3>(rep_); }
  ErrorCode error() const { return std::get<4>(rep_); }
  const Array& array() const { return *std::get<5>(rep_); }
  const std::shared_ptr<const Array>& array_ptr() const { return std::get<5>(rep_); }

  // Exact structural equality (numbers bit-for-bit equal as doubles, text case-sensitive);
  // for tests and caches, not Excel's "=" operator.
  friend bool operator==(const Value& a, const Value& b);

 private:
  using Rep = std::variant<std::monostate, double, bool, std::u16string, ErrorCode,
                           std::shared_ptr<const Array>>;
  explicit Value(Rep r) : rep_(std::move(r)) {}
  Rep rep_;
};

// A readable rendering for test messages and logs: 1.5, "text", TRUE, #N/A, <empty>, {1,2;3,4}.
std::string DebugString(const Value& v);

}  // namespace qg::formula
