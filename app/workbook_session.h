// The workbook side of the commands that play Excel (convert, import): the workbook loaded from
// its file, the sheet made active, the range selected, as a user would before pressing Finish
// or Range Import.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/model/workbook.h"

namespace qg_app {

struct WorkbookChoice {
  std::string sheet;  // empty: the workbook's active sheet
  std::string range;  // empty: the whole worksheet; else "A1:C9" or areas joined by ","
};

// Parses a range as given on the command line: one or more areas ("B2", "A1:C9", "A:C", "2:4")
// joined by ","; false with *error set when any area is malformed.
bool ParseSelection(const std::string& text, std::vector<qg::model::RangeRef>* areas, std::string* error);

// Makes the chosen sheet the active one and, with a range, selects it (the active cell its first
// cell). False with *error set for an unknown sheet (the message names the sheets there are), a
// sheet the file lists but that could not be read (the message says why) or a bad range; the
// workbook is then unchanged.
bool PrepareWorkbook(qg::model::Workbook& workbook, const WorkbookChoice& choice, std::string* error);

// Loads the workbook (xlsx or xlsm) and prepares it; null with *error set (one line naming the
// file and what was wrong) on failure. On success *warnings, when given, gets a line for each
// part of the workbook left out (a sheet that cannot be read).
std::unique_ptr<qg::model::Workbook> LoadPreparedWorkbook(const std::string& path, const WorkbookChoice& choice,
                                                          std::string* error,
                                                          std::vector<std::string>* warnings = nullptr);

}  // namespace qg_app
