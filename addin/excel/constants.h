// The Excel and Office enumeration values of the automation model, as the add-in sees them.
// They are kept in base/ because the companion reads them from the records too.
#pragma once

#include "base/excel_constants.h"
