// ExcelHost: the Excel stand-in as a test, a benchmark or a program holds it. It owns the
// workbook models, hands out the Application object that the add-in receives, and lets its
// owner steer and watch what Excel does:
//
//   auto wb = WorkbookBuilder(u"Book.xlsx").Build();      // or the xlsx reader
//   ExcelHost host(std::move(wb));
//   CComPtr<excel::_Application> app = host.Application();
//   host.FailOn(u"Range.Width", 5, VBA_E_IGNORE);          // the 5th Width call from now fails
//   host.FailOnCall(40, E_FAIL);                            // the 40th call of any member fails
//   ... run the add-in ...
//   host.CallCount(u"Range.Item");                          // calls made
//   host.ScreenUpdatingLog();                               // {false, true}
//
// Member names are "<Object>.<Member>" as members.h lists them ("Range.Width", "Font.Bold",
// "Window.Zoom=" for the property put). Every object answers from the model at the time of the
// call; the model may be changed between calls (not during one).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addin/excel/excel.h"
#include "host/excel/errors.h"
#include "host/excel/hooks.h"
#include "host/excel/members.h"
#include "host/excel/ribbon.h"
#include "host/model/workbook.h"

namespace qg::host {

struct HostCore;

class ExcelHost {
 public:
  // A host with no workbook open, or with this one open and active.
  ExcelHost();
  explicit ExcelHost(std::unique_ptr<model::Workbook> workbook);
  ~ExcelHost();
  ExcelHost(const ExcelHost&) = delete;
  ExcelHost& operator=(const ExcelHost&) = delete;

  // The Application object (the same object on every call).
  CComPtr<excel::_Application> Application() const;
  // Application.Version, "16.0" by default ("11.0" plays Excel 2003, "12.0" Excel 2007).
  void SetVersion(std::u16string version);

  // --- workbooks ------------------------------------------------------------------------------
  // Opens another workbook and makes it the active one; returns its index.
  size_t AddWorkbook(std::unique_ptr<model::Workbook> workbook);
  size_t WorkbookCount() const;
  // The model of workbook i (the active one by default). Throws std::out_of_range. A model
  // handed out to be changed ends a fixed spell first (SetModelFixed(false)), so that nothing
  // works on it meanwhile; the const forms leave the spell as it is.
  model::Workbook& Workbook(size_t i);
  model::Workbook& ActiveWorkbook();
  const model::Workbook& Workbook(size_t i) const;
  const model::Workbook& ActiveWorkbook() const;
  void ActivateWorkbook(size_t i);
  // Workbook.Save calls of workbook i so far.
  uint32_t SaveCount(size_t i = 0) const;
  // Workbook.Saved of workbook i: true from opening on. The stand-in writes no workbook files:
  // Save of an unchanged workbook writes nothing and succeeds, as Excel's does; Save of one
  // marked changed fails (E_FAIL, "cannot be written here") and it stays changed.
  void SetSaved(size_t i, bool saved);
  bool Saved(size_t i = 0) const;

  // --- selection ------------------------------------------------------------------------------
  // Application.Selection gives the active sheet's selected cells (the default) ...
  void SelectCells();
  // ... or a shape of the active sheet, by name (top level) ...
  void SelectShape(std::u16string_view name);
  // ... or nothing.
  void SelectNothing();

  // --- what Excel was asked to do --------------------------------------------------------------
  bool ScreenUpdating() const;
  const std::vector<bool>& ScreenUpdatingLog() const;   // every value put, in order
  const std::vector<double>& ZoomLog() const;          // every Window.Zoom put, in order
  const std::vector<model::CellRef>& Activations() const;  // every Range.Activate, in order

  // --- COM add-ins --------------------------------------------------------------------------------
  // Adds an entry to Application.COMAddIns (object may be null: installed but not loaded). The
  // host holds the object until it is destroyed.
  void AddComAddIn(std::u16string progId, CComPtr<IDispatch> object);
  // Connects a COM add-in as Excel does when it loads one: lists it in COMAddIns under progId
  // (with itself as its Object, as an add-in that hands itself out does), calls its
  // OnConnection (this Application, ext_cm_AfterStartup, null instance and custom array) and,
  // from Excel 2007 on (Version 12 or more), loads its ribbon (see ribbon.h). Returns
  // OnConnection's HRESULT, E_NOINTERFACE when the object is no add-in (no _IDTExtensibility2).
  HRESULT ConnectAddIn(std::u16string progId, CComPtr<IDispatch> addin);
  // Disconnects the connected add-ins, last connected first (OnDisconnection with
  // ext_dm_HostShutdown), and takes their tabs off the ribbon. The destructor does it too.
  void DisconnectAddIns();
  // The ribbon of the connected add-ins: their tabs, and their buttons to press.
  Ribbon& AddInRibbon() { return *ribbon_; }
  const Ribbon& AddInRibbon() const { return *ribbon_; }

  // --- call counts and failures --------------------------------------------------------------
  // Makes the nth call of the member from now fail with hr (and `times` - 1 calls after it;
  // times 0: every call from the nth on). Throws std::invalid_argument for an unknown member.
  void FailOn(std::u16string_view member, uint64_t nth, HRESULT hr, uint64_t times = 1);
  void FailOn(Member member, uint64_t nth, HRESULT hr, uint64_t times = 1);
  // The same over the calls of all members together: the nth call from now, whatever its member.
  void FailOnCall(uint64_t nth, HRESULT hr, uint64_t times = 1);
  void ClearFaults();
  uint64_t InjectedFaults() const;
  // The member of the call that the last injected failure hit; nullopt before the first.
  std::optional<Member> LastInjectedFault() const;
  // Appends the member of every call from now on to *calls, until called with null.
  void RecordCalls(std::vector<Member>* calls);
  // Calls of the member so far (failed ones included).
  uint64_t CallCount(std::u16string_view member) const;
  uint64_t CallCount(Member member) const;
  uint64_t TotalCalls() const;
  void ResetCounts();

  // --- a model that holds still ---------------------------------------------------------------
  // Promises that from now on the workbooks change only through the host's own members (as for
  // a workbook loaded from a file and then read), until SetModelFixed(false) or a changeable
  // model is asked for (Workbook, ActiveWorkbook): objects may then keep what they work out,
  // and what the table reader asks of each cell of a sheet is worked out for all its cells
  // ahead of it, on background threads. Off by default, where the model may be changed between
  // any two calls.
  void SetModelFixed(bool fixed);
  // The background threads of that work (by default the usable cores, at most 8); 0 works each
  // chunk of rows out on the asking thread when it first asks about it. Takes effect at the
  // next SetModelFixed(true).
  void SetWorkAheadThreads(unsigned threads);

  // --- seams ----------------------------------------------------------------------------------
  void SetCellText(std::shared_ptr<CellTextProvider> provider);
  void SetEvaluator(std::shared_ptr<FormulaEvaluator> evaluator);
  // The worksheet functions that Evaluate was asked for and that the evaluator does not have
  // (those calls gave #NAME?, so the conditions that use them were not met), each once, in the
  // order first met: what a conversion reports.
  std::vector<std::u16string> MissingFunctions() const;
  // The pictures whose data Shape.Copy could not offer (each shape name once, in the order
  // first met), with the reason: what a conversion reports.
  std::vector<PictureProblem> PictureProblems() const;
  void SetPictureRenderer(std::shared_ptr<IShapePictureRenderer> renderer);
  void SetClipboard(std::shared_ptr<ClipboardSink> clipboard);

 private:
  HostCore* core_;  // one holding (see CoreRef)
  CComPtr<excel::_Application> app_;
  std::vector<CComPtr<IDispatch>> connected_;  // connected add-ins, in order
  std::unique_ptr<Ribbon> ribbon_;
};

}  // namespace qg::host
