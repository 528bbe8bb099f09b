// Parsing formula text in Excel's A1 grammar (the text of Range.Formula and Evaluate, with ","
// as the argument separator and "." as the decimal point, independent of any locale).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/formula/ast.h"

namespace qg::formula {

// Longest formula text accepted, in UTF-16 units (Excel's limit for a cell formula).
inline constexpr size_t kMaxFormulaLength = 8192;
// Deepest nesting of parentheses, function calls and array constants.
inline constexpr int kMaxNesting = 255;
// Tallest expression tree (long operator chains such as 1+1+...+1 count one level per operator).
// Evaluation takes about 1 KB of stack per level, so the deepest formula stays well within the
// 1 MB of a small thread stack.
inline constexpr int kMaxTreeDepth = 512;

enum class ParseStatus {
  Ok,
  SyntaxError,  // the text is no formula: Evaluate gives #NAME?
  TooComplex,   // longer or deeper than the limits above: Evaluate gives #VALUE!
};

struct ParseResult {
  ParseStatus status = ParseStatus::Ok;
  std::shared_ptr<const Formula> formula;  // set when status is Ok; shared by texts of one shape
  std::vector<RefSpec> refs;               // this text's references, which fill the formula's slots
  size_t position = 0;                     // UTF-16 offset where the error was found
  std::string message;                     // what was wrong, in English, for logs and tests

  bool ok() const { return status == ParseStatus::Ok; }
};

// Parses `text`, with or without its leading "=" (leading spaces allowed). Never throws for
// bad input; a failed parse reports the position and a message such as "expected ')'".
// Reference nodes of the formula name slots of `refs`: Reference node n stands for
// refs[n.slot].
ParseResult ParseFormula(std::u16string_view text);

}  // namespace qg::formula
