// quillgrid convert WORKBOOK [-o OUT.dxf] [--sheet NAME] [--range ADDRESS] [--at X,Y]
// [--preview OUT.png] [--records FILE]: a worksheet into a drawing in one process. The add-in
// reads the sheet (or, with --range, that selection) through the Excel stand-in and sends it to
// the companion window of this process, which writes the DXF.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/convert_run.h"
#include "app/drawing_report.h"
#include "app/insertion_point.h"
#include "app/output_path.h"
#include "app/stop_signal.h"
#include "app/workbook_session.h"
#include "platform/win/output_file.h"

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
  const std::vector<NamedOutput> outputs{
      {"-o", request.dxfPath}, {"--preview", request.previewPath}, {"--records", request.recordsPath}};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedOutput& out = outputs[i];
    if (out.path.empty()) continue;
    if (!CheckOutputPath(out.path, &error, /*standardOutput=*/i == 0)) return Fail(error);  // "-" for the drawing
    std::error_code ec;
    if (std::filesystem::equivalent(out.path, o.workbook, ec)) return Fail(out.path + ": is the workbook itself");
  }
  if (!CheckDistinctOutputs(outputs, &error)) return Fail(error);
  if (request.dxfPath == "-") {
    // Standard output carries the drawing alone: what else the run prints goes to standard error,
    // and a reader that goes away makes the write fail (EPIPE) rather than end the run unseen.
    const int drawing = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (drawing < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
      return Fail(std::string("standard output: ") + std::strerror(errno));
    qg_win::SetStandardOutputDescriptor(drawing);
    std::signal(SIGPIPE, SIG_IGN);
  }
  InstallStopSignals(StopMode::Now, "convert");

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
  command.add_option("-o,--output", o->output,
                     "The drawing to write, - for standard output (default: the workbook's name with .dxf, here)");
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
