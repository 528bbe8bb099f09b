// The criteria of COUNTIF, SUMIF, AVERAGEIF and COUNTIFS: 5, ">5", "<>abc", "a*", "=", "".
#pragma once

#include <string>

#include "host/formula/context.h"
#include "host/formula/value.h"

namespace qg::formula {

class Criteria {
 public:
  // Reads a criteria argument. A number, boolean or error matches equal cells; text may start
  // with "=", "<>", "<", "<=", ">" or ">=", and the rest is read as a number (also dates), as
  // TRUE/FALSE, as an error literal or else as text, where "=" and "<>" take the wildcards
  // "*", "?" and "~". "" matches blank cells and empty text, "=" only blank cells, "<>" every
  // cell that is not blank. A blank criteria cell counts as 0.
  static Criteria Parse(const Value& criteria, DateSystem dates);

  // Whether a cell value (Empty for a blank cell) meets the criteria. Numbers compare with
  // numbers, and for "=" and "<>" also with text that reads as a number; text compares
  // ignoring case.
  bool Matches(const Value& cell) const;

 private:
  enum class Op : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
  enum class Kind : uint8_t { Number, Text, Bool, Error };

  bool MatchesEqual(const Value& cell) const;
  bool OrderHolds(int cmp) const;

  Op op_ = Op::Eq;
  Kind kind_ = Kind::Number;
  bool no_operator_ = false;  // the text had no leading operator
  bool wildcards_ = false;
  double number_ = 0;
  bool boolean_ = false;
  ErrorCode error_ = ErrorCode::NA;
  std::u16string text_;
  DateSystem dates_ = DateSystem::k1900;
};

}  // namespace qg::formula
