// quillgrid: the command-line program. Global options come first (or anywhere after the
// command); each command is registered by its own app/<name>_command.cpp.
#include "app/command.h"
#include "app/registry_check.h"
#include "app/ui_choice.h"

#include "platform/win/registry.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  CLI::App app{"Quillgrid: spreadsheet tables into drawings", "quillgrid"};
  app.require_subcommand(1);
  app.fallthrough();
  std::string registry;
  app.add_option("--registry", registry, "Registry database file (default: $QUILLGRID_REGISTRY, then "
                                         "$XDG_CONFIG_HOME/quillgrid/registry.sqlite3)");
  std::string ui = "auto";
  app.add_option("--ui", ui, "Dialogs and messages: gui (windows), terminal, or auto (windows when a display is there)")
      ->check(CLI::IsMember({"auto", "gui", "terminal"}));

  std::vector<std::pair<CLI::App*, qg_app::CommandAction>> actions;
  for (const auto& command : qg_app::RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    actions.emplace_back(sub, command.setup(*sub));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? qg_app::kExitOk : qg_app::kExitUsage;
  }
  if (!registry.empty()) RegSetDatabasePath(registry);
  qg_app::UiChoice choice = qg_app::UiChoice::Auto;
  qg_app::ParseUiChoice(ui, choice);
  if (std::string error; !qg_app::InstallUiDriver(choice, error)) {
    std::fprintf(stderr, "quillgrid: --ui gui: %s\n", error.c_str());
    return qg_app::kExitFailure;
  }
  qg_app::ReportRegistryWaits();
  for (auto& [sub, action] : actions) {
    if (sub->parsed()) return action();
  }
  std::fprintf(stderr, "quillgrid: no command given\n");
  return qg_app::kExitUsage;
}
