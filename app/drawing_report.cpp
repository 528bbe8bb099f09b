#include "app/drawing_report.h"

#include <cstdio>

namespace qg_app {

namespace {
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

std::string DrawingLine(const qg::companion::DrawingWritten& d) {
  const auto& s = d.result.stats;
  std::string line = "wrote " + d.dxfPath;
  if (!d.previewPath.empty()) line += " and " + d.previewPath;
  line += ": " + Count(s.tables, "table", "tables") + ", " + Count(s.texts, "text", "texts") + ", " +
          Count(s.borderSegments, "border segment", "border segments") + ", " +
          Count(s.fills + s.patternFills, "fill", "fills") + ", " + Count(s.shapes, "shape", "shapes");
  // Pictures and charts are drawn as images: named only when there are some, so that the line
  // of a plain table stays as it was.
  if (s.images) line += ", " + Count(s.images, "image", "images");
  return line;
}

bool ReportDrawing(const char* command, const qg::companion::DrawingWritten& d) {
  if (!d.result.ok) {
    std::fprintf(stderr, "quillgrid %s: %s\n", command, d.result.error.c_str());  // it names the file
    return false;
  }
  std::printf("%s\n", DrawingLine(d).c_str());
  std::fflush(stdout);
  for (const std::string& note : d.result.notes) std::fprintf(stderr, "quillgrid %s: note: %s\n", command, note.c_str());
  return true;
}

}  // namespace qg_app
