// The value of one worksheet cell as the number formatter sees it: empty, a number (dates and
// times are numbers too), a text, a boolean or an error code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qg::numfmt {

// The error values a cell can hold, named after the text Excel shows for them.
enum class ErrorCode : std::uint8_t {
  Null,         // #NULL!
  Div0,         // #DIV/0!
  Value,        // #VALUE!
  Ref,          // #REF!
  Name,         // #NAME?
  Num,          // #NUM!
  NA,           // #N/A
  GettingData,  // #GETTING_DATA
};

// The text Excel shows for an error value, e.g. u"#DIV/0!".
std::u16string_view ErrorText(ErrorCode code);

// Parses an error text ("#N/A", case-insensitive); returns false when the text is no error code.
bool ParseErrorText(std::u16string_view text, ErrorCode* code);

// A cell value. Default-constructed it is empty.
class CellValue {
 public:
  enum class Kind : std::uint8_t { Empty, Number, Text, Boolean, Error };

  CellValue() = default;
  static CellValue Number(double v) { CellValue c; c.kind_ = Kind::Number; c.number_ = v; return c; }
  static CellValue Text(std::u16string s) {
    CellValue c; c.kind_ = Kind::Text; c.text_ = std::move(s); return c;
  }
  static CellValue Boolean(bool b) { CellValue c; c.kind_ = Kind::Boolean; c.boolean_ = b; return c; }
  static CellValue Error(ErrorCode e) { CellValue c; c.kind_ = Kind::Error; c.error_ = e; return c; }

  Kind kind() const { return kind_; }
  bool empty() const { return kind_ == Kind::Empty; }
  // The number (0 unless kind() is Number).
  double number() const { return number_; }
  // The text (empty unless kind() is Text).
  const std::u16string& text() const { return text_; }
  // The boolean (false unless kind() is Boolean).
  bool boolean() const { return boolean_; }
  // The error code (Null unless kind() is Error).
  ErrorCode error() const { return error_; }

 private:
  Kind kind_ = Kind::Empty;
  bool boolean_ = false;
  ErrorCode error_ = ErrorCode::Null;
  double number_ = 0;
  std::u16string text_;
};

}  // namespace qg::numfmt
