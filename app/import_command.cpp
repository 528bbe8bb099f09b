// quillgrid import WORKBOOK [--sheet NAME] [--range ADDRESS]: plays Excel for a companion that
// runs in another process (`quillgrid companion`). It opens the workbook, loads the registered
// add-in as Excel does (by its ProgID), connects it, presses its Finish button (the whole sheet)
// or, with --range, selects that range and presses Range Import, and disconnects it. The
// records travel to the companion's window as window messages between the two processes.
#include <cstdio>
#include <memory>
#include <string>

#include "app/excel_addin.h"
#include "app/command.h"
#include "app/function_warnings.h"
#include "app/registry_check.h"
#include "app/workbook_session.h"
#include "host/excel/host.h"
#include "link/messages.h"
#include "platform/win/window.h"

namespace qg_app {
namespace {

struct ImportOptions {
  std::string workbook;
  std::string sheet;
  std::string range;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillgrid import: %s\n", message.c_str());
  return kExitFailure;
}

int RunImportCommand(const ImportOptions& o) {
  std::string error;
  std::vector<std::string> warnings;
  auto workbook = LoadPreparedWorkbook(o.workbook, {o.sheet, o.range}, &error, &warnings);
  if (!workbook) return Fail(error);
  for (const std::string& w : warnings) std::fprintf(stderr, "quillgrid import: warning: %s\n", w.c_str());
  // Without a companion the add-in would read the whole sheet and send it nowhere.
  if (!FindWindowW(nullptr, kCompanionWindowCaption))
    return Fail("no companion is running (start `quillgrid companion` first)");
  if (!CheckRegistry(&error)) return Fail(error);

  qg::host::ExcelHost host(std::move(workbook));
  // The workbook came from a file and nothing but the add-in's calls reads it now.
  host.SetModelFixed(true);
  {
    ExcelAddin addin(host);
    if (!addin.Connect(&error)) return Fail(error);
    const int boxesBefore = addin.MessageBoxes();
    const bool pressed = addin.Press(o.range.empty() ? kFinishButton : kRangeImportButton, &error);
    const int boxes = addin.MessageBoxes() - boxesBefore;
    addin.Disconnect();
    WarnImportProblems(host);
    if (!pressed) return Fail(error);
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
