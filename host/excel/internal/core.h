// The state every object of the Excel stand-in shares (the workbooks, the call ledger, what the
// host records, the hooks), and the base class of its COM objects.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "addin/excel/excel.h"
#include "host/excel/call_ledger.h"
#include "host/excel/errors.h"
#include "host/excel/hooks.h"
#include "host/excel/internal/address.h"
#include "host/excel/internal/cells_ahead.h"
#include "host/model/workbook.h"
#include "platform/com/com.h"

namespace qg::host {

// What conditions.cpp keeps of the ranges of a fixed model's rules.
struct ConditionRangeCache;

struct ComAddInEntry {
  std::u16string progId;
  CComPtr<IDispatch> object;
};

// A sheet as objects hold it. The workbook lives as long as the core.
struct SheetRef {
  model::Workbook* wb = nullptr;
  int32_t index = 0;
  model::Worksheet& ws() const { return wb->Sheet(size_t(index)); }
};

struct HostCore {
  HostCore() = default;
  HostCore(const HostCore&) = delete;
  HostCore& operator=(const HostCore&) = delete;
  ~HostCore() { ForgetAhead(); }

  CallLedger ledger;
  std::vector<std::unique_ptr<model::Workbook>> workbooks;
  std::vector<uint32_t> saveCounts;  // per workbook
  std::vector<bool> saved;           // per workbook: unchanged since it was last saved
  int32_t activeWorkbook = -1;

  std::u16string version = u"16.0";
  int32_t VersionMajor() const;

  bool screenUpdating = true;
  std::vector<bool> screenUpdatingLog;  // every value put, in order
  std::vector<double> zoomLog;          // every zoom put, in order
  std::vector<model::CellRef> activations;  // every Range.Activate, in order

  // What Application.Selection gives: the cells of the active sheet's saved selection, a shape
  // of the active sheet (by index path: top-level index, then group member indexes), or nothing.
  enum class SelectionKind { Cells, Shape, Nothing } selectionKind = SelectionKind::Cells;
  std::vector<uint32_t> selectedShape;

  std::vector<ComAddInEntry> comAddIns;

  std::shared_ptr<CellTextProvider> cellText;
  std::shared_ptr<FormulaEvaluator> evaluator;
  std::shared_ptr<IShapePictureRenderer> pictureRenderer;
  std::shared_ptr<ClipboardSink> clipboard;
  std::vector<PictureProblem> pictureProblems;  // each shape name once
  void NotePictureProblem(const std::u16string& name, const std::string& reason) {
    for (const PictureProblem& p : pictureProblems)
      if (p.name == name) return;
    pictureProblems.push_back({name, reason});
  }

  model::Workbook* ActiveWorkbook() {
    return activeWorkbook >= 0 && size_t(activeWorkbook) < workbooks.size() ? workbooks[size_t(activeWorkbook)].get()
                                                                           : nullptr;
  }
  int32_t IndexOf(const model::Workbook* wb) const;

  // Set by the host's owner when the workbooks change only through the host from now on
  // (ExcelHost::SetModelFixed): objects may then keep what they work out from the model.
  bool modelFixed = false;
  // While the model is fixed, which spell of it this is (counted from 1; 0 while it is not): what
  // an object keeps is good for the spell it was found in.
  uint32_t fixedSpell = 0;
  uint32_t fixedSpells = 0;
  // Background threads of the work ahead (ExcelHost::SetWorkAheadThreads); 0: the asking thread
  // works out each chunk of rows when it first asks about it.
  unsigned aheadThreads = CellsAhead::DefaultThreads();
  // With the model fixed: what is worked out ahead for the cells of a sheet (CellsAhead),
  // started with the fixing for the active sheet and at the first question for any other;
  // null when nothing is, and always while the model is not fixed.
  CellsAhead* AheadOf(const SheetRef& sheet) {
    if (!modelFixed) return nullptr;
    if (lastAhead_.wb == sheet.wb && lastAhead_.index == sheet.index) return lastAhead_.ahead;
    return FindAhead(sheet);
  }
  // What was worked out ahead for the one cell of `areas`; null for any other range or when
  // nothing was.
  const CellsAhead::CellAnswers* AheadAnswers(const SheetRef& sheet, const AreaList& areas) {
    if (areas.size() != 1 || !areas.front().single()) return nullptr;
    CellsAhead* ahead = AheadOf(sheet);
    return ahead ? ahead->Answers(areas.front().top, areas.front().left) : nullptr;
  }
  // Starts the work ahead on the active sheet of the active workbook.
  void StartAhead();
  // Stops the work ahead and forgets it (before anything changes the model or the texts).
  void ForgetAhead() {
    lastAhead_ = {};
    ahead_.clear();
  }

  // Over a fixed model: whether the number format of each style of one workbook gives a text
  // colour (-1 not yet known), for DisplayFormat.Font, good for the spell it was found in.
  struct StyleColors {
    const model::Workbook* wb = nullptr;
    uint32_t spell = 0;
    std::vector<int8_t> hasColors;
  } styleColors;

  // Over a fixed model: the values of the conditional rules' ranges that rank, average or count
  // them (conditions.cpp), good for the spell they were found in.
  std::shared_ptr<ConditionRangeCache> conditionRanges;

  // Holders of the core: the ExcelHost and every host object (CoreRef).
  size_t holders = 0;

 private:
  struct SheetAhead {
    const model::Workbook* wb = nullptr;
    int32_t index = -1;
    std::unique_ptr<CellsAhead> ahead;  // null: not worth it
  };
  struct LastAhead {
    const model::Workbook* wb = nullptr;
    int32_t index = -1;
    CellsAhead* ahead = nullptr;
  };
  CellsAhead* FindAhead(const SheetRef& sheet);
  std::vector<SheetAhead> ahead_;
  LastAhead lastAhead_;  // the entry found last
};

// The core as the host and its objects hold it: the last holder deletes it. Excel's objects
// live in one apartment (every call and every reference change comes from the thread that runs
// the add-in), so the count is a plain integer: objects are made by the dozen per cell, and a
// locked increment and decrement for each would cost more than the rest of their life.
class CoreRef {
 public:
  CoreRef() = default;
  explicit CoreRef(HostCore* core) noexcept : p_(core) {
    if (p_) ++p_->holders;
  }
  CoreRef(const CoreRef& o) noexcept : CoreRef(o.p_) {}
  CoreRef(CoreRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  CoreRef& operator=(CoreRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~CoreRef() { Drop(p_); }

  HostCore* get() const noexcept { return p_; }
  HostCore* operator->() const noexcept { return p_; }
  HostCore& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Gives up one holding of core (deleting it when it was the last).
  static void Drop(HostCore* core) noexcept {
    if (core && --core->holders == 0) Delete(core);
  }

 private:
  // Out of line, so that Drop stays small enough to be inlined into every object's destructor.
  static void Delete(HostCore* core) noexcept;

  HostCore* p_ = nullptr;
};

// Turns the exception in flight into an HRESULT (for the catch blocks of the objects).
HRESULT CurrentExceptionToHResult() noexcept;

// ---- VARIANT results -----------------------------------------------------------------------

inline void SetR8(VARIANT* v, double d) { v->vt = VT_R8; v->dblVal = d; }
inline void SetI4(VARIANT* v, int32_t i) { v->vt = VT_I4; v->lVal = i; }
inline void SetBool(VARIANT* v, bool b) { v->vt = VT_BOOL; v->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; }
inline void SetNull(VARIANT* v) { v->vt = VT_NULL; }
inline void SetError(VARIANT* v, SCODE s) { v->vt = VT_ERROR; v->scode = s; }
// Throws std::bad_alloc when out of memory.
void SetBstr(VARIANT* v, std::u16string_view s);
BSTR AllocBstr(std::u16string_view s);
// Takes the reference the pointer carries.
template <class I>
void SetDispatch(VARIANT* v, CComPtr<I> p) {
  v->vt = VT_DISPATCH;
  v->pdispVal = static_cast<IDispatch*>(p.Detach());
}

inline void InitOut(VARIANT* v) { *v = VARIANT{}; }  // VariantInit, inline: VT_EMPTY, all bits 0
inline void InitOut(BSTR* b) { *b = nullptr; }
template <class T>
inline void InitOut(T** p) { *p = nullptr; }
inline void InitOut(LONG* p) { *p = 0; }
inline void InitOut(FLOAT* p) { *p = 0; }
inline void InitOut(VARIANT_BOOL* p) { *p = VARIANT_FALSE; }

// Releases what a failed call may have put into an out parameter.
inline void ClearOut(VARIANT* v) { VariantClear(v); }
inline void ClearOut(BSTR* b) { SysFreeString(*b); *b = nullptr; }
template <class T>
inline void ClearOut(T** p) {
  if (*p) (*p)->Release();
  *p = nullptr;
}
inline void ClearOut(LONG* p) { *p = 0; }
inline void ClearOut(FLOAT* p) { *p = 0; }
inline void ClearOut(VARIANT_BOOL* p) { *p = VARIANT_FALSE; }

// ---- object base ---------------------------------------------------------------------------

// Base of every host object: reference counting and QueryInterface (ComObject; Excel's objects
// live in one apartment, so the counts are plain integers), IDispatch with
// the Excel class name as its type (no members unless the class gives a Dispatcher of its own),
// and the call wrapper that counts, injects failures and keeps exceptions inside.
template <class Derived, class Itf, class... More>
class XlObject : public ComObject<Derived, Itf, More..., ApartmentThreaded> {
  using Base = ComObject<Derived, Itf, More..., ApartmentThreaded>;

 public:
  explicit XlObject(CoreRef core) : core_(std::move(core)) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // The object's own interface first: what the add-in's wrappers ask for after every call
    // that returns an object in a VARIANT.
    if (ppv && riid == Itf::iid) {
      *ppv = static_cast<Itf*>(this);
      this->AddRef();
      return S_OK;
    }
    if (ppv && riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(static_cast<Itf*>(this));
      this->AddRef();
      return S_OK;
    }
    return Base::QueryInterface(riid, ppv);
  }
  HRESULT GetTypeInfoCount(UINT* pctinfo) override { return Derived::TypeDispatcher().GetTypeInfoCount(pctinfo); }
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override {
    return Derived::TypeDispatcher().GetTypeInfo(iTInfo, lcid, ppTInfo);
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT cNames, LCID lcid, DISPID* ids) override {
    return Derived::TypeDispatcher().GetIDsOfNames(riid, names, cNames, lcid, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    return Derived::TypeDispatcher().Invoke(static_cast<Derived*>(this), id, riid, lcid, flags, params, result,
                                            excep, argErr);
  }

  HostCore& core() const { return *core_; }
  const CoreRef& coreRef() const { return core_; }

 protected:
  // One member call: counts it, answers a planned failure, initialises the out value, runs f
  // (which returns an HRESULT and fills *out) and turns exceptions into HRESULTs.
  template <class O, class F>
  HRESULT Get(Member m, O* out, F&& f) noexcept {
    if (!out) return E_POINTER;
    InitOut(out);
    if (HRESULT hr = core_->ledger.Enter(m); FAILED(hr)) return hr;
    try {
      HRESULT hr = f(out);
      if (FAILED(hr)) ClearOut(out);
      return hr;
    } catch (...) {
      ClearOut(out);
      return CurrentExceptionToHResult();
    }
  }
  // A call without out value.
  template <class F>
  HRESULT Do(Member m, F&& f) noexcept {
    if (HRESULT hr = core_->ledger.Enter(m); FAILED(hr)) return hr;
    try {
      return f();
    } catch (...) {
      return CurrentExceptionToHResult();
    }
  }

  CoreRef core_;
};

// A dispatcher that only names its type.
#define QG_XL_TYPE_NAME(name)                                   \
  static const Dispatcher& TypeDispatcher() {                   \
    static const Dispatcher d(u"" name, {});                    \
    return d;                                                   \
  }

}  // namespace qg::host
