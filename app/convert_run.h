// One conversion in one process, as the companion runs it when it owns the add-in: the workbook
// open in the Excel stand-in, the companion window open here, the add-in created by its ProgID
// and started with InitApp, the import asked for with WM_IMPORT_REQUEST on the add-in's link
// window, the add-in stopped with UninitApp. The drawing is written by the companion window at
// IMPORT_DONE.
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
  bool selectedRange = false;  // import the selection (lParam 1) instead of the whole sheet (0)
  // Called with the Excel stand-in before the add-in starts (tests plan failures here).
  std::function<void(qg::host::ExcelHost&)> prepareHost;
  // Called with the Excel stand-in once the add-in is gone, before the stand-in closes (tests
  // look here at the state the import left Excel in).
  std::function<void(const qg::host::ExcelHost&)> inspectHost;
};

struct ConvertOutcome {
  int exitCode = 1;          // 0 success; the import's result (1..255) or 1 otherwise
  long importResult = 0;     // WM_IMPORT_REQUEST's result: 0 success, else the failing step or HRESULT
  std::string error;         // one line when exitCode is not 0 (the add-in's own message went to the UI driver)
  std::optional<qg::companion::DrawingWritten> drawing;  // set when IMPORT_DONE arrived
};

// Runs the conversion. On any failure the drawing files of this run are removed again (a capture
// is kept: it shows what arrived).
ConvertOutcome RunConvert(std::unique_ptr<qg::model::Workbook> workbook, const ConvertRequest& request);

// The exit code for an import result: 0 for 0, the result for 1..255, 1 for anything else (so
// that no failure maps to 0 in the 8 bits a process can return).
int ExitCodeForImportResult(long result);

}  // namespace qg_app
