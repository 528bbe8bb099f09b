// The subcommands of the quillgrid program. Each lives in app/<name>_command.cpp and registers
// itself with a static CommandRegistration; main() adds every registered command to the parser
// and runs the one chosen.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace qg_app {

// Runs a chosen command; returns the process exit code (0 success, 1 failure, 2 bad usage).
using CommandAction = std::function<int()>;
// Adds a command's options and subcommands to its CLI11 app and returns its action.
using CommandSetup = CommandAction (*)(CLI::App& command);

struct CommandInfo {
  std::string name;
  std::string description;
  CommandSetup setup;
};

// The registered commands, in order of name.
const std::vector<CommandInfo>& RegisteredCommands();

// Registers a command when constructed (use one static object per command file).
struct CommandRegistration {
  CommandRegistration(std::string name, std::string description, CommandSetup setup);
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace qg_app
