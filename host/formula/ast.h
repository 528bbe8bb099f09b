// The parsed form of a formula: a flat vector of nodes that refer to their children by index.
// A Formula is immutable once parsed and shared by the parse cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/formula/value.h"

namespace qg::formula {

struct FunctionInfo;

enum class NodeKind : uint8_t {
  Constant,   // number, text, boolean, error or array constant: `constant`
  Reference,  // a cell, area, whole columns or whole rows: the reference in `slot`
  Name,       // a defined name: texts[text], optionally sheet-qualified (texts[sheet_text])
  Call,       // a function call: `func` (null: unknown, #NAME?, with its name in texts[text]),
              // args[first_arg .. +arg_count]
  Missing,    // an omitted function argument, as in ROUND(1.5,)
  Negate,     // unary minus of `a`
  Plus,       // unary plus of `a` (no conversion)
  Percent,    // postfix % of `a`
  Binary,     // `a` op `b`
  Range,      // reference operator ':' between two references that were not one token
  Intersect,  // reference operator ' '
  Union,      // reference operator ','
};

enum class BinaryOp : uint8_t { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge };

// A reference as written: a cell, an area, whole columns or whole rows, optionally
// sheet-qualified. Whole columns (A:C) span rows 1..kMaxRows, whole rows (1:3) columns
// 1..kMaxCols; the flags let the evaluator clip them to the used area. The absolute markers
// ($) are not kept: they change nothing when a formula is evaluated where it stands.
struct RefSpec {
  int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
  bool whole_cols = false;
  bool whole_rows = false;
  std::u16string sheet;  // the sheet name of Sheet2!A1 or 'My Sheet'!A1; empty when unqualified
};

struct Node {
  NodeKind kind = NodeKind::Constant;
  BinaryOp op = BinaryOp::Add;
  uint16_t depth = 1;          // height of the subtree rooted here
  int32_t a = -1, b = -1;      // operands
  int32_t slot = -1;           // Reference: index into the references of the formula's text
  int32_t text = -1;           // Name, and Call of an unknown function: index into Formula::texts
  int32_t sheet_text = -1;     // Name: index into Formula::texts of its sheet, -1 when unqualified
  int32_t first_arg = 0;       // Call: index into Formula::args
  int32_t arg_count = 0;       // Call: number of arguments
  const FunctionInfo* func = nullptr;
  Value constant;
};

// A parsed formula holds no cell references of its own: each Reference node names a slot, and
// the references of the text being evaluated fill the slots. Texts that differ only in their
// references ("$C$5>5", "$C$6>5") so share one Formula.
struct Formula {
  std::vector<Node> nodes;
  std::vector<int32_t> args;         // argument node indexes of all calls
  std::vector<std::u16string> texts; // defined names and their sheet qualifiers
  int32_t root = -1;
  bool is_volatile = false;          // calls TODAY, NOW, ... (for callers that cache results)
};

}  // namespace qg::formula
