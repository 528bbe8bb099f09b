// The companion's output step: what happens when IMPORT_DONE arrives.
//
// WriteImportOutputs builds the drawing of a completed import and writes the DXF (and, when asked,
// the PNG preview), each through a qg_win::OutputFile, both in full before either is put in
// place; "-" as the DXF is standard output. The window and the registry are not involved: the
// caller reads the options (LoadDrawingOptions over its sections) and passes them in.
#pragma once

#include <string>
#include <vector>

#include "companion/build.h"
#include "companion/drawing.h"
#include "companion/options.h"
#include "companion/preview.h"
#include "companion/session.h"

namespace qg::companion {

struct OutputRequest {
  std::string dxfPath;      // required
  std::string previewPath;  // empty: no preview
  Vec2 insertionPoint;      // where the tables go, default 0,0
  PreviewOptions preview;
};

struct OutputResult {
  bool ok = false;
  bool dxfWritten = false;         // the DXF is in place
  std::string error;               // one line: the file concerned (DXF or preview), the reason
  BuildStats stats;
  std::vector<std::string> notes;  // remarks for the user (also in the DXF as comments)
};

// Refuses an import that has not received IMPORT_DONE (a table the add-in broke off is not
// written) and an import without any table.
OutputResult WriteImportOutputs(const CompanionSession& session, const DrawingOptions& options,
                                const OutputRequest& request);

}  // namespace qg::companion
