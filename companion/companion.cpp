#include "companion/companion.h"

#include <filesystem>

#include "companion/dxf_writer.h"

namespace qg::companion {

OutputResult WriteImportOutputs(const CompanionSession& session, const DrawingOptions& options,
                                const OutputRequest& request) {
  OutputResult r;
  if (request.dxfPath.empty()) {
    r.error = "no output file given";
    return r;
  }
  const std::string shown = request.dxfPath == "-" ? "standard output" : request.dxfPath;
  if (!session.ImportDone()) {
    r.error = shown + ": the import did not complete (no IMPORT_DONE): nothing written";
    return r;
  }
  if (session.Tables().empty()) {
    r.error = shown + ": the import sent no table: nothing written";
    return r;
  }
  namespace fs = std::filesystem;
  const std::string folder = fs::absolute(fs::path(request.dxfPath)).parent_path().string();
  const Drawing d = BuildDrawing(session, options, request.insertionPoint, folder, &r.stats);
  r.notes = d.notes;
  if (r.stats.incompleteTables)
    r.notes.push_back(std::to_string(r.stats.incompleteTables) +
                      " table(s) received fewer cells than announced; drawn as far as they came.");
  // Both files are written in full before either is put in place, the drawing last, so that a
  // failure anywhere leaves the pair as it was: never a new drawing beside an old preview.
  qg_win::OutputFile dxf, preview;
  if (!dxf.Open(request.dxfPath, {.standardOutput = true}) || !WriteDxf(d, dxf)) {
    r.error = dxf.Error();
    return r;
  }
  if (!request.previewPath.empty()) {
    if (!preview.Open(request.previewPath)) {
      r.error = preview.Error();
      return r;
    }
    if (!WritePreviewPng(d, preview, &r.error, request.preview)) return r;
    if (!preview.Commit()) {
      r.error = preview.Error();
      return r;
    }
  }
  if (!dxf.Commit()) {
    r.error = dxf.Error();
    return r;
  }
  r.dxfWritten = true;
  r.ok = true;
  return r;
}

}  // namespace qg::companion
