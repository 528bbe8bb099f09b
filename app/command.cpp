#include "app/command.h"

#include <algorithm>

namespace qg_app {

namespace {
std::vector<CommandInfo>& Commands() {
  static std::vector<CommandInfo> commands;
  return commands;
}
}  // namespace

const std::vector<CommandInfo>& RegisteredCommands() { return Commands(); }

CommandRegistration::CommandRegistration(std::string name, std::string description, CommandSetup setup) {
  auto& commands = Commands();
  CommandInfo info{std::move(name), std::move(description), setup};
  auto at = std::lower_bound(commands.begin(), commands.end(), info,
                             [](const CommandInfo& a, const CommandInfo& b) { return a.name < b.name; });
  commands.insert(at, std::move(info));
}

}  // namespace qg_app
