// The evaluator the host uses until a full formula engine is wired in: literals (numbers, "text",
// TRUE/FALSE, error values), references and defined names, the arithmetic, text and comparison
// operators, and AND, OR, NOT, IF, ROW, COLUMN, ISBLANK, ISERROR, ISNUMBER, ISTEXT, SUM.
#pragma once

#include <memory>

#include "host/excel/hooks.h"

namespace qg::host {

std::shared_ptr<FormulaEvaluator> MakeFallbackEvaluator();

}  // namespace qg::host
