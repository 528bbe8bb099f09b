// The scale table of the Scale page's two lists: row 0 "Custom" carries no ratio; every other
// row gives the Excel points that equal one drawing unit. A fixed array of records (a name of up
// to 259 characters, then the factor); the list ends at the first record with an empty name.
#pragma once

#include "platform/com/types.h"

struct ScaleTableRow {
  WCHAR szName[260];
  double dFactor;  // Excel points per drawing unit; 0 for row 0
};

// The rows, ended by a record with an empty name.
extern const ScaleTableRow g_scaleTable[];
// The number of rows before the end record (32).
int ScaleTableRows();
