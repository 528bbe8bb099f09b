// The entry point of the graphical UI driver's module (libquillgrid-qt.so), which the program
// loads with dlopen when it chooses the graphical driver; nothing links the module.
#pragma once

#include "platform/mfc/uidriver.h"

// The exported function's name and type.
inline constexpr const char kQtUiDriverEntry[] = "QgCreateQtUiDriver";
using QtUiDriverEntry = IUiDriver* (*)();

// Creates the process's QApplication on first call and returns a new driver (the caller owns
// it), or null when Qt can reach no display.
extern "C" IUiDriver* QgCreateQtUiDriver();
