// Rewriting condition formulas into absolute references for one cell, and the address helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/msgbox.h"
#include "platform/mfc/scripted_driver.h"
#include "base/utf.h"
#include "reader/formula_rewrite.h"
#include "platform/mfc/resources.h"
#include "res/res.h"

namespace {

constexpr LONG kExcel2016 = 16;
constexpr LONG kExcel2003 = 11;

// Records the message boxes; any box not expected by a test shows up in Problems().
class FormulaRewrite : public ::testing::Test {
 protected:
  void ExpectBoxes(const std::vector<std::u16string>& texts) {
    ASSERT_EQ(ui.MessageBoxes().size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(ui.MessageBoxes()[i].text.str(), texts[i]);
      EXPECT_EQ(ui.MessageBoxes()[i].type & 0xF, static_cast<UINT>(MB_OK));
    }
  }
  std::u16string Rewrite(const char16_t* formula, const char16_t* cell, const char16_t* appliesTo,
                         LONG version = kExcel2016) {
    return MakeAbsoluteFormula(version, formula, cell, appliesTo).str();
  }
  CScriptedUiDriver ui;
  CUiDriverGuard installed{ui};
  CModuleStateGuard module{QuillgridResources()};  // the messages are the add-in's strings
};

TEST_F(FormulaRewrite, RelativeReferencesFollowTheCellFromTheBaseCell) {
  struct Case {
    const char16_t* formula;
    const char16_t* expected;
  };
  // Cell C7 with applies-to $C$5:$C$9: the base cell is C5.
  const Case cases[] = {
      {u"B5", u"$B$7"},
      {u"B5>10", u"$B$7>10"},
      {u"SUM(A5:B5)", u"SUM($A$7:$B$7)"},
      {u"B$5", u"$B$5"},
      {u"$B5", u"$B$7"},
      {u"$B$5", u"$B$5"},
      {u"10", u"10"},
      {u"1.5+B5*100", u"1.5+$B$7*100"},
      {u"=AND(C5>0,C5<MAX($D$1:$D$3))", u"=AND($C$7>0,$C$7<MAX($D$1:$D$3))"},
      // Text constants and quoted sheet names hold no references: "B5" is a text, as in
      // =B5="B5" that compares a cell with those two letters.
      {u"\"B5\"&C5", u"\"B5\"&$C$7"},
      {u"B5=\"B5\"", u"$B$7=\"B5\""},
      {u"ISERROR(SEARCH(\"A1 \"\"C5\"\"\",C5))", u"ISERROR(SEARCH(\"A1 \"\"C5\"\"\",$C$7))"},
      {u"'Q1 C5'!B5+C5", u"'Q1 C5'!$B$7+$C$7"},
      {u"'It''s B5'!B5", u"'It''s B5'!$B$7"},
      {u"C5&\"B5", u"$C$7&\"B5"},             // never closed: the rest is text
      {u"R2D2", u"$R$4"},                   // read as R2, replaced whole
      {u"AAA1", u"AAA1"},                   // three letters: no row is read
      {u"ABCDEFGHIJ12", u"ABCDEFGHIJ12"},   // 12 units, but no reference
      {u"AB12345678901", u"AB12345678901"}, // 13 units: never rewritten
      {u"TRUE", u"TRUE"},
      {u"IF(ISBLANK(D6),1,0)", u"IF(ISBLANK($D$8),1,0)"},
      {u"AB6", u"$AB$8"},
      {u"AB$6", u"$AB$6"},
      {u"$AB6", u"$AB$8"},
      {u"A", u"A"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Rewrite(c.formula, u"$C$7", u"$C$5:$C$9"), c.expected) << Utf16ToUtf8(c.formula);
  EXPECT_TRUE(ui.MessageBoxes().empty());
  EXPECT_TRUE(ui.Problems().empty());
}

TEST_F(FormulaRewrite, TheBaseCellItselfOnlyGainsDollars) {
  EXPECT_EQ(Rewrite(u"B5+C5*D$9-$E5", u"$C$5", u"$C$5:$C$9"), u"$B$5+$C$5*$D$9-$E$5");
}

TEST_F(FormulaRewrite, TheBaseCellComesFromRangesAndSingleCells) {
  // A range lowers row and column on its own; a single cell only when above and left together.
  struct Case {
    const char16_t* appliesTo;
    const char16_t* cell;
    const char16_t* expected;  // rewrite of "D4"
  };
  const Case cases[] = {
      {u"$E$5:$F$6,$C$8", u"$F$6", u"$E$5"},            // base E5: C8 lies below it
      {u"$C$8,$E$5:$F$6", u"$F$6", u"$G$5"},            // base row 5, column 3
      {u" $E$5:$F$6 , ,$G$9", u"$F$6", u"$E$5"},        // parts trimmed, blank ones skipped
      {u"$E$5", u"$E$5", u"$D$4"},
      {u"$D$4,$E$3", u"$E$5", u"$E$5"},                 // E3 is above D4 but not left of it
      {u"$A$1:$B$2,$AA$10:$AB$20", u"$B$2", u"$E$5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rewrite(u"D4", c.cell, c.appliesTo), c.expected) << Utf16ToUtf8(c.appliesTo);
  EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(FormulaRewrite, AReferenceAboveRowOneBecomesTheCellWithAMessage) {
  // Base C5, cell C2 (above its area): A1 and $B1 would land above row 1.
  ui.Answer(IDOK).Answer(IDOK);
  EXPECT_EQ(Rewrite(u"A1+B5+A$2+$B1", u"$C$2", u"$C$5:$C$9"), u"$C$2+$B$2+$A$2+$C$2");
  ExpectBoxes({u"Failed to get the absolute address: 2, 3.", u"Failed to get the absolute address: 2, 3."});
  EXPECT_TRUE(ui.Problems().empty());
}

TEST_F(FormulaRewrite, WithoutAppliesToEveryRelativeReferenceFallsBackToTheCell) {
  // The base stays at 65535, so B5 would land far above row 1.
  ui.Answer(IDOK);
  EXPECT_EQ(Rewrite(u"B5>0", u"$C$7", u""), u"$C$7>0");
  ExpectBoxes({u"Failed to get the absolute address: 7, 3."});
  EXPECT_EQ(Rewrite(u"$B$5>0", u"$C$7", u""), u"$B$5>0");
}

TEST_F(FormulaRewrite, AnUnreadableAppliesToPartSetsTheBaseToZero) {
  // Base row and column 0 (below 1): relative parts take the cell's own row and column.
  EXPECT_EQ(Rewrite(u"A1+B$2", u"$C$7", u"nonsense"), u"$C$7+$C$2");
  EXPECT_EQ(Rewrite(u"A1", u"$C$7", u"x:y"), u"$C$7");
  EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(FormulaRewrite, CasesThatLeaveTheFormulaUnchanged) {
  EXPECT_EQ(Rewrite(u"B5>10", u"$C$7", u"$C$5:$C$9", kExcel2003), u"B5>10");
  EXPECT_EQ(Rewrite(u"B5>10", u"$", u"$C$5:$C$9"), u"B5>10");
  EXPECT_EQ(Rewrite(u"B5>10", u"C7", u"$C$5:$C$9"), u"B5>10");      // not absolute
  EXPECT_EQ(Rewrite(u"B5>10", u"$C$", u"$C$5:$C$9"), u"B5>10");     // no row
  EXPECT_EQ(Rewrite(u"B5>10", u"$7$7", u"$C$5:$C$9"), u"B5>10");    // no column letter
  const std::u16string big = u"B5+" + std::u16string(1021, u'1');  // 1024 units
  EXPECT_EQ(Rewrite(big.c_str(), u"$C$7", u"$C$5:$C$9"), big);
  // 1023 units, but the rewritten text would not fit in the 1024-unit field.
  const std::u16string nearly = u"B5+" + std::u16string(1020, u'1');
  EXPECT_EQ(Rewrite(nearly.c_str(), u"$C$7", u"$C$5:$C$9"), nearly);
  const std::u16string fits = u"B5+" + std::u16string(1018, u'1');  // 1021 + 2 more: 1023
  EXPECT_EQ(Rewrite(fits.c_str(), u"$C$7", u"$C$5:$C$9"), u"$B$7+" + std::u16string(1018, u'1'));
  EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(FormulaRewrite, ATokenAtTheEndOfTheFormulaIsHandledLikeAnyOther) {
  EXPECT_EQ(Rewrite(u"10<B5", u"$C$7", u"$C$5:$C$9"), u"10<$B$7");
  EXPECT_EQ(Rewrite(u"B5", u"$C$9", u"$C$5:$C$9"), u"$B$9");
}

TEST_F(FormulaRewrite, LettersCountAsCapitalsByTheirCode) {
  // 'b' is 98: column 34 (AH) for the base's column 3.
  EXPECT_EQ(Rewrite(u"b5", u"$C$5", u"$C$5"), u"$AH$5");
}

TEST(MakeAbsoluteReference, ReadsColumnsAndRowsAndTheirDollars) {
  CScriptedUiDriver ui;
  CUiDriverGuard installed(ui);
  CModuleStateGuard module(QuillgridResources());
  struct Case {
    const char16_t* token;
    const char16_t* expected;
  };
  // Cell row 10, column 10 (J10), base row 2, column 3 (C2).
  const Case cases[] = {
      {u"C2", u"$J$10"},   {u"D3", u"$K$11"},   {u"$D3", u"$D$11"}, {u"D$3", u"$K$3"},
      {u"$D$3", u"$D$3"},  {u"SUM", u"SUM"},    {u"LOG10", u"LOG10"}, {u"A0", u"A0"},
      {u"5A", u"5A"},      {u"$5", u"$5"},      {u"Z9x", u"$AG$17"}, {u"ZZ2", u"$AAG$10"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeAbsoluteReference(c.token, 10, 10, 2, 3).str(), c.expected) << Utf16ToUtf8(c.token);
  // A base below 1 keeps the cell's own row or column for the relative part.
  EXPECT_EQ(MakeAbsoluteReference(u"D3", 10, 10, 0, 0).str(), u"$J$10");
  EXPECT_EQ(MakeAbsoluteReference(u"D$3", 10, 10, 0, 3).str(), u"$K$3");
  EXPECT_TRUE(ui.MessageBoxes().empty());
  // Left of column 1.
  ui.Answer(IDOK);
  EXPECT_EQ(MakeAbsoluteReference(u"A2", 10, 1, 2, 3).str(), u"$A$10");
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text.str(), u"Failed to get the absolute address: 10, 1.");
  // A row number too large for 32 bits is held at the largest row rather than wrapping.
  EXPECT_EQ(MakeAbsoluteReference(u"$A99999999999", 10, 1, 2, 3).str(), u"$A$2147483647");
  EXPECT_TRUE(ui.Problems().empty());
}

TEST(FormatAbsoluteAddress, OneAndTwoLetterColumnsAndBeyond) {
  struct Case {
    LONG row, column;
    const char16_t* expected;
  };
  const Case cases[] = {
      {5, 3, u"$C$5"},     {12, 28, u"$AB$12"}, {1, 1, u"$A$1"},       {1, 26, u"$Z$1"},
      {1, 27, u"$AA$1"},   {1, 52, u"$AZ$1"},   {1, 53, u"$BA$1"},     {1048576, 702, u"$ZZ$1048576"},
      {1, 703, u"$AAA$1"}, {1, 16384, u"$XFD$1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatAbsoluteAddress(c.row, c.column).str(), c.expected);
}

TEST(FormatAbsoluteAddress, RefusesRowsAndColumnsBelowOne) {
  CScriptedUiDriver ui;
  CUiDriverGuard installed(ui);
  CModuleStateGuard module(QuillgridResources());
  ui.Answer(IDOK).Answer(IDOK).Answer(IDOK);
  EXPECT_EQ(FormatAbsoluteAddress(0, 3).str(), u"");
  EXPECT_EQ(FormatAbsoluteAddress(3, 0).str(), u"");
  EXPECT_EQ(FormatAbsoluteAddress(-1, -1).str(), u"");
  ASSERT_EQ(ui.MessageBoxes().size(), 3u);
  for (const auto& box : ui.MessageBoxes())
    EXPECT_EQ(box.text.str(), u"The row index and column index should be a positive number.");
  EXPECT_TRUE(ui.Problems().empty());
}

TEST(ParseAbsoluteCell, ReadsTheAddressAtTheFirstDollar) {
  struct Case {
    const char16_t* text;
    bool ok;
    LONG row, column;
  };
  const Case cases[] = {
      {u"$C$5", true, 5, 3},
      {u"$AB$12", true, 12, 28},
      {u"$ZZ$1048576", true, 1048576, 702},
      {u"Sheet1!$D$4", true, 4, 4},
      {u"$C$5:$D$9", true, 5, 3},
      {u"$C$", true, 0, 3},
      {u"$AB", true, 0, 28},
      {u"$ABx7", true, 7, 28},  // the unit after two letters is not looked at
      {u"$c$5", true, 5, 35},   // 'c' counts by its code
      {u"", false, -9, -9},
      {u"C5", false, -9, -9},
      {u"$5$5", false, -9, -9},
      {u"$C5", false, -9, -9},
      {u"$", false, -9, -9},
      {u"$\u00c9$5", false, -9, -9},  // only ASCII letters
  };
  for (const Case& c : cases) {
    LONG row = -9;
    LONG column = -9;
    EXPECT_EQ(ParseAbsoluteCell(c.text, &row, &column), c.ok) << std::u16string(c.text).size();
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
  }
}

TEST(ParseRangeStart, GivesTheFirstCellOfTheRange) {
  LONG row = -9;
  LONG column = -9;
  EXPECT_TRUE(ParseRangeStart(u"$C$5:$C$9", &row, &column));
  EXPECT_EQ(row, 5);
  EXPECT_EQ(column, 3);
  EXPECT_TRUE(ParseRangeStart(u"$AB$12:$AC$20", &row, &column));
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 28);
  EXPECT_FALSE(ParseRangeStart(u"", &row, &column));
  EXPECT_FALSE(ParseRangeStart(u"C5:C9", &row, &column));
}

}  // namespace
