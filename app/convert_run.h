// One conversion in one process, as a user runs it in Excel: the workbook open in the Excel
// stand-in, the companion window open here, the add-in created by its ProgID and connected as
// Excel connects it, its Finish button pressed (or, for a selection, Range Import), so that the
// ProjectWise check, the add-in's messages and its log run as they do in Excel; then the add-in
// is disconnected. The drawing is written by the companion window at IMPORT_DONE.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "companion/companion_window.h"
#include "host/model/workbook.h"

namespace qg::host {
class ExcelHost;
}

namespace qg_app {

struct ConvertRequest {
  std::string dxfPath;      // required
  std::string previewPath;  // empty: none
  std::string recordsPath;  // empty: no capture
  qg::companion::Vec2 insertionPoint;
  bool selectedRange = false;  // press Range Import (the selection) instead of Finish (the whole sheet)
  int dxfVersion = 0;          // 0: the companion's DxfVersion option
  // Called with the Excel stand-in before the add-in starts (tests plan failures here).
  std::function<void(qg::host::ExcelHost&)> prepareHost;
  // Called with the Excel stand-in once the add-in is gone, before the stand-in closes (tests
  // look here at the state the import left Excel in).
  std::function<void(const qg::host::ExcelHost&)> inspectHost;
};

struct ConvertOutcome {
  int exitCode = 1;          // 0 success, 1 failure
  std::string error;         // one line when exitCode is not 0 (the add-in's own message went to the UI driver)
  std::optional<qg::companion::DrawingWritten> drawing;  // set when IMPORT_DONE arrived
};

// Runs the conversion. On any failure the drawing files of this run are removed again (a capture
// is kept: it shows what arrived).
ConvertOutcome RunConvert(std::unique_ptr<qg::model::Workbook> workbook, const ConvertRequest& request);

}  // namespace qg_app
