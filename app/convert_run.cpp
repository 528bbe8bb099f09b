#include "app/convert_run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "addin/interfaces.h"
#include "app/excel_addin.h"
#include "app/function_warnings.h"
#include "app/registry_check.h"
#include "host/excel/host.h"
#include "link/messages.h"
#include "platform/com/com_error.h"
#include "platform/win/output_file.h"
#include "base/utf.h"
#include "platform/win/window.h"

namespace qg_app {

namespace {

// The add-in's link window of this process.
HWND OwnAddinWindow() {
  HWND hwnd = FindWindowW(nullptr, kAddinWindowCaption);
  DWORD pid = 0;
  if (hwnd) GetWindowThreadProcessId(hwnd, &pid);
  return hwnd && pid == DWORD(::getpid()) ? hwnd : nullptr;
}

// A device or standard output got the bytes and stays; only files this run put in place go.
void RemoveDrawing(const qg::companion::DrawingWritten& d) {
  std::error_code ec;
  if (!d.result.ok) return;
  for (const std::string& path : {d.dxfPath, d.previewPath})
    if (!path.empty() && !qg_win::IsDirectOutput(path, {.standardOutput = path == d.dxfPath}))
      std::filesystem::remove(path, ec);
}

}  // namespace

ConvertOutcome RunConvert(std::unique_ptr<qg::model::Workbook> workbook, const ConvertRequest& request) {
  ConvertOutcome out;
  // The add-in is found, registered and configured through the registry: a database that cannot
  // be used is told first, and alone.
  if (!CheckRegistry(&out.error)) return out;
  qg::host::ExcelHost host(std::move(workbook));
  if (request.prepareHost) request.prepareHost(host);
  // The workbook came from a file and nothing but the add-in's calls reads it now.
  host.SetModelFixed(true);

  qg::companion::CompanionWindow companion;
  companion.SetDrawingHandler([&](const qg::companion::DrawingWritten& d) {
    if (!out.drawing) out.drawing = d;
  });
  std::string error;
  // The add-in runs here: the companion serves it alone and keeps CurDrawingFolder in memory.
  if (!companion.Create({request.dxfPath, request.previewPath, request.recordsPath, request.insertionPoint,
                         /*inProcess=*/true, request.dxfVersion},
                        &error)) {
    out.error = error;
    return out;
  }
  for (const std::string& w : companion.Warnings()) std::fprintf(stderr, "quillgrid: warning: %s\n", w.c_str());

  int messageBoxes = 0;
  {
    // As Excel does: the add-in connected, its ribbon read, Finish or Range Import pressed.
    ExcelAddin addin(host);
    if (addin.Connect(&out.error)) {
      if (!OwnAddinWindow())
        out.error = "the add-in did not open its link window";
      else
        addin.Press(request.selectedRange ? kRangeImportButton : kFinishButton, &out.error);
    }
    addin.Disconnect();
    messageBoxes = addin.MessageBoxes();
  }  // the add-in object goes here, before the Excel stand-in
  WarnImportProblems(host);
  if (request.inspectHost) request.inspectHost(host);

  std::string captureError;
  if (!companion.Destroy(&captureError))
    std::fprintf(stderr, "quillgrid: %s\n", captureError.c_str());

  if (!out.error.empty()) {
    if (out.drawing) RemoveDrawing(*out.drawing);
    return out;
  }
  if (messageBoxes && !out.drawing) {
    // The add-in said why (a message box); the command's result does not tell.
    out.error = "the import did not complete (see the message above)";
    return out;
  }
  if (!out.drawing) {
    out.error = "the add-in ended the import without sending it";
    return out;
  }
  if (!out.drawing->result.ok) {
    out.error = out.drawing->result.error;  // it names the file that failed
    return out;
  }
  out.exitCode = 0;
  return out;
}

}  // namespace qg_app
