// quillgrid help: presses the add-in's Help button, as a user in Excel does. The add-in finds its
// help file (Quillgrid.chm in the install folder) and hands it to the desktop's opener; when the
// file or an opener is missing the shell says so, and the command ends with status 1.
#include <cstdio>
#include <memory>
#include <string>

#include "app/command.h"
#include "app/excel_addin.h"
#include "app/registry_check.h"
#include "base/utf.h"
#include "host/excel/host.h"
#include "platform/win/shell.h"

namespace qg_app {
namespace {

int g_shellMessages = 0;

void TellShellMessage(const std::u16string& text) {
  ++g_shellMessages;
  std::fprintf(stderr, "quillgrid help: %s\n", Utf16ToUtf8(text).c_str());
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillgrid help: %s\n", message.c_str());
  return kExitFailure;
}

int RunHelp() {
  std::string error;
  if (!CheckRegistry(&error)) return Fail(error);
  qg::host::ExcelHost host;
  ExcelAddin addin(host);
  if (!addin.Connect(&error)) return Fail(error);
  SetShellMessageHandler(&TellShellMessage);
  const bool pressed = addin.Press(kHelpButton, &error);
  SetShellMessageHandler(nullptr);
  if (!pressed) return Fail(error);
  return g_shellMessages ? kExitFailure : kExitOk;
}

CommandAction SetupHelp(CLI::App&) {
  return []() { return RunHelp(); };
}

CommandRegistration g_help("help", "Open the add-in's help file, as its Help button does", SetupHelp);

}  // namespace
}  // namespace qg_app
