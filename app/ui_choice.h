// Which UI driver the program installs (the global option --ui).
//
//   auto      the graphical driver when a display is there (DISPLAY or WAYLAND_DISPLAY) and its
//             module loads, else the terminal driver (the default)
//   gui       the graphical driver, or an error saying why it cannot be had
//   terminal  the terminal driver
//
// The graphical driver lives in lib/libquillgrid-qt.so beside the program, loaded with dlopen
// only when it is chosen, so that a machine without Qt or without a display runs as before.
#pragma once

#include <string>

namespace qg_app {

enum class UiChoice { Auto, Gui, Terminal };

// "auto", "gui", "terminal" (the option's values); false for anything else.
bool ParseUiChoice(const std::string& text, UiChoice& choice);

// Whether the environment names a display.
bool HasDisplay();

// Installs the chosen driver for the rest of the process. False, with error set, only when gui
// was chosen and the graphical driver cannot be had (no display, no module, Qt refused).
bool InstallUiDriver(UiChoice choice, std::string& error);

}  // namespace qg_app
