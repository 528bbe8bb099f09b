/*
 * Checks that the session holds a finished import with at least one table before building
 * anything, then hands one Drawing to the DXF writer and the preview writer. Each step returns
 * early with its reason in the result, so ok is set only when everything requested was written.
 */
#include "companion/companion.h"

#include <filesystem>

#include "companion/dxf_writer.h"

namespace qg::companion {

OutputResult WriteImportOutputs(const CompanionSession& session, const DrawingOptions& options,
                                const OutputRequest& request) {
  OutputResult r;
  if (!session.ImportDone()) {
    r.error = "the import did not complete (no IMPORT_DONE): nothing written";
    return r;
  }
  if (session.Tables().empty()) {
    r.error = "the import sent no table: nothing written";
    return r;
  }
  if (request.dxfPath.empty()) {
    r.error = "no output file given";
    return r;
  }
  namespace fs = std::filesystem;
  const std::string folder = fs::absolute(fs::path(request.dxfPath)).parent_path().string();
  const Drawing d = BuildDrawing(session, options, request.insertionPoint, folder, &r.stats);
  r.notes = d.notes;
  if (r.stats.incompleteTables)
    r.notes.push_back(std::to_string(r.stats.incompleteTables) +
                      " table(s) received fewer cells than announced; drawn as far as they came.");
  if (!WriteDxf(d, request.dxfPath, &r.error)) return r;
  r.dxfWritten = true;
  // A failure here returns with ok false but dxfWritten true, which tells the caller that a DXF
  // without its preview exists.
  if (!request.previewPath.empty() &&
      !WritePreviewPng(d, request.previewPath, &r.error, request.preview))
    return r;
  r.ok = true;
  return r;
}

}  // namespace qg::companion
