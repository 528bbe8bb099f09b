// quillgrid options [--show | --save FILE | --load FILE]: the options sheet of the Options
// command, and its option files without the sheet.
//
//   (nothing)     runs the sheet as the Options button does; it needs the graphical driver
//                 (--ui gui, or auto with a display): the terminal cannot run a modal dialog
//   --save FILE   writes every option of the four pages into an option file
//   --load FILE   reads an option file into the four pages and confirms them as OK does: the
//                 values reach the registry; a refused file changes nothing
//   --show        prints every option of each page, its value, and where it came from
// --save and --load go through the sheet's own Template code, on a sheet nobody sees.
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/command.h"
#include "base/utf.h"
#include "options/option_catalogue.h"
#include "options/options_sheet.h"
#include "options/registry.h"
#include "platform/mfc/terminal_driver.h"
#include "platform/mfc/uidriver.h"
#include "res/res.h"
#include "res/resource.h"

namespace qg_app {
namespace {

constexpr const char* kPrefix = "quillgrid options: ";

struct OptionsCommand {
  bool show = false;
  std::string save;
  std::string load;
};

int FuncState() { return static_cast<int>(CRegistry::GetProfileInt(kGlobalSection, u"FuncState", 0)); }

// The sheet of the Options command, built but not shown.
std::unique_ptr<COptionsSheet> HiddenSheet() {
  CString caption;
  caption.LoadString(IDS_OPTIONS_CAPTION);
  auto sheet = std::make_unique<COptionsSheet>(caption);
  sheet->SetFuncState(FuncState());
  sheet->CreateHidden();
  return sheet;
}

CString Absolute(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) p = std::string(cwd) + "/" + p;
  }
  return CString(Utf8ToUtf16(p));
}

int Show() {
  const int funcState = FuncState();
  const CString section = CRegistry::GetSheetSection(funcState);
  std::printf("The options sheet edits the %s section (FuncState %d).\n",
              section == kCurrentOptionsSection ? "current options" : "global", funcState);
  const WCHAR* page = nullptr;
  for (const ShownOption& o : DescribeOptions(funcState)) {
    if (!page || CString(page) != o.info->page) {
      page = o.info->page;
      std::printf("\n%s\n", Utf16ToUtf8(page).c_str());
    }
    std::printf("  %-26s %-40s %s\n", Utf16ToUtf8(o.info->name).c_str(), o.value.ToUtf8().c_str(), o.source.ToUtf8().c_str());
  }
  return kExitOk;
}

CommandAction SetupOptions(CLI::App& command) {
  auto options = std::make_shared<OptionsCommand>();
  auto* show = command.add_flag("--show", options->show, "Print every option, its value and where it came from");
  auto* save = command.add_option("--save", options->save, "Write every option into an option file")->type_name("FILE");
  auto* load = command.add_option("--load", options->load, "Read an option file and store its options")->type_name("FILE");
  show->excludes(save)->excludes(load);
  save->excludes(load);
  return [options]() {
    AFX_MANAGE_STATE(QuillgridResources());
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
    if (options->show) return Show();
    if (!options->save.empty()) {
      auto sheet = HiddenSheet();
      if (!sheet->SaveOptionFile(Absolute(options->save))) return kExitFailure;
      std::printf("saved the options to %s\n", options->save.c_str());
      return kExitOk;
    }
    if (!options->load.empty()) {
      auto sheet = HiddenSheet();
      if (!sheet->LoadOptionFile(Absolute(options->load))) return kExitFailure;
      if (!sheet->ApplyWhole()) {
        std::fprintf(stderr, "%s%s: the options were not stored\n", kPrefix, options->load.c_str());
        return kExitFailure;
      }
      std::printf("loaded the options of %s\n", options->load.c_str());
      return kExitOk;
    }
    if (dynamic_cast<CTerminalUiDriver*>(&AfxGetUiDriver())) {
      RunOptionsSheet(FuncState());  // the terminal driver says it cannot show the sheet
      std::fprintf(stderr, "%sthe sheet needs windows (--ui gui with a display); --show, --save and --load work here\n",
                   kPrefix);
      return kExitFailure;
    }
    RunOptionsSheet(FuncState());
    return kExitOk;
  };
}

CommandRegistration g_options("options", "The options sheet; --show, --save FILE and --load FILE without it", SetupOptions);

}  // namespace
}  // namespace qg_app
