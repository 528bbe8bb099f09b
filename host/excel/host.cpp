#include "host/excel/host.h"

#include <stdexcept>
#include <utility>

#include "addin/excel/office.h"
#include "host/excel/internal/objects.h"
#include "platform/win/crt.h"

namespace qg::host {

namespace {

Member MemberOrThrow(std::u16string_view name) {
  auto m = FindMember(name);
  if (!m) {
    std::string n;
    for (char16_t c : name) n.push_back(c < 0x80 ? char(c) : '?');
    throw std::invalid_argument("unknown host member: " + n);
  }
  return *m;
}

}  // namespace

ExcelHost::ExcelHost() : core_(nullptr), ribbon_(std::make_unique<Ribbon>()) {
  CoreRef core(new HostCore);  // deletes the core again if anything below throws
  core->cellText = MakeDefaultCellText();
  core->evaluator = MakeDefaultEvaluator();
  core->pictureRenderer = MakeDefaultPictureRenderer();
  core->clipboard = MakeDefaultClipboard();
  app_ = NewApplication(core);
  core_ = core.get();
  ++core_->holders;  // the host's own holding, beyond this scope's
}

ExcelHost::ExcelHost(std::unique_ptr<model::Workbook> workbook) : ExcelHost() {
  if (workbook) AddWorkbook(std::move(workbook));
}

// Closing Excel lets go of its add-ins: an add-in that holds the Application (as a connected
// add-in does) would otherwise keep the host alive through it forever.
ExcelHost::~ExcelHost() {
  DisconnectAddIns();
  core_->comAddIns.clear();
  app_.Release();
  CoreRef::Drop(core_);  // objects the add-in still holds keep the core
}

CComPtr<excel::_Application> ExcelHost::Application() const { return app_; }

HRESULT ExcelHost::ConnectAddIn(std::u16string progId, CComPtr<IDispatch> addin) {
  CComPtr<office::_IDTExtensibility2> connection(addin.p());
  if (!connection) return E_NOINTERFACE;
  AddComAddIn(std::move(progId), addin);
  connected_.push_back(addin);
  const HRESULT hr = connection->OnConnection(app_.p(), office::ext_cm_AfterStartup, nullptr, nullptr);
  // Excel reads the ribbon once the add-in is connected, and only from 2007 on.
  if (SUCCEEDED(hr) && _wcstod(core_->version.c_str()) >= 12) ribbon_->Load(addin);
  return hr;
}

void ExcelHost::DisconnectAddIns() {
  ribbon_->Clear();
  while (!connected_.empty()) {
    CComPtr<office::_IDTExtensibility2> connection(connected_.back().p());
    connected_.pop_back();
    if (connection) connection->OnDisconnection(office::ext_dm_HostShutdown, nullptr);
  }
}
void ExcelHost::SetVersion(std::u16string version) { core_->version = std::move(version); }

size_t ExcelHost::AddWorkbook(std::unique_ptr<model::Workbook> workbook) {
  if (!workbook) throw std::invalid_argument("AddWorkbook needs a workbook");
  core_->workbooks.push_back(std::move(workbook));
  core_->saveCounts.push_back(0);
  core_->saved.push_back(true);
  core_->activeWorkbook = int32_t(core_->workbooks.size() - 1);
  return core_->workbooks.size() - 1;
}
size_t ExcelHost::WorkbookCount() const { return core_->workbooks.size(); }
const model::Workbook& ExcelHost::Workbook(size_t i) const { return *core_->workbooks.at(i); }
const model::Workbook& ExcelHost::ActiveWorkbook() const {
  const model::Workbook* wb = core_->ActiveWorkbook();
  if (!wb) throw std::out_of_range("no workbook is open");
  return *wb;
}
model::Workbook& ExcelHost::Workbook(size_t i) {
  model::Workbook& wb = *core_->workbooks.at(i);
  if (core_->modelFixed) SetModelFixed(false);
  return wb;
}
model::Workbook& ExcelHost::ActiveWorkbook() {
  model::Workbook* wb = core_->ActiveWorkbook();
  if (!wb) throw std::out_of_range("no workbook is open");
  if (core_->modelFixed) SetModelFixed(false);
  return *wb;
}
void ExcelHost::ActivateWorkbook(size_t i) {
  if (i >= core_->workbooks.size()) throw std::out_of_range("no such workbook");
  core_->activeWorkbook = int32_t(i);
}
uint32_t ExcelHost::SaveCount(size_t i) const { return core_->saveCounts.at(i); }
void ExcelHost::SetSaved(size_t i, bool saved) { core_->saved.at(i) = saved; }
bool ExcelHost::Saved(size_t i) const { return core_->saved.at(i); }

void ExcelHost::SelectCells() { core_->selectionKind = HostCore::SelectionKind::Cells; }
void ExcelHost::SelectShape(std::u16string_view name) {
  const model::Worksheet* ws = std::as_const(*this).ActiveWorkbook().ActiveSheet();
  if (!ws) throw std::invalid_argument("no active sheet");
  for (uint32_t i = 0; i < ws->shapes.size(); ++i)
    if (ws->shapes[i].name == name) {
      core_->selectionKind = HostCore::SelectionKind::Shape;
      core_->selectedShape = {i};
      return;
    }
  throw std::invalid_argument("no such shape on the active sheet");
}
void ExcelHost::SelectNothing() { core_->selectionKind = HostCore::SelectionKind::Nothing; }

bool ExcelHost::ScreenUpdating() const { return core_->screenUpdating; }
const std::vector<bool>& ExcelHost::ScreenUpdatingLog() const { return core_->screenUpdatingLog; }
const std::vector<double>& ExcelHost::ZoomLog() const { return core_->zoomLog; }
const std::vector<model::CellRef>& ExcelHost::Activations() const { return core_->activations; }

void ExcelHost::AddComAddIn(std::u16string progId, CComPtr<IDispatch> object) {
  core_->comAddIns.push_back({std::move(progId), std::move(object)});
}

void ExcelHost::FailOn(std::u16string_view member, uint64_t nth, HRESULT hr, uint64_t times) {
  core_->ledger.FailOn(MemberOrThrow(member), nth, hr, times);
}
void ExcelHost::FailOn(Member member, uint64_t nth, HRESULT hr, uint64_t times) {
  core_->ledger.FailOn(member, nth, hr, times);
}
void ExcelHost::FailOnCall(uint64_t nth, HRESULT hr, uint64_t times) { core_->ledger.FailOnCall(nth, hr, times); }
void ExcelHost::ClearFaults() { core_->ledger.ClearFaults(); }
uint64_t ExcelHost::InjectedFaults() const { return core_->ledger.InjectedCount(); }
std::optional<Member> ExcelHost::LastInjectedFault() const { return core_->ledger.LastInjected(); }
void ExcelHost::RecordCalls(std::vector<Member>* calls) { core_->ledger.RecordCalls(calls); }
uint64_t ExcelHost::CallCount(std::u16string_view member) const {
  return core_->ledger.CallCount(MemberOrThrow(member));
}
uint64_t ExcelHost::CallCount(Member member) const { return core_->ledger.CallCount(member); }
uint64_t ExcelHost::TotalCalls() const { return core_->ledger.TotalCalls(); }
void ExcelHost::ResetCounts() { core_->ledger.ResetCounts(); }

void ExcelHost::SetCellText(std::shared_ptr<CellTextProvider> p) {
  core_->ForgetAhead();  // its threads ask the provider for texts
  core_->cellText = p ? std::move(p) : MakeDefaultCellText();
  if (core_->modelFixed) core_->StartAhead();
}
void ExcelHost::SetWorkAheadThreads(unsigned threads) { core_->aheadThreads = threads; }
void ExcelHost::SetModelFixed(bool fixed) {
  core_->ForgetAhead();
  core_->modelFixed = fixed;
  core_->fixedSpell = fixed ? ++core_->fixedSpells : 0;
  if (fixed) core_->StartAhead();
}
void ExcelHost::SetEvaluator(std::shared_ptr<FormulaEvaluator> e) {
  core_->evaluator = e ? std::move(e) : MakeDefaultEvaluator();
}
std::vector<std::u16string> ExcelHost::MissingFunctions() const { return core_->evaluator->MissingFunctions(); }
std::vector<PictureProblem> ExcelHost::PictureProblems() const { return core_->pictureProblems; }
void ExcelHost::SetPictureRenderer(std::shared_ptr<IShapePictureRenderer> r) { core_->pictureRenderer = std::move(r); }
void ExcelHost::SetClipboard(std::shared_ptr<ClipboardSink> c) { core_->clipboard = std::move(c); }

}  // namespace qg::host
