#include "companion/companion_window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "companion/list_block.h"
#include "companion/registry_options.h"
#include "link/messages.h"
#include "platform/win/message_port.h"
#include "base/utf.h"

namespace qg::companion {
namespace {

constexpr const WCHAR* kWindowClass = u"QuillgridCompanionWindow";

bool RegisterWindowClass(WNDPROC proc) {
  static const bool registered = [proc] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kWindowClass;
    return RegisterClassW(&wc) != 0;
  }();
  return registered;
}

// The messages a capture takes: the link's own (WM_USER and up) and WM_COPYDATA; not the
// window's lifecycle.
bool Captured(UINT msg) { return msg == WM_COPYDATA || msg >= WM_USER; }

}  // namespace

CompanionWindow::CompanionWindow() : m_gate([](std::uint32_t pid) { return qg::msg::PeerConnected(pid); }) {
  m_session.SetDoneHandler([this](const CompanionSession&) { OnImportDone(); });
}

CompanionWindow::~CompanionWindow() { Destroy(); }

std::string CompanionWindow::NumberedPath(const std::string& first, int number) {
  if (number <= 1) return first;
  namespace fs = std::filesystem;
  const fs::path p(first);
  fs::path name = p.stem();
  name += "-";
  name += std::to_string(number);
  name += p.extension();
  return (p.parent_path() / name).string();
}

bool CompanionWindow::Create(const CompanionWindowOptions& options, std::string* error) {
  if (m_hwnd) {
    if (error) *error = "the companion window exists already";
    return false;
  }
  if (options.dxfPath.empty()) {
    if (error) *error = "no output file given";
    return false;
  }
  m_options = options;
  if (!options.recordsPath.empty() && !m_capture.Open(options.recordsPath, error)) return false;

  if (!RegisterWindowClass(&CompanionWindow::WindowProc)) {
    if (error) *error = "cannot register the companion window class";
    m_capture.Abandon();
    return false;
  }
  HWND hwnd = CreateWindowExW(0, kWindowClass, kCompanionWindowCaption, WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                              nullptr, nullptr, this);
  if (!hwnd) {
    if (error) *error = "cannot create the companion window (error " + std::to_string(GetLastError()) + ")";
    m_capture.Abandon();
    return false;
  }
  m_hwnd = hwnd;

  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::absolute(fs::path(options.dxfPath), ec).lexically_normal().parent_path();
  std::string why;
  if (!WriteCurDrawingFolder(folder.string(), options.inProcess ? ValueScope::kThisProcess : ValueScope::kShared, &why))
    m_warnings.push_back(why);

  const DrawingOptions current = LoadRegistryDrawingOptions();
  if (!m_listBlock.Publish(kCompanionListBlockName, CompanionListBlockText(LayersForListBlock(current)), &why))
    m_warnings.push_back(why);
  return true;
}

bool CompanionWindow::Destroy(std::string* error) {
  bool ok = true;
  if (m_capture.IsOpen()) {
    std::string why;
    if (!m_capture.Close(&why)) {
      ok = false;
      if (error) *error = why;
    }
  }
  m_listBlock.Withdraw();
  if (m_hwnd && m_options.inProcess) ForgetProcessCurDrawingFolder();
  if (m_hwnd) {
    HWND hwnd = m_hwnd;
    m_hwnd = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
  return ok;
}

LRESULT CompanionWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
  }
  auto* self = reinterpret_cast<CompanionWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_CLOSE) {
    // Not DefWindowProcW's DestroyWindow: the window gone from under its owner would leave a
    // process waiting for imports that nobody can send. The owner ends, or the window stays.
    if (self && self->m_onClose) self->m_onClose();
    return 0;
  }
  if (self && Captured(msg)) return self->OnMessage(msg, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CompanionWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const std::uint32_t sender = qg::msg::MessageSenderProcess();
  if (m_options.inProcess && sender != GetCurrentProcessId()) return kCompanionBusy;
  const bool lastTableIncomplete = !m_session.ImportDone() && !m_session.Tables().empty() &&
                                   !m_session.Tables().back().IsComplete();
  const GateDecision d = m_gate.Admit(msg, std::int64_t(lParam), sender, lastTableIncomplete, ImportGate::Clock::now());
  if (d.abandoned != Abandoned::kNo) Abandon(d.abandoned, d.abandonedSender);
  if (!d.serve) return kCompanionBusy;
  if (d.opened) {
    std::string note;
    m_gate.SetTimeout(LoadImportTimeout(&note));
    if (!note.empty()) Note(note);
  }

  LinkMessageView m(msg, std::int64_t(wParam), std::int64_t(lParam));
  if (msg == WM_COPYDATA) {
    // A pointer means nothing in a capture or to the session: keep dwData and the bytes.
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    m.lParam = cds ? std::int64_t(cds->dwData) : 0;
    if (cds && cds->lpData && cds->cbData) {
      m.bytes = static_cast<const std::uint8_t*>(cds->lpData);
      m.size = cds->cbData;
    }
  }
  ++m_messages;
  Handle(m);
  return msg == WM_COPYDATA ? TRUE : 0;
}

void CompanionWindow::Handle(const LinkMessageView& m) {
  if (m_capture.IsOpen() && !m_captureFailed) {
    LinkMessageView toWrite = m;
    // No record is this large; the capture keeps the first part so that it stays readable.
    if (toWrite.size > kMaxCaptureBytes) toWrite.size = kMaxCaptureBytes;
    if (!m_capture.Write(toWrite)) {
      m_captureFailed = true;
      m_warnings.push_back("cannot write the capture " + m_options.recordsPath);
    }
  }
  m_session.HandleMessage(m);
}

void CompanionWindow::CheckImport() {
  const std::uint32_t owner = m_gate.Owner();
  const Abandoned why = m_gate.Check(ImportGate::Clock::now());
  if (why != Abandoned::kNo) Abandon(why, owner);
}

void CompanionWindow::Abandon(Abandoned why, std::uint32_t sender) {
  std::size_t cells = 0, announced = 0;
  for (const ImportedTable& t : m_session.Tables()) {
    cells += t.cells.size();
    announced += t.Announced();
  }
  const std::size_t tables = m_session.Tables().size();
  Note("dropped the unfinished import from process " + std::to_string(sender) + " (" + std::to_string(tables) +
       (tables == 1 ? " table, " : " tables, ") + std::to_string(cells) + " of " + std::to_string(announced) +
       " cells): " + DescribeAbandoned(why, m_gate.Timeout()));
  m_session.Reset();
  ++m_abandoned;
}

void CompanionWindow::Note(const std::string& text) {
  if (m_onNote) m_onNote(text);
  else std::fprintf(stderr, "quillgrid: %s\n", text.c_str());
}

void CompanionWindow::OnImportDone() {
  DrawingWritten d;
  d.number = m_lastDrawing.number + 1;
  d.dxfPath = NumberedPath(m_options.dxfPath, d.number);
  if (!m_options.previewPath.empty()) d.previewPath = NumberedPath(m_options.previewPath, d.number);
  DrawingOptions options = LoadRegistryDrawingOptions();
  if (IsDxfVersion(m_options.dxfVersion)) options.DxfVersion = m_options.dxfVersion;
  OutputRequest request;
  request.dxfPath = d.dxfPath;
  request.previewPath = d.previewPath;
  request.insertionPoint = m_options.insertionPoint;
  d.result = WriteImportOutputs(m_session, options, request);
  m_lastDrawing = std::move(d);
  if (m_onDrawing) m_onDrawing(m_lastDrawing);
}

}  // namespace qg::companion
