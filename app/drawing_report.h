// The line a command prints for each drawing its companion wrote, and its notes.
#pragma once

#include <string>

#include "companion/companion_window.h"

namespace qg_app {

// "wrote out.dxf and out.png: 1 table, 12 texts, 40 border segments, 2 shapes"
std::string DrawingLine(const qg::companion::DrawingWritten& drawing);

// Prints the line to stdout and the drawing's notes to stderr (or the refusal to stderr).
// Returns whether the drawing was written.
bool ReportDrawing(const char* command, const qg::companion::DrawingWritten& drawing);

}  // namespace qg_app
