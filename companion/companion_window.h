// The companion's window: the top-level window captioned kCompanionWindowCaption that the add-in
// finds by its caption and sends its import to.
//
// Every WM_TABLE_SIZE, WM_COPYDATA (the bytes of its COPYDATASTRUCT) and WM_COMPANION_SIGNAL goes
// to a CompanionSession; with a capture path each message the window serves from WM_USER up
// (and WM_COPYDATA) is also appended to a capture (capture.h).
//
// One import at a time (import_gate.h): the session belongs to the process that sent the first
// WM_TABLE_SIZE of an import until its IMPORT_DONE; another process's messages meanwhile are
// answered kCompanionBusy and kept nowhere. An import abandoned on the way (its process gone,
// disconnected, started over, or silent for ImportTimeout seconds) is dropped whole, with a note,
// and never reaches the next drawing. A window created for an add-in of its own process
// (CompanionWindowOptions::inProcess) serves that process only. At IMPORT_DONE the window reads
// the drawing options from the registry (registry_options.h) and writes the drawing: the DXF and,
// when asked, a PNG preview, each through a temporary file. The first drawing goes to the given
// path, later ones of the same window to "<stem>-2<ext>", "<stem>-3<ext>", ...
//
// While the window exists it publishes the companion list block (the layers its options name and
// the 256 palette colours) under kCompanionListBlockName, and Create writes the output folder as
// CurDrawingFolder to the global section, so that relative picture folders land beside the
// drawing: to the shared registry, or, for an add-in of its own process, to this process's memory
// only, so that concurrent conversions never link each other's pictures.
//
// Threads: the window's procedure and the output step run on the thread that called Create,
// inside that thread's message loop or inside its own synchronous sends; each message is written
// to the capture and handed to the session before the send returns.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "companion/capture.h"
#include "companion/companion.h"
#include "companion/import_gate.h"
#include "companion/session.h"
#include "companion/shared_list_block.h"
#include "platform/win/window.h"

namespace qg::companion {

struct CompanionWindowOptions {
  std::string dxfPath;      // required: where the first drawing goes
  std::string previewPath;  // empty: no preview
  std::string recordsPath;  // empty: no capture
  Vec2 insertionPoint;      // where the tables go (drawing units)
  // The add-in runs in this process (a conversion): only this process's messages are served and
  // CurDrawingFolder is kept in this process's memory, not in the shared registry.
  bool inProcess = false;
  int dxfVersion = 0;       // the DXF version of the drawings; 0: the DxfVersion option
};

// What one IMPORT_DONE produced.
struct DrawingWritten {
  int number = 0;           // 1 for the first drawing of this window
  std::string dxfPath;      // the file written (or that would have been)
  std::string previewPath;  // empty when no preview was asked for
  OutputResult result;      // result.ok false: nothing was written, result.error says why
};

class CompanionWindow {
 public:
  CompanionWindow();
  ~CompanionWindow();  // Destroy()
  CompanionWindow(const CompanionWindow&) = delete;
  CompanionWindow& operator=(const CompanionWindow&) = delete;

  // Opens the capture, creates the window, writes CurDrawingFolder and publishes the list block.
  // False with *error set when the capture or the window cannot be created (nothing is left
  // then). A registry or shared-memory refusal is not fatal: it is kept in Warnings().
  bool Create(const CompanionWindowOptions& options, std::string* error);
  // Closes the capture (renaming it into place), withdraws the list block and destroys the
  // window. False with *error set when the capture could not be completed. Safe to repeat.
  bool Destroy(std::string* error = nullptr);

  HWND Handle() const { return m_hwnd; }
  // The session, with every message received so far.
  const CompanionSession& Session() const { return m_session; }
  // Drawings written or refused so far, and the last of them (null before the first). Only the
  // last is kept: a companion serves imports for as long as it runs.
  int DrawingCount() const { return m_lastDrawing.number; }
  const DrawingWritten* LastDrawing() const { return m_lastDrawing.number ? &m_lastDrawing : nullptr; }
  // Called after every IMPORT_DONE, once the drawing is written (or refused).
  void SetDrawingHandler(std::function<void(const DrawingWritten&)> handler) { m_onDrawing = std::move(handler); }
  // Called when WM_CLOSE arrives, from any process; the owner then ends cleanly (it destroys the
  // window itself). Without a handler WM_CLOSE is refused and the window keeps serving.
  void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
  // Messages served so far (all kinds the capture takes); refused ones are not counted.
  std::size_t MessagesReceived() const { return m_messages; }
  // Abandons the import being served when its process has gone or it has been silent past the
  // timeout; a loop that waits for messages calls this between its waits.
  void CheckImport();
  // Imports dropped unfinished so far.
  std::size_t ImportsAbandoned() const { return m_abandoned; }
  // Called with each note (an import dropped, a bad ImportTimeout); without one they go to stderr.
  void SetNoteHandler(std::function<void(const std::string&)> handler) { m_onNote = std::move(handler); }
  // Problems that did not stop the window (registry, list block, capture writes).
  const std::vector<std::string>& Warnings() const { return m_warnings; }

  // The path of drawing `number` for a first path: "out.dxf", "out-2.dxf", ...
  static std::string NumberedPath(const std::string& first, int number);

 private:
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // The capture and the session's share of one message.
  void Handle(const LinkMessageView& message);
  void OnImportDone();
  void Abandon(Abandoned why, std::uint32_t sender);
  void Note(const std::string& text);

  CompanionWindowOptions m_options;
  HWND m_hwnd = nullptr;
  CompanionSession m_session;
  CaptureWriter m_capture;
  SharedListBlock m_listBlock;
  DrawingWritten m_lastDrawing;  // number 0 before the first
  std::vector<std::string> m_warnings;
  std::function<void(const DrawingWritten&)> m_onDrawing;
  std::function<void()> m_onClose;
  std::function<void(const std::string&)> m_onNote;
  ImportGate m_gate;
  std::size_t m_messages = 0;
  std::size_t m_abandoned = 0;
  bool m_captureFailed = false;
};

}  // namespace qg::companion
