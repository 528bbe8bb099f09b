// quillgrid companion [-o OUT.dxf] [--preview OUT.png] [--records FILE] [--at X,Y] [--once]
// [--dxf-version YEAR]: the
// companion in a process of its own. It owns the companion window and serves its messages until
// SIGINT, SIGTERM or SIGHUP (or, with --once, until the first drawing is written); every
// IMPORT_DONE writes a drawing, the first to OUT.dxf, later ones to OUT-2.dxf, OUT-3.dxf, ... It
// serves one import at a time; between waits it drops an import whose sender has gone or fallen
// silent. A stop signal abandons the drawing being written (the one before stays), keeps the
// capture of what arrived and ends with 128 + the signal.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/drawing_report.h"
#include "app/dxf_version_option.h"
#include "app/insertion_point.h"
#include "app/output_path.h"
#include "app/registry_check.h"
#include "app/stop_signal.h"
#include "companion/companion_window.h"
#include "platform/win/message_port.h"
#include "platform/win/window.h"

namespace qg_app {
namespace {

struct CompanionOptions {
  std::string output = "drawing.dxf";
  std::string preview;
  std::string records;
  std::string at;
  bool once = false;
  int dxfVersion = 0;  // 0: the DxfVersion option
};

// How long one wait of the loop lasts before it looks at the stop flag again.
constexpr int kStopCheckMs = 100;

int RunCompanion(const CompanionOptions& o) {
  const char* kName = "companion";
  std::string error;
  qg::companion::Vec2 at;
  if (!ParseInsertionPoint(o.at, &at, &error)) {
    std::fprintf(stderr, "quillgrid companion: %s\n", error.c_str());
    return kExitUsage;
  }
  const std::vector<NamedOutput> outputs{{"-o", o.output}, {"--preview", o.preview}, {"--records", o.records}};
  for (const NamedOutput& out : outputs) {
    if (!out.path.empty() && !CheckOutputPath(out.path, &error)) {
      std::fprintf(stderr, "quillgrid companion: %s\n", error.c_str());
      return kExitFailure;
    }
  }
  if (!CheckDistinctOutputs(outputs, &error)) {
    std::fprintf(stderr, "quillgrid companion: %s\n", error.c_str());
    return kExitFailure;
  }
  // A companion that other processes cannot reach would wait for nothing.
  if (const std::string why = qg::msg::MessagePortProblem(); !why.empty()) {
    std::fprintf(stderr, "quillgrid companion: cannot wait for imports: %s\n", why.c_str());
    return kExitFailure;
  }
  // The drawing options and the values for the add-in live in the registry.
  if (!CheckRegistry(&error)) {
    std::fprintf(stderr, "quillgrid companion: %s\n", error.c_str());
    return kExitFailure;
  }
  InstallStopSignals(StopMode::AtNextWait, kName);

  qg::companion::CompanionWindow window;
  bool failed = false;
  window.SetDrawingHandler([&](const qg::companion::DrawingWritten& d) {
    if (!ReportDrawing(kName, d)) failed = true;
    if (o.once) PostQuitMessage(0);
  });
  window.SetCloseHandler([] {
    std::fprintf(stderr, "quillgrid companion: closed by a WM_CLOSE message; stopping\n");
    PostQuitMessage(0);
  });
  window.SetNoteHandler([](const std::string& note) { std::fprintf(stderr, "quillgrid companion: %s\n", note.c_str()); });
  if (!window.Create({o.output, o.preview, o.records, at, /*inProcess=*/false, o.dxfVersion}, &error)) {
    std::fprintf(stderr, "quillgrid companion: %s\n", error.c_str());
    return kExitFailure;
  }
  for (const std::string& w : window.Warnings()) std::fprintf(stderr, "quillgrid companion: warning: %s\n", w.c_str());
  std::fprintf(stderr, "quillgrid companion: waiting for imports (Ctrl-C ends)\n");

  while (!StopRequested() && PumpMessages(kStopCheckMs)) window.CheckImport();
  if (!window.Destroy(&error)) {
    std::fprintf(stderr, "quillgrid companion: %s\n", error.c_str());
    failed = true;
  }
  if (StopRequested()) return StoppedBy(kName);
  if (o.once && window.DrawingCount() == 0) return kExitFailure;  // ended before any drawing
  return failed ? kExitFailure : kExitOk;
}

CommandAction SetupCompanion(CLI::App& command) {
  auto o = std::make_shared<CompanionOptions>();
  command.add_option("-o,--output", o->output, "The drawing to write (later imports: OUT-2.dxf, ...)");
  command.add_option("--preview", o->preview, "Also write a PNG preview of each drawing");
  command.add_option("--records", o->records, "Save every message received to this capture file");
  command.add_option("--at", o->at, "Insertion point X,Y of the tables (default 0,0)");
  command.add_flag("--once", o->once, "End after the first drawing");
  AddDxfVersionOption(command, o->dxfVersion);
  return [o]() { return RunCompanion(*o); };
}

CommandRegistration g_companion("companion", "Run the drawing companion and write a DXF for each import",
                                SetupCompanion);

}  // namespace
}  // namespace qg_app
