// Shorthands for the evaluator's table tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/formula/engine.h"
#include "host/formula/tests/test_context.h"

namespace qg::formula::testing {

inline Value N(double d) { return Value::Number(d); }
inline Value S(const char16_t* s) { return Value::String(s); }
inline Value B(bool b) { return Value::Bool(b); }
inline Value E(ErrorCode e) { return Value::Error(e); }
inline Value Arr(int rows, int cols, std::initializer_list<Value> cells) {
  auto a = Value::NewArray(rows, cols);
  a->cells.assign(cells.begin(), cells.end());
  return Value::MakeArray(std::move(a));
}

// Equal values, numbers within a relative 1e-12.
inline bool SameValue(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    const double x = a.number(), y = b.number();
    return x == y || std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
  }
  if (a.is_array() && b.is_array()) {
    const Array& x = a.array();
    const Array& y = b.array();
    if (x.rows != y.rows || x.cols != y.cols) return false;
    for (size_t i = 0; i < x.cells.size(); ++i) {
      if (!SameValue(x.cells[i], y.cells[i])) return false;
    }
    return true;
  }
  return a == b;
}

struct EvalCase {
  const char16_t* formula;
  Value expected;
};

// UTF-8 form of a formula for test messages.
inline std::string Narrow(std::u16string_view s) { return DebugString(Value::String(std::u16string(s))); }

// A fixture over one small workbook shared by the table tests; Check runs a table of cases.
class FormulaTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Column A: 1, 2, 3, "abc", TRUE, <blank>, "", 8, "3", 10.
    ctx.Set("A1", 1);
    ctx.Set("A2", 2);
    ctx.Set("A3", 3);
    ctx.Set("A4", u"abc");
    ctx.Set("A5", B(true));
    ctx.Set("A7", u"");
    ctx.Set("A8", 8);
    ctx.Set("A9", u"3");
    ctx.Set("A10", 10);
    ctx.Set("B1", u"Apple pie");
    ctx.Set("B2", u"banana");
    ctx.Set("B3", u"  two   words  ");
    ctx.Set("B4", 0.1);
    ctx.Set("B5", 45292.25);  // 2024-01-01 06:00
    ctx.Set("B7", 4);
    ctx.Set("C5", 7);
    ctx.Set("C7", 9);
    ctx.Set("D1", E(ErrorCode::NA));
    ctx.Set("D2", E(ErrorCode::Div0));
    // Column E for COUNTIF: 5, 10, "abc", "Abd", "5", TRUE, <blank>, 15.
    ctx.Set("E1", 5);
    ctx.Set("E2", 10);
    ctx.Set("E3", u"abc");
    ctx.Set("E4", u"Abd");
    ctx.Set("E5", u"5");
    ctx.Set("E6", B(true));
    ctx.Set("E8", 15);
    const int other = ctx.AddSheet(u"My Sheet");
    ctx.Set("A1", 100, other);
    ctx.Set("B2", 200, other);
    ctx.DefineName(u"Rate", u"=0.5");
    ctx.DefineName(u"Data", u"=Sheet1!$A$1:$A$3");
    ctx.DefineName(u"Local", u"=1");
    ctx.DefineName(u"Local", u"=Sheet1!$A$10", 0);
    ctx.DefineName(u"SelfRef", u"=SelfRef+1");
    ctx.DefineName(u"Broken", u"=1+");
    ctx.set_active(7, 3);     // C7
    ctx.set_now(45292.75);    // 2024-01-01 18:00, a Monday
  }

  void Check(const std::vector<EvalCase>& cases, const EvalOptions& options = {}) {
    for (const auto& c : cases) {
      const Value got = engine.Evaluate(c.formula, ctx, options);
      EXPECT_TRUE(SameValue(got, c.expected))
          << Narrow(c.formula) << "\n  expected " << DebugString(c.expected) << "\n  got      " << DebugString(got);
    }
  }

  SheetContext ctx;
  FormulaEngine engine;
};

}  // namespace qg::formula::testing
