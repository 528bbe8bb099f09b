// quillgrid import WORKBOOK [--sheet NAME] [--range ADDRESS]: plays Excel for a companion that
// runs in another process (`quillgrid companion`). It opens the workbook, loads the registered
// add-in as Excel does (by its ProgID), connects it with OnConnection, runs Finish (the whole
// sheet, ImportWorksheet(0)) or, with --range, Range Import on that selection
// (ImportWorksheet(1)), and disconnects it. The records travel to the companion's window as
// window messages between the two processes.
#include <cstdio>
#include <memory>
#include <string>

#include "addin/excel/office.h"
#include "addin/interfaces.h"
#include "app/addin_library.h"
#include "app/command.h"
#include "app/function_warnings.h"
#include "app/registry_check.h"
#include "app/workbook_session.h"
#include "host/excel/host.h"
#include "link/messages.h"
#include "platform/com/com_error.h"
#include "platform/mfc/uidriver.h"
#include "base/utf.h"
#include "platform/win/window.h"

namespace qg_app {
namespace {

struct ImportOptions {
  std::string workbook;
  std::string sheet;
  std::string range;
};

// Passes everything to the driver installed before it and counts the message boxes: the add-in
// reports a failed import only with a message box (ImportWorksheet returns S_OK regardless).
class CountingUiDriver : public IUiDriver {
 public:
  explicit CountingUiDriver(IUiDriver& inner) : m_inner(inner) {}
  int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) override {
    ++messageBoxes;
    return m_inner.ShowMessageBox(owner, text, caption, type);
  }
  INT_PTR RunModal(CDialog& dialog) override { return m_inner.RunModal(dialog); }
  bool ChooseFile(FileChooserRequest& request) override { return m_inner.ChooseFile(request); }
  bool ChooseFolder(FolderChooserRequest& request) override { return m_inner.ChooseFolder(request); }
  void OnWindowShown(CWnd& window) override { m_inner.OnWindowShown(window); }
  void OnWindowClosed(CWnd& window) override { m_inner.OnWindowClosed(window); }
  void OnTextChanged(CWnd& control) override { m_inner.OnTextChanged(control); }
  void OnProgress(CProgressCtrl& bar) override { m_inner.OnProgress(bar); }

  int messageBoxes = 0;

 private:
  IUiDriver& m_inner;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillgrid import: %s\n", message.c_str());
  return kExitFailure;
}

int RunImportCommand(const ImportOptions& o) {
  std::string error;
  auto workbook = LoadPreparedWorkbook(o.workbook, {o.sheet, o.range}, &error);
  if (!workbook) return Fail(error);
  // Without a companion the add-in would read the whole sheet and send it nowhere.
  if (!FindWindowW(nullptr, kCompanionWindowCaption))
    return Fail("no companion is running (start `quillgrid companion` first)");
  if (!CheckRegistry(&error)) return Fail(error);

  qg::host::ExcelHost host(std::move(workbook));
  // The workbook came from a file and nothing but the add-in's calls reads it now.
  host.SetModelFixed(true);
  CountingUiDriver ui(AfxGetUiDriver());
  CUiDriverGuard guard(ui);
  int boxesBefore = 0;
  {
    CComPtr<IXQGAddin> addin;
    HRESULT hr = CreateAddin(addin, /*registerIfMissing=*/true);
    if (FAILED(hr) || !addin)
      return Fail("cannot load the add-in " + Utf16ToUtf8(kAddinProgId) + ": " + Utf16ToUtf8(FormatHResultMessage(hr)));
    CComPtr<office::_IDTExtensibility2> connection(addin.p());
    if (!connection) return Fail("the add-in does not offer _IDTExtensibility2");
    CComPtr<excel::_Application> application = host.Application();
    hr = connection->OnConnection(application.p(), office::ext_cm_AfterStartup, nullptr, nullptr);
    if (hr != S_OK) return Fail("the add-in refused the connection");
    boxesBefore = ui.messageBoxes;
    addin->ImportWorksheet(o.range.empty() ? 0 : 1);
    const int boxes = ui.messageBoxes - boxesBefore;
    connection->OnDisconnection(office::ext_dm_HostShutdown, nullptr);
    WarnImportProblems(host);
    if (boxes) return Fail("the import did not complete (see the message above)");
  }
  std::printf("imported %s%s%s\n", o.workbook.c_str(), o.range.empty() ? "" : " ", o.range.c_str());
  return kExitOk;
}

CommandAction SetupImport(CLI::App& command) {
  auto o = std::make_shared<ImportOptions>();
  command.add_option("WORKBOOK", o->workbook, "The workbook (.xlsx, .xlsm)")->required();
  command.add_option("--sheet", o->sheet, "The worksheet to import (default: the workbook's active sheet)");
  command.add_option("--range", o->range, "Import this range only, as Range Import does (e.g. A1:D20)");
  return [o]() { return RunImportCommand(*o); };
}

CommandRegistration g_import("import", "Play Excel: send a worksheet to a running `quillgrid companion`", SetupImport);

}  // namespace
}  // namespace qg_app
