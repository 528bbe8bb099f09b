// The --at X,Y option of the commands that write drawings.
#pragma once

#include <string>

#include "companion/drawing.h"

namespace qg_app {

// Parses "X,Y" (two decimal numbers within +-1e12, locale-independent; spaces allowed around
// them).
// Empty text gives 0,0. False with *error set otherwise.
bool ParseInsertionPoint(const std::string& text, qg::companion::Vec2* point, std::string* error);

}  // namespace qg_app
