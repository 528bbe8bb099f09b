// quillgrid convert WORKBOOK [-o OUT.dxf] [--sheet NAME] [--range ADDRESS] [--at X,Y]
// [--preview OUT.png] [--records FILE]: a worksheet into a drawing in one process. The add-in
// reads the sheet (or, with --range, that selection) through the Excel stand-in and sends it to
// the companion window of this process, which writes the DXF.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/command.h"
#include "app/convert_run.h"
#include "app/drawing_report.h"
#include "app/insertion_point.h"
#include "app/output_path.h"
#include "app/workbook_session.h"

namespace qg_app {
namespace {

struct ConvertOptions {
  std::string workbook;
  std::string output;
  std::string sheet;
  std::string range;
  std::string at;
  std::string preview;
  std::string records;
};

int Fail(const std::string& message, int code = kExitFailure) {
  std::fprintf(stderr, "quillgrid convert: %s\n", message.c_str());
  return code;
}

int RunConvertCommand(const ConvertOptions& o) {
  ConvertRequest request;
  std::string error;
  if (!ParseInsertionPoint(o.at, &request.insertionPoint, &error)) return Fail(error, kExitUsage);
  request.dxfPath = o.output.empty() ? WithExtension(std::filesystem::path(o.workbook).filename().string(), ".dxf")
                                     : o.output;
  request.previewPath = o.preview;
  request.recordsPath = o.records;
  request.selectedRange = !o.range.empty();
  for (const std::string* path : {&request.dxfPath, &request.previewPath, &request.recordsPath}) {
    if (path->empty()) continue;
    if (!CheckOutputPath(*path, &error)) return Fail(error);
    std::error_code ec;
    if (std::filesystem::equivalent(*path, o.workbook, ec)) return Fail(*path + ": is the workbook itself");
  }

  auto workbook = LoadPreparedWorkbook(o.workbook, {o.sheet, o.range}, &error);
  if (!workbook) return Fail(error);

  const ConvertOutcome outcome = RunConvert(std::move(workbook), request);
  if (outcome.exitCode != 0) return Fail(outcome.error, outcome.exitCode);
  ReportDrawing("convert", *outcome.drawing);
  return kExitOk;
}

CommandAction SetupConvert(CLI::App& command) {
  auto o = std::make_shared<ConvertOptions>();
  command.add_option("WORKBOOK", o->workbook, "The workbook (.xlsx, .xlsm)")->required();
  command.add_option("-o,--output", o->output, "The drawing to write (default: the workbook's name with .dxf, here)");
  command.add_option("--sheet", o->sheet, "The worksheet to import (default: the workbook's active sheet)");
  command.add_option("--range", o->range, "Import this range only, as Range Import does (e.g. A1:D20)");
  command.add_option("--at", o->at, "Insertion point X,Y of the table (default 0,0)");
  command.add_option("--preview", o->preview, "Also write a PNG preview");
  command.add_option("--records", o->records, "Save the messages of the import to this capture file");
  return [o]() { return RunConvertCommand(*o); };
}

CommandRegistration g_convert("convert", "Convert a worksheet into a DXF drawing", SetupConvert);

}  // namespace
}  // namespace qg_app
