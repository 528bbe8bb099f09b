// The Excel and Office enumeration values the workbook model stores, as Excel reports them: the
// model speaks the automation interfaces' own constants.
#pragma once

#include "addin/excel/constants.h"

namespace qg::model {
namespace xlc = ::excel;
namespace mso = ::excel;
}  // namespace qg::model
