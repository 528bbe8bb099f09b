// Formula texts as Excel's object model returns them. A package stores a formula as whatever
// program wrote it: other programs write references and function names in lower case, and
// Excel itself writes the functions newer than Excel 2007 with their file prefixes
// ("_xlfn.IFS(", "_xlfn._xlws.SORT(", LAMBDA parameters as "_xlpm.x"). Excel reads the text
// when it opens the file and gives it back in its own form: Range.Formula, Name.RefersTo and
// FormatCondition.Formula1 of "=sum(a1:a3)" are "=SUM(A1:A3)", of "=_xlfn.IFS($a1>1,1)"
// "=IFS($A1>1,1)".
#pragma once

#include <string>
#include <string_view>

namespace qg::formula {

// The text in Excel's form, written again token by token with the lexer's reading of it:
// - cell, area, whole-column and whole-row references in upper case (the sheet qualifier as
//   stored: "sheet1!a1" gives "sheet1!A1", "'my sheet'!$a$1" gives "'my sheet'!$A$1");
// - function names in upper case without their prefixes ("_xlfn.", "_xlws.", "_xludf.");
// - LAMBDA and LET parameter names without "_xlpm.";
// - TRUE, FALSE and error values (#N/A, ...) in upper case;
// - everything else as stored: spacing, numbers, text constants, defined names, sheet names,
//   structured references ("Table1[[#This Row],[Qty]]") and external book indexes ("[1]").
// A part that the lexer cannot read (an unterminated text constant, a stray character) and
// everything after it stay as stored. A text that holds nothing to change (no lower-case ASCII
// letter and no "_" outside quotes, as Excel writes its formulas) comes back as it is without
// being lexed; the last text that was lexed is remembered per thread, so the condition that is
// asked for at every cell of its range is written once.
std::u16string CanonicalFormulaText(std::u16string_view stored);

}  // namespace qg::formula
