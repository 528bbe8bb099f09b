#include "app/convert_run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "addin/interfaces.h"
#include "app/addin_library.h"
#include "app/function_warnings.h"
#include "app/registry_check.h"
#include "host/excel/host.h"
#include "link/messages.h"
#include "platform/com/com_error.h"
#include "platform/win/output_file.h"
#include "base/utf.h"
#include "platform/win/window.h"

namespace qg_app {

int ExitCodeForImportResult(long result) {
  if (result == 0) return 0;
  if (result >= 1 && result <= 255) return int(result);
  return 1;
}

namespace {

std::string HResultText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
  const std::string text = Utf16ToUtf8(FormatHResultMessage(hr));
  return text.empty() ? code : text + " (" + code + ")";
}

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
                         /*inProcess=*/true},
                        &error)) {
    out.error = error;
    return out;
  }
  for (const std::string& w : companion.Warnings()) std::fprintf(stderr, "quillgrid: warning: %s\n", w.c_str());

  {
    CComPtr<IXQGAddin> addin;
    const HRESULT hr = CreateAddin(addin, /*registerIfMissing=*/true);
    if (FAILED(hr) || !addin) {
      out.error = "cannot create the add-in " + Utf16ToUtf8(kAddinProgId) + ": " + HResultText(hr);
      companion.Destroy();
      return out;
    }
    CComPtr<excel::_Application> application = host.Application();
    addin->InitApp(application.p());
    HWND link = OwnAddinWindow();
    if (!link) {
      out.error = "the add-in did not open its link window";
    } else {
      out.importResult = long(SendMessageW(link, WM_IMPORT_REQUEST, 0, request.selectedRange ? 1 : 0));
    }
    addin->UninitApp();
  }  // the add-in object goes here, before the Excel stand-in
  WarnImportProblems(host);
  if (request.inspectHost) request.inspectHost(host);

  std::string captureError;
  if (!companion.Destroy(&captureError))
    std::fprintf(stderr, "quillgrid: %s\n", captureError.c_str());

  if (!out.error.empty()) {
    if (out.drawing) RemoveDrawing(*out.drawing);
    out.exitCode = 1;
    return out;
  }
  if (out.importResult != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "the import failed (result %ld)", out.importResult);
    out.error = text;
    if (out.drawing) RemoveDrawing(*out.drawing);
    out.exitCode = ExitCodeForImportResult(out.importResult);
    return out;
  }
  if (!out.drawing) {
    out.error = "the add-in ended the import without sending it";
    out.exitCode = 1;
    return out;
  }
  if (!out.drawing->result.ok) {
    out.error = out.drawing->result.error;  // it names the file that failed
    out.exitCode = 1;
    return out;
  }
  out.exitCode = 0;
  return out;
}

}  // namespace qg_app
