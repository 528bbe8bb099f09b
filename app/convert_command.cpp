// quillgrid convert WORKBOOK [-o OUT.dxf] [--sheet NAME] [--range ADDRESS] [--at X,Y]
// [--preview OUT.png] [--records FILE] [--dxf-version YEAR] [--watch] [--verbose]: a worksheet into a drawing in one process. The
// add-in reads the sheet (or, with --range, that selection) through the Excel stand-in and sends
// it to the companion window of this process, which writes the DXF.
//
// quillgrid convert A.xlsx B.xlsx ... -o FOLDER/ (or a folder of workbooks): each into FOLDER, one
// after the other; a failure is told on its own line and the rest go on.
//
// --watch converts again each time the workbook is saved, replacing the drawing whole each time,
// until interrupted.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
#include "app/dxf_version_option.h"
#include "app/insertion_point.h"
#include "app/output_path.h"
#include "app/stop_signal.h"
#include "app/workbook_session.h"
#include "app/workbook_watch.h"
#include "platform/win/crt.h"
#include "platform/win/output_file.h"

namespace qg_app {
namespace {

struct ConvertOptions {
  std::vector<std::string> workbooks;
  std::string workbook;  // the one being converted
  bool watch = false;
  std::string output;
  std::string sheet;
  std::string range;
  std::string at;
  std::string preview;
  std::string records;
  bool verbose = false;
  int dxfVersion = 0;  // 0: the DxfVersion option
};

int Fail(const std::string& message, int code = kExitFailure) {
  std::fprintf(stderr, "quillgrid convert: %s\n", message.c_str());
  return code;
}

// The checks made before any work, then the conversion of o.workbook. *started tells whether
// the work was started: false when a check refused it.
int ConvertOne(const ConvertOptions& o, bool* started = nullptr) {
  ConvertRequest request;
  std::string error;
  if (started) *started = false;
  if (!ParseInsertionPoint(o.at, &request.insertionPoint, &error)) return Fail(error, kExitUsage);
  request.dxfPath = o.output.empty() ? WithExtension(std::filesystem::path(o.workbook).filename().string(), ".dxf")
                                     : o.output;
  request.previewPath = o.preview;
  request.recordsPath = o.records;
  request.selectedRange = !o.range.empty();
  request.dxfVersion = o.dxfVersion;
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
  if (started) *started = true;

  std::vector<std::string> warnings;
  auto workbook = LoadPreparedWorkbook(o.workbook, {o.sheet, o.range}, &error, &warnings);
  if (!workbook) return Fail(error);
  for (const std::string& w : warnings) std::fprintf(stderr, "quillgrid convert: warning: %s\n", w.c_str());

  const ConvertOutcome outcome = RunConvert(std::move(workbook), request);
  if (outcome.exitCode != 0) return Fail(outcome.error, outcome.exitCode);
  ReportDrawing("convert", *outcome.drawing);
  return kExitOk;
}

// Standard output carries the drawing alone: what else the run prints goes to standard error,
// and a reader that goes away makes the write fail (EPIPE) rather than end the run unseen.
bool DrawingToStandardOutput(std::string* error) {
  const int drawing = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (drawing < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    *error = std::string("standard output: ") + std::strerror(errno);
    return false;
  }
  qg_win::SetStandardOutputDescriptor(drawing);
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

// The workbooks of a folder (.xlsx and .xlsm, not the lock files programs leave beside them), by
// name.
std::vector<std::string> WorkbooksIn(const std::filesystem::path& folder, std::string* error) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if ((ext == ".xlsx" || ext == ".xlsm") && name[0] != '~' && name[0] != '.' && e.is_regular_file(ec))
      found.push_back(e.path().string());
  }
  if (ec) *error = folder.string() + ": cannot read the folder: " + ec.message();
  else if (found.empty()) *error = folder.string() + ": holds no workbook (.xlsx, .xlsm)";
  std::sort(found.begin(), found.end());
  return found;
}

// Several workbooks (or a folder of them) into one folder.
int ConvertBatch(ConvertOptions o, std::vector<std::string> workbooks) {
  namespace fs = std::filesystem;
  if (o.watch) return Fail("--watch follows one workbook, not several", kExitUsage);
  if (!o.preview.empty() || !o.records.empty())
    return Fail("--preview and --records name one file: give them for one workbook at a time", kExitUsage);
  std::string folder = o.output.empty() ? std::string(".") : o.output;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    if (fs::exists(folder, ec) || folder.back() != '/')
      return Fail("-o " + folder + ": with several workbooks -o names a folder (end it with / to create it)",
                  kExitUsage);
    if (!fs::create_directories(folder, ec) && ec) return Fail(folder + ": cannot create the folder: " + ec.message());
  }
  // Two workbooks of one name in different folders would write one drawing.
  std::vector<NamedOutput> outputs;
  for (const std::string& w : workbooks)
    outputs.push_back({w, (fs::path(folder) / WithExtension(fs::path(w).filename().string(), ".dxf")).string()});
  std::string error;
  if (!CheckDistinctOutputs(outputs, &error)) return Fail(error, kExitUsage);

  int converted = 0, failed = 0;
  for (std::size_t i = 0; i < workbooks.size(); ++i) {
    o.workbook = workbooks[i];
    o.output = outputs[i].path;
    (ConvertOne(o) == kExitOk ? converted : failed)++;
  }
  std::printf("quillgrid convert: %d converted, %d failed\n", converted, failed);
  return failed ? kExitFailure : kExitOk;
}

// Converts, then again at every save of the workbook, until a stop signal ends the process.
int ConvertAndWatch(const ConvertOptions& o) {
  if (o.output == "-") return Fail("--watch writes a file: -o - is standard output", kExitUsage);
  WorkbookWatch watch;
  std::string error;
  if (!watch.Start(o.workbook, &error)) return Fail(error);
  bool started = false;
  const int first = ConvertOne(o, &started);
  if (!started) return first;  // the outputs cannot be written: nothing to watch for
  for (;;) {
    std::fprintf(stderr, "quillgrid convert: watching %s for saves (Ctrl-C ends)\n", o.workbook.c_str());
    if (!watch.WaitForSave(&error)) return Fail(error);
    ConvertOne(o);  // a broken save is told, and the last good drawing stays
  }
}

int RunConvertCommand(ConvertOptions o) {
  std::string error;
  // The picture export's diagnostic lines ("Export the pricture ...") go to standard output,
  // where a person sees them only when asking for them; never into a drawing written there.
  qg_win::SetStandardOutputText(!o.verbose       ? qg_win::StandardOutputText::Dropped
                                : o.output == "-" ? qg_win::StandardOutputText::ToStandardError
                                                  : qg_win::StandardOutputText::Shown);
  std::vector<std::string> workbooks = o.workbooks;
  const bool folderGiven = workbooks.size() == 1 && std::filesystem::is_directory(workbooks[0]);
  if (folderGiven) {
    workbooks = WorkbooksIn(workbooks[0], &error);
    if (!error.empty()) return Fail(error);
  }
  if (workbooks.size() == 1 && !folderGiven) {
    o.workbook = workbooks[0];
    if (o.output == "-" && !DrawingToStandardOutput(&error)) return Fail(error);
    InstallStopSignals(StopMode::Now, "convert");
    return o.watch ? ConvertAndWatch(o) : ConvertOne(o);
  }
  InstallStopSignals(StopMode::Now, "convert");
  return ConvertBatch(std::move(o), std::move(workbooks));
}

CommandAction SetupConvert(CLI::App& command) {
  auto o = std::make_shared<ConvertOptions>();
  command.add_option("WORKBOOK", o->workbooks, "The workbook (.xlsx, .xlsm); several, or a folder of them, to convert each")
      ->required();
  command.add_option("-o,--output", o->output,
                     "The drawing to write, - for standard output (default: the workbook's name with .dxf, here); "
                     "with several workbooks the folder to write them in");
  command.add_option("--sheet", o->sheet, "The worksheet to import (default: the workbook's active sheet)");
  command.add_option("--range", o->range, "Import this range only, as Range Import does (e.g. A1:D20)");
  command.add_option("--at", o->at, "Insertion point X,Y of the table (default 0,0)");
  command.add_option("--preview", o->preview, "Also write a PNG preview");
  command.add_option("--records", o->records, "Save the messages of the import to this capture file");
  AddDxfVersionOption(command, o->dxfVersion);
  command.add_flag("--watch", o->watch, "Convert again each time the workbook is saved, until interrupted");
  command.add_flag("-v,--verbose", o->verbose,
                   "Show the add-in's diagnostic lines (the picture export's) on standard output, or on standard "
                   "error when the drawing goes to standard output");
  return [o]() { return RunConvertCommand(*o); };
}

CommandRegistration g_convert("convert", "Convert a worksheet into a DXF drawing", SetupConvert);

}  // namespace
}  // namespace qg_app
