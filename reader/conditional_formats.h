// The pieces of conditional-format evaluation that need no Excel: the expression a cell-value
// condition is evaluated as, and when an evaluation's result means the condition holds.
// ApplyConditionalFormats (cell_readers.h) puts them together with Excel's Evaluate.
#pragma once

#include "platform/com/comutil.h"
#include "platform/mfc/cstring.h"

// The expression of a cell-value condition with operator op (XlFormatConditionOperator) for the
// cell at address cell; f1 and f2 are the condition's prepared formulas. Empty for an operator
// outside xlBetween .. xlLessEqual. xlBetween is inclusive at both ends and, as in Excel, takes
// either bound as the lower one: "OR(AND(f1<=cell, cell<=f2), AND(f2<=cell, cell<=f1))";
// xlNotBetween is met by a value outside both orders.
CString BuildCellValueExpression(LONG op, const CString& f1, const CString& f2, const CString& cell);

// The expression of a time-period condition (DateOperator, XlTimePeriods) for the cell at
// address cell: the formula Excel writes for the period, over the day of the cell's value and
// TODAY(). Empty for an unknown period.
CString BuildTimePeriodExpression(LONG dateOperator, const CString& cell);

// The expression of a no-blanks, errors or no-errors condition (and of a blanks one) for the
// cell, as Excel writes it: LEN(TRIM(cell))>0, ISERROR(cell), NOT(ISERROR(cell)),
// LEN(TRIM(cell))=0. Empty for other kinds.
CString BuildBlanksErrorsExpression(LONG type, const CString& cell);

// Formula1 or Formula2 of a cell-value condition as the expression takes it: leading white
// space and then every leading "=" removed.
CString PrepareCellValueFormula(const CString& formula);

// True for the operators whose expression uses Formula1 (all eight), and Formula2 (between and
// not between).
bool OperatorUsesFormula1(LONG op);
bool OperatorUsesFormula2(LONG op);

// A cell-value condition holds when Application.Evaluate gives a VT_BOOL that is true.
bool IsCellValueResultMet(const VARIANT& result);

// An expression condition holds for a true VT_BOOL, a nonzero VT_I4 or VT_I8, a VT_R4 or VT_R8
// not within 0.000001 of 0, and a one-dimensional VARIANT array (lower bound 0 or more, at least
// one element) whose element at the lower bound is a true VT_BOOL; never for anything else
// (error values included).
bool IsExpressionResultMet(const VARIANT& result);
