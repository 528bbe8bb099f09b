// The functions that conditional formats of real workbooks call beyond the basic ones: IFS,
// SUMIFS, AVERAGEIFS, MAXIFS, MINIFS, COUNTIFS, N, T, ISFORMULA, CELL, INDIRECT, OFFSET and
// SINGLE. The data and the expected results are the examples of Excel's function reference,
// unless a case says otherwise.
#include <gtest/gtest.h>

#include <map>

#include "host/formula/tests/eval_test_util.h"

namespace qg::formula::testing {
namespace {

// A workbook that also knows which cells hold formulas and how cells are formatted.
class DetailedContext : public SheetContext {
 public:
  bool HasFormula(int sheet, int row, int col) const override { return formulas.count({sheet, row, col}) > 0; }
  CellDetails Details(int sheet, int row, int col) const override {
    auto it = details.find({sheet, row, col});
    return it == details.end() ? CellDetails{} : it->second;
  }
  std::u16string SheetName(int sheet) const override { return sheet == 0 ? u"Sheet1" : u"My Sheet"; }
  std::u16string WorkbookName() const override { return u"Book1.xlsx"; }
  std::u16string WorkbookFolder() const override { return folder; }

  std::map<std::tuple<int, int, int>, bool> formulas;
  std::map<std::tuple<int, int, int>, CellDetails> details;
  std::u16string folder = u"/home/user/reports";
};

class ConditionFunctions : public ::testing::Test {
 protected:
  void Check(const std::vector<EvalCase>& cases) {
    for (const auto& c : cases) {
      const Value got = engine.Evaluate(c.formula, ctx);
      EXPECT_TRUE(SameValue(got, c.expected))
          << Narrow(c.formula) << "\n  expected " << DebugString(c.expected) << "\n  got      " << DebugString(got);
    }
  }
  void Column(char column, int firstRow, std::initializer_list<Value> values, int sheet = 0) {
    int row = firstRow;
    for (const Value& v : values) ctx.Set(std::string(1, column) + std::to_string(row++), v, sheet);
  }

  DetailedContext ctx;
  FormulaEngine engine;
};

TEST_F(ConditionFunctions, Ifs) {
  // The grading example: A2:A5 hold 93, 89, 64, 57.
  Column('A', 2, {N(93), N(89), N(64), N(57)});
  Check({
      {u"IFS(A2>89,\"A\",A2>79,\"B\",A2>69,\"C\",A2>59,\"D\",TRUE,\"F\")", S(u"A")},
      {u"IFS(A3>89,\"A\",A3>79,\"B\",A3>69,\"C\",A3>59,\"D\",TRUE,\"F\")", S(u"B")},
      {u"IFS(A4>89,\"A\",A4>79,\"B\",A4>69,\"C\",A4>59,\"D\",TRUE,\"F\")", S(u"D")},
      {u"IFS(A5>89,\"A\",A5>79,\"B\",A5>69,\"C\",A5>59,\"D\",TRUE,\"F\")", S(u"F")},
      // No condition holds: #N/A.
      {u"IFS(A5>89,\"A\",A5>79,\"B\")", E(ErrorCode::NA)},
      // A condition that is an error is the result; one that is no logical value #VALUE!.
      {u"IFS(1/0,\"x\",TRUE,\"y\")", E(ErrorCode::Div0)},
      {u"IFS(\"text\",\"x\",TRUE,\"y\")", E(ErrorCode::Value)},
      // Only the chosen value is evaluated, as with IF.
      {u"IFS(TRUE,1,TRUE,1/0)", N(1)},
      {u"IFS(FALSE,1/0,TRUE,2)", N(2)},
      // With the file's prefix, as the stored text has it.
      {u"_xlfn.IFS(A2>89,\"A\",TRUE,\"F\")", S(u"A")},
      // A condition over a range goes element by element.
      {u"IFS(A2:A5>80,\"high\",TRUE,\"low\")", Arr(4, 1, {S(u"high"), S(u"high"), S(u"low"), S(u"low")})},
  });
}

TEST_F(ConditionFunctions, SumIfsAndAverageIfs) {
  // SUMIFS: quantity sold (A), product (B) and salesperson (C) in rows 2..9.
  Column('A', 2, {N(5), N(4), N(15), N(3), N(22), N(12), N(10), N(33)});
  Column('B', 2, {S(u"Apples"), S(u"Apples"), S(u"Artichokes"), S(u"Artichokes"), S(u"Bananas"), S(u"Bananas"),
                  S(u"Carrots"), S(u"Carrots")});
  Column('C', 2, {S(u"Tom"), S(u"Sarah"), S(u"Tom"), S(u"Sarah"), S(u"Tom"), S(u"Sarah"), S(u"Tom"), S(u"Sarah")});
  // AVERAGEIFS: first quiz (E), second quiz (F) and final exam (G) of four students.
  Column('E', 2, {N(75), N(94), N(86), S(u"Incomplete")});
  Column('F', 2, {N(85), N(80), N(93), N(75)});
  Column('G', 2, {N(87), N(88), S(u"Incomplete"), N(75)});
  Check({
      {u"SUMIFS(A2:A9,B2:B9,\"=A*\",C2:C9,\"Tom\")", N(20)},
      {u"SUMIFS(A2:A9,B2:B9,\"<>Bananas\",C2:C9,\"Tom\")", N(30)},
      {u"SUMIFS(A:A,B:B,\"Carrots\")", N(43)},
      {u"SUMIFS(A2:A9,B2:B9,\"Plums\")", N(0)},
      {u"AVERAGEIFS(E2:E5,E2:E5,\">70\",E2:E5,\"<90\")", N(80.5)},
      {u"AVERAGEIFS(F2:F5,F2:F5,\">95\")", E(ErrorCode::Div0)},
      {u"AVERAGEIFS(G2:G5,G2:G5,\"<>Incomplete\",G2:G5,\">80\")", N(87.5)},
      // Every range has the size of the first.
      {u"SUMIFS(A2:A9,B2:B8,\"Apples\")", E(ErrorCode::Value)},
      {u"AVERAGEIFS(E2:E5,F2:G5,\">0\")", E(ErrorCode::Value)},
      // An array of criteria gives an array of results.
      {u"SUMIFS(A2:A9,C2:C9,{\"Tom\",\"Sarah\"})", Arr(1, 2, {N(52), N(52)})},
      {u"_xlfn.SUMIFS(A2:A9,C2:C9,\"Sarah\")", N(52)},
  });
}

TEST_F(ConditionFunctions, MaxIfsMinIfsCountIfs) {
  // Grade (A) and weight (B) in rows 2..7.
  Column('A', 2, {N(89), N(93), N(96), N(85), N(91), N(88)});
  Column('B', 2, {N(1), N(2), N(2), N(3), N(1), N(1)});
  // Values (D) and their criteria (E), the criteria range one row lower: position by position
  // 10 with "b", 11 and 100 with "a", 111 with "b".
  Column('D', 2, {N(10), N(11), N(100), N(111)});
  Column('E', 3, {S(u"b"), S(u"a"), S(u"a"), S(u"b")});
  Check({
      {u"MAXIFS(A2:A7,B2:B7,1)", N(91)},
      {u"MINIFS(A2:A7,B2:B7,1)", N(88)},
      {u"MAXIFS(D2:D5,E3:E6,\"a\")", N(100)},
      {u"MINIFS(D2:D5,E3:E6,\"a\")", N(11)},
      {u"MAXIFS(D2:D5,E3:E6,\"b\")", N(111)},
      {u"MAXIFS(A2:A7,B2:B7,1,A2:A7,\"<90\")", N(89)},
      // No cell meets the criteria: 0.
      {u"MAXIFS(A2:A7,B2:B7,4)", N(0)},
      {u"MINIFS(A2:A7,B2:B7,4)", N(0)},
      {u"MAXIFS(A2:A7,B2:B5,1)", E(ErrorCode::Value)},
      {u"_xlfn.MAXIFS(A:A,B:B,2)", N(96)},
      {u"_xlfn.MINIFS(A:A,B:B,\">1\")", N(85)},
      {u"COUNTIFS(B2:B7,1,A2:A7,\">88\")", N(2)},
      // Blank cells of whole columns meet "" and count.
      {u"COUNTIFS(A:A,\"\",B:B,\"\")", N(kMaxRows - 6)},
      {u"COUNTIFS(B2:B7,{1,2})", Arr(1, 2, {N(3), N(2)})},
  });
}

TEST_F(ConditionFunctions, NTAndIsFormula) {
  ctx.Set("A2", 7);
  ctx.Set("A3", u"Even");
  ctx.Set("A4", B(true));
  ctx.Set("A5", 40650);  // 2011-04-17
  ctx.Set("A6", E(ErrorCode::Div0));
  ctx.Set("B2", 45000);  // holds =TODAY() in the example
  ctx.formulas[{0, 2, 2}] = true;
  ctx.Set("B3", u"7");
  Check({
      {u"N(A2)", N(7)},
      {u"N(A3)", N(0)},
      {u"N(A4)", N(1)},
      {u"N(A5)", N(40650)},
      {u"N(\"7\")", N(0)},
      {u"N(A6)", E(ErrorCode::Div0)},
      {u"N(A9)", N(0)},
      {u"T(A3)", S(u"Even")},
      {u"T(A2)", S(u"")},
      {u"ISFORMULA(B2)", B(true)},
      {u"ISFORMULA(B3)", B(false)},
      {u"ISFORMULA(B2:B3)", B(true)},
      {u"ISFORMULA(1)", E(ErrorCode::Value)},
  });
}

TEST_F(ConditionFunctions, Cell) {
  ctx.Set("A3", u"TOTAL");
  ctx.Set("A20", 5);
  ctx.Set("B1", 1.5);
  ctx.set_active(4, 3);  // C4
  const int other = ctx.AddSheet(u"My Sheet");
  ctx.Set("A1", 9, other);
  auto details = [](std::u16string format) {
    CellDetails d;
    d.number_format = std::move(format);
    return d;
  };
  const struct {
    const char16_t* format;
    const char16_t* expected;
  } formats[] = {
      {u"General", u"G"},
      {u"0", u"F0"},
      {u"0.00", u"F2"},
      {u"#,##0", u",0"},
      {u"#,##0.00", u",2"},
      {u"$#,##0_);($#,##0)", u"C0"},
      {u"$#,##0_);[Red]($#,##0)", u"C0-"},
      {u"$#,##0.00_);($#,##0.00)", u"C2"},
      {u"$#,##0.00_);[Red]($#,##0.00)", u"C2-"},
      {u"0%", u"P0"},
      {u"0.00%", u"P2"},
      {u"0.00E+00", u"S2"},
      {u"# ?/?", u"G"},
      {u"# ?\?/??", u"G"},
      {u"m/d/yy", u"D4"},
      {u"m/d/yy h:mm", u"D4"},
      {u"mm/dd/yy", u"D4"},
      {u"d-mmm-yy", u"D1"},
      {u"dd-mmm-yy", u"D1"},
      {u"d-mmm", u"D2"},
      {u"dd-mmm", u"D2"},
      {u"mmm-yy", u"D3"},
      {u"mm/dd", u"D5"},
      {u"h:mm AM/PM", u"D7"},
      {u"h:mm:ss AM/PM", u"D6"},
      {u"h:mm", u"D9"},
      {u"h:mm:ss", u"D8"},
      // Parentheses for positive numbers add "()".
      {u"(0)", u"F0()"},
  };
  for (const auto& f : formats) {
    ctx.details[{0, 1, 2}] = details(f.format);
    const Value got = engine.Evaluate(u"CELL(\"format\",B1)", ctx);
    EXPECT_TRUE(SameValue(got, S(f.expected))) << Narrow(f.format) << " gave " << DebugString(got);
  }
  CellDetails text;
  text.align = CellDetails::Align::Center;
  text.locked = false;
  ctx.details[{0, 3, 1}] = text;
  ctx.details[{0, 1, 2}] = details(u"$#,##0_);[Red]($#,##0)");
  CellDetails wide;
  wide.column_width = 20;
  wide.default_width = false;
  ctx.details[{0, 20, 1}] = wide;
  Check({
      {u"CELL(\"row\",A20)", N(20)},
      {u"CELL(\"col\",A20)", N(1)},
      {u"CELL(\"contents\",A3)", S(u"TOTAL")},
      {u"CELL(\"contents\",A20:B21)", N(5)},
      {u"CELL(\"type\",A3)", S(u"l")},
      {u"CELL(\"type\",A20)", S(u"v")},
      {u"CELL(\"type\",A21)", S(u"b")},
      {u"CELL(\"address\",A20)", S(u"$A$20")},
      {u"CELL(\"address\",'My Sheet'!A1)", S(u"'[Book1.xlsx]My Sheet'!$A$1")},
      {u"CELL(\"filename\",A1)", S(u"/home/user/reports/[Book1.xlsx]Sheet1")},
      {u"CELL(\"color\",B1)", N(1)},
      {u"CELL(\"color\",A20)", N(0)},
      {u"CELL(\"parentheses\",B1)", N(0)},
      {u"CELL(\"prefix\",A3)", S(u"^")},
      {u"CELL(\"prefix\",A20)", S(u"")},
      {u"CELL(\"protect\",A3)", N(0)},
      {u"CELL(\"protect\",A20)", N(1)},
      {u"CELL(\"width\",A20)", Arr(1, 2, {N(20), B(false)})},
      {u"CELL(\"width\",B1)", Arr(1, 2, {N(8), B(true)})},
      // Without a reference: the active cell.
      {u"CELL(\"address\")", S(u"$C$4")},
      {u"CELL(\"ROW\")", N(4)},
      {u"CELL(\"nonsense\",A1)", E(ErrorCode::Value)},
      {u"CELL(\"row\",5)", E(ErrorCode::Value)},
  });
  ctx.folder.clear();
  Check({{u"CELL(\"filename\",A1)", S(u"")}});
}

TEST_F(ConditionFunctions, Indirect) {
  // The reference example: A2:A5 hold "B2", "B3", "George", 5; George names B4.
  Column('A', 2, {S(u"B2"), S(u"B3"), S(u"George"), N(5)});
  Column('B', 2, {N(1.333), N(45), N(10), N(62)});
  ctx.DefineName(u"George", u"=Sheet1!$B$4");
  ctx.DefineName(u"Half", u"=0.5");
  const int other = ctx.AddSheet(u"My Sheet");
  ctx.Set("C3", 300, other);
  ctx.set_active(3, 2);  // B3
  Check({
      {u"INDIRECT(A2)", N(1.333)},
      {u"INDIRECT(A3)", N(45)},
      {u"INDIRECT(A4)", N(10)},
      {u"INDIRECT(\"B\"&A5)", N(62)},
      {u"INDIRECT(\"'My Sheet'!C3\")", N(300)},
      {u"INDIRECT(\"my sheet!c3\")", E(ErrorCode::Ref)},  // a name with a space needs its quotes
      {u"SUM(INDIRECT(\"B2:B5\"))", N(118.333)},
      {u"SUM(INDIRECT(\"b:b\"))", N(118.333)},
      {u"ROWS(INDIRECT(\"Sheet1!A2:Sheet1!A5\"))", N(4)},
      // R1C1 style, relative to the active cell B3.
      {u"INDIRECT(\"R2C2\",FALSE)", N(1.333)},
      {u"INDIRECT(\"R[1]C\",FALSE)", N(10)},
      {u"INDIRECT(\"rc[-1]\",FALSE)", S(u"B3")},
      {u"SUM(INDIRECT(\"R2C2:R5C2\",FALSE))", N(118.333)},
      {u"SUM(INDIRECT(\"C2\",FALSE))", N(118.333)},
      {u"INDIRECT(\"'My Sheet'!R3C3\",FALSE)", N(300)},
      {u"INDIRECT(\"R0C1\",FALSE)", E(ErrorCode::Ref)},
      {u"INDIRECT(\"B2\",FALSE)", E(ErrorCode::Ref)},
      // What names no cells: #REF!.
      {u"INDIRECT(\"\")", E(ErrorCode::Ref)},
      {u"INDIRECT(\"B2+1\")", E(ErrorCode::Ref)},
      {u"INDIRECT(\"=B2\")", E(ErrorCode::Ref)},
      {u"INDIRECT(\"Half\")", E(ErrorCode::Ref)},
      {u"INDIRECT(\"NoSuchName\")", E(ErrorCode::Ref)},
      {u"INDIRECT(\"Nowhere!A1\")", E(ErrorCode::Ref)},
      {u"INDIRECT(1/0)", E(ErrorCode::Div0)},
  });
}

TEST_F(ConditionFunctions, Offset) {
  ctx.Set("B6", 4);
  ctx.Set("C6", 5);
  ctx.Set("B7", 6);
  ctx.Set("D8", 10);
  ctx.set_active(7, 5);  // E7
  Check({
      // The reference example: OFFSET(D3,3,-2,1,1) is B6; OFFSET(D3:F5,3,-2,3,3) is B6:D8.
      {u"OFFSET(D3,3,-2,1,1)", N(4)},
      {u"SUM(OFFSET(D3:F5,3,-2,3,3))", N(25)},
      {u"OFFSET(D3,-3,-3)", E(ErrorCode::Ref)},
      // Height and width default to the reference's; fractions are cut.
      {u"ROWS(OFFSET(A1:B3,1,1))", N(3)},
      {u"COLUMNS(OFFSET(A1:B3,1,1))", N(2)},
      {u"OFFSET(A1,5.9,1.2)", N(4)},
      {u"OFFSET(B1,6,,1)", N(6)},
      {u"SUM(OFFSET(A1,5,1,1,2))", N(9)},
      {u"ROW(OFFSET(A1:A3,2,0))", Arr(3, 1, {N(3), N(4), N(5)})},
      {u"OFFSET(A1,0,0,0,1)", E(ErrorCode::Ref)},
      {u"OFFSET(XFD1,0,1)", E(ErrorCode::Ref)},
      {u"OFFSET(5,1,1)", E(ErrorCode::Value)},
      {u"OFFSET((A1,B2),1,1)", E(ErrorCode::Value)},
      {u"OFFSET(A1,\"x\",1)", E(ErrorCode::Value)},
      // Whole columns stay whole.
      {u"SUM(OFFSET(A:A,0,1))", N(10)},
      {u"ISREF(OFFSET(A1,1,1))", B(true)},
  });
}

TEST_F(ConditionFunctions, SingleIsImplicitIntersection) {
  Column('A', 1, {N(1), N(2), N(3)});
  ctx.set_active(2, 3);  // C2
  Check({
      {u"_xlfn.SINGLE(A1:A3)", N(2)},
      {u"_xlfn.SINGLE(A3)", N(3)},
      {u"_xlfn.SINGLE({5,6})", N(5)},
      {u"_xlfn.SINGLE(A5:A9)", E(ErrorCode::Value)},
  });
}

// A function the evaluator does not have gives #NAME? and is noted once, when a formula calls it.
TEST_F(ConditionFunctions, MissingFunctionsAreNotedOnce) {
  Check({
      {u"FOO(1)+_xlfn.BAR(A1)", E(ErrorCode::Name)},
      {u"IF(FALSE,NOTREACHED(),1)", N(1)},
      {u"foo(2)", E(ErrorCode::Name)},
      {u"_xlfn._xlws.BAR(3)>0", E(ErrorCode::Name)},
      {u"SUM(1,2)", N(3)},
      {u"NoSuchName+1", E(ErrorCode::Name)},  // a name, not a function
  });
  EXPECT_EQ(engine.missing_functions(), (std::vector<std::u16string>{u"FOO", u"BAR"}));
  // Options with a list of their own collect there.
  std::vector<std::u16string> own;
  EvalOptions options;
  options.missing_functions = &own;
  EXPECT_TRUE(SameValue(engine.Evaluate(u"QUUX(1)", ctx, options), E(ErrorCode::Name)));
  EXPECT_EQ(own, std::vector<std::u16string>{u"QUUX"});
  EXPECT_EQ(engine.missing_functions().size(), 2u);
  engine.ClearMissingFunctions();
  EXPECT_TRUE(engine.missing_functions().empty());
}

}  // namespace
}  // namespace qg::formula::testing
