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
  Reference,  // a cell, area, whole columns or whole rows: `ref`
  Name,       // a defined name: texts[text], optionally sheet-qualified (ref.sheet_text)
  Call,       // a function call: `func` (null: unknown, #NAME?), args[first_arg .. +arg_count]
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

// A reference as written. Whole columns (A:C) span rows 1..kMaxRows, whole rows (1:3) columns
// 1..kMaxCols; the flags let the evaluator clip them to the used area.
struct RefSpec {
  int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
  bool whole_cols = false;
  bool whole_rows = false;
  int32_t sheet_text = -1;  // index into Formula::texts of the sheet name, -1 when unqualified
};

struct Node {
  NodeKind kind = NodeKind::Constant;
  BinaryOp op = BinaryOp::Add;
  uint16_t depth = 1;          // height of the subtree rooted here
  int32_t a = -1, b = -1;      // operands
  int32_t text = -1;           // Name: index into Formula::texts
  int32_t first_arg = 0;       // Call: index into Formula::args
  int32_t arg_count = 0;       // Call: number of arguments
  const FunctionInfo* func = nullptr;
  RefSpec ref;
  Value constant;
};

struct Formula {
  std::vector<Node> nodes;
  std::vector<int32_t> args;         // argument node indexes of all calls
  std::vector<std::u16string> texts; // sheet names and defined names
  int32_t root = -1;
  bool is_volatile = false;          // calls TODAY, NOW, ... (for callers that cache results)
};

}  // namespace qg::formula
