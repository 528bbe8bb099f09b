// Application, Workbooks, Workbook, Window, COMAddIns, Worksheet and PageSetup.
#include <algorithm>
#include <cmath>

#include "host/excel/internal/args.h"
#include "host/excel/internal/cells.h"
#include "host/excel/internal/objects.h"

namespace qg::host {

using model::CellRef;
using model::RangeRef;

namespace {

// Range(Cell1, Cell2) as Application.Range and Worksheet.Range take it. Text lies on
// `defaultSheet` unless it names a sheet; `sameSheetOnly` refuses other sheets (Worksheet.Range).
HRESULT ResolveRange(const CoreRef& core, const SheetRef& base, bool sameSheetOnly, const VARIANT& cell1,
                     const VARIANT& cell2, excel::Range** out) {
  // Turns one argument into a sheet and its areas. Text is parsed as a reference, where the sheet
  // may come from the text but the workbook is that of `base`. An argument that is not text has to
  // be a range object of this host, and otherwise the call fails with kXlError.
  auto one = [&](const VARIANT& v, SheetRef* sheet, AreaList* areas) -> HRESULT {
    std::u16string text;
    if (ArgIsText(v, &text)) {
      auto ref = ParseReference(*base.wb, base.index, text);
      if (!ref) return kXlError;
      *sheet = SheetRef{base.wb, ref->sheet};
      *areas = AreaList(std::move(ref->areas));
      return S_OK;
    }
    CComPtr<IHostRange> r = AsHostRange(ArgObject(v));
    if (!r) return kXlError;
    *sheet = r->HostSheet();
    *areas = r->HostAreas();
    return S_OK;
  };
  SheetRef s1;
  AreaList a1;
  if (HRESULT hr = one(cell1, &s1, &a1); FAILED(hr)) return hr;
  // This check on the first corner is enough for the second as well, because below the second has
  // to lie on the same sheet as the first.
  if (sameSheetOnly && (s1.wb != base.wb || s1.index != base.index)) return kXlError;
  if (!IsMissing(cell2)) {
    SheetRef s2;
    AreaList a2;
    if (HRESULT hr = one(cell2, &s2, &a2); FAILED(hr)) return hr;
    if (s2.wb != s1.wb || s2.index != s1.index) return kXlError;
    // With two corners the result is one rectangle around the first area of each, so further areas
    // of either argument are dropped. The corners may come in either order: "B5" and "D2" give
    // rows min(5, 2) to max(5, 2) and columns 2 to 4, that is B2:D5.
    const RangeRef& x = a1.front();
    const RangeRef& y = a2.front();
    a1 = AreaList(RangeRef{std::min(x.top, y.top), std::min(x.left, y.left), std::max(x.bottom, y.bottom),
                           std::max(x.right, y.right)});
  }
  *out = NewRange(core, s1, std::move(a1)).Detach();
  return S_OK;
}

// Writes one scalar straight into `out`, without clearing it first, so it must not hold a value
// that needs freeing. An array cannot sit inside a single value, so an array found as an element
// of another array becomes #VALUE!.
void ScalarToVariant(const EvalValue& v, VARIANT* out) {
  switch (v.kind) {
    case EvalValue::Kind::Empty: out->vt = VT_EMPTY; return;
    case EvalValue::Kind::Number: SetR8(out, v.number); return;
    case EvalValue::Kind::Text: SetBstr(out, v.text); return;
    case EvalValue::Kind::Boolean: SetBool(out, v.boolean); return;
    case EvalValue::Kind::Error: SetError(out, excel::CVErr(model::ExcelErrorCode(v.error))); return;
    case EvalValue::Kind::Array: SetError(out, excel::CVErr(excel::xlErrValue)); return;
  }
}

// An evaluation result as Evaluate returns it: scalars as VT_R8, VT_BSTR, VT_BOOL, VT_ERROR;
// arrays as VT_ARRAY | VT_VARIANT, 1-based, one-dimensional for a single row and
// two-dimensional (rows, columns) otherwise.
HRESULT EvalToVariant(const EvalValue& v, VARIANT* out) {
  // A formula that evaluates to an error still returns S_OK: the error travels as a VT_ERROR value
  // in `out`, and the HRESULT is kept for failures of the call itself.
  if (v.kind != EvalValue::Kind::Array) {
    ScalarToVariant(v, out);
    return S_OK;
  }
  // The loops below index `items` by rows * cols, so a 2 by 3 array must bring exactly 6 items.
  // The sign checks come first because a negative count would turn into a huge one when cast to
  // size_t.
  if (v.rows < 1 || v.cols < 1 || v.items.size() != size_t(v.rows) * size_t(v.cols)) {
    SetError(out, excel::CVErr(excel::xlErrValue));
    return S_OK;
  }
  SAFEARRAY* sa;
  if (v.rows == 1) {
    sa = SafeArrayCreateVector(VT_VARIANT, 1, ULONG(v.cols));
  } else {
    // Each bound is an element count followed by a lower bound, with rows as the first dimension.
    // The lower bound of 1 has to match the r + 1 and c + 1 used as indices below.
    SAFEARRAYBOUND b[2] = {{ULONG(v.rows), 1}, {ULONG(v.cols), 1}};
    sa = SafeArrayCreate(VT_VARIANT, 2, b);
  }
  if (!sa) return E_OUTOFMEMORY;
  for (int32_t r = 0; r < v.rows; ++r)
    for (int32_t c = 0; c < v.cols; ++c) {
      // `items` is stored row by row while the SAFEARRAY is addressed by 1-based indices. In a 2
      // by 3 array, r = 1 and c = 2 read item 1 * 3 + 2 = 5 and write element (2, 3). A single row
      // has one dimension and so takes the column index alone.
      LONG idx2[2] = {r + 1, c + 1};
      LONG idx1[1] = {c + 1};
      VARIANT* slot = nullptr;
      SafeArrayPtrOfIndex(sa, v.rows == 1 ? idx1 : idx2, reinterpret_cast<void**>(&slot));
      // Elements are filled in place through the pointer into the array, which avoids a copy of
      // each string. Those not reached yet are still VT_EMPTY, as SafeArrayCreate zeroes its data.
      try {
        ScalarToVariant(v.items[size_t(r) * size_t(v.cols) + size_t(c)], slot);
      } catch (...) {
        // `out` does not refer to the array until it is complete, so on an exception it has to be
        // freed here. Destroying it also clears the elements already filled, with their strings.
        SafeArrayDestroy(sa);
        throw;
      }
    }
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = sa;
  return S_OK;
}

// Evaluates `name` as a formula text in the context of `sheet`. An argument that is not text is
// first converted to a string, so the number 12 is evaluated as "12"; one that cannot be converted
// fails with DISP_E_TYPEMISMATCH rather than giving an error value.
HRESULT EvaluateIn(HostCore& core, const SheetRef& sheet, const VARIANT& name, VARIANT* out) {
  std::u16string text;
  if (!ArgIsText(name, &text)) {
    VARIANT t;
    VariantInit(&t);
    if (FAILED(VariantChangeType(&t, &name, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
    // The text is copied before VariantClear frees the BSTR it was read from.
    text = std::u16string(BstrView(t.bstrVal));
    VariantClear(&t);
  }
  EvalContext ctx;
  ctx.workbook = sheet.wb;
  ctx.sheetIndex = sheet.index;
  ctx.activeCell = sheet.ws().view.activeCell;
  return EvalToVariant(core.evaluator->Evaluate(ctx, text), out);
}

// ---- Worksheet -------------------------------------------------------------------------------

class PageSetupObject final : public XlObject<PageSetupObject, excel::PageSetup> {
 public:
  QG_XL_TYPE_NAME("PageSetup")
  PageSetupObject(CoreRef core, SheetRef sheet) : XlObject(std::move(core)), sheet_(sheet) {}
  HRESULT get_PrintArea(BSTR* r) override {
    return Get(Member::PageSetup_PrintArea, r, [&](BSTR* out) {
      *out = AllocBstr(sheet_.wb->PrintAreaAddress(sheet_.index));
      return S_OK;
    });
  }
  HRESULT get_PrintGridlines(VARIANT_BOOL* r) override {
    return Get(Member::PageSetup_PrintGridlines, r, [&](VARIANT_BOOL* out) {
      *out = sheet_.ws().pageSetup.printGridlines ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }

 private:
  // A workbook and a sheet index, not a copy of the settings: the getters read the model on each
  // call, so a later change to the sheet shows through an object handed out earlier.
  SheetRef sheet_;
};

// The styles whose format draws something in an empty cell: a fill or a border line. A font, a
// number format or an alignment shows nothing without a value.
std::vector<uint8_t> StylesThatShow(const model::Styles& styles) {
  // One flag per entry of `styles.formats`, in the same order, so that a cell's format index can
  // be looked up directly. A format with only a bottom border gets 1, one that is merely bold gets
  // 0.
  std::vector<uint8_t> showing(styles.formats.size());
  for (size_t i = 0; i < showing.size(); ++i) {
    const model::CellFormat& f = styles.formats[i];
    showing[i] = !(styles.FillOf(f) == model::Fill{}) || !(styles.BorderOf(f) == model::Border{});
  }
  return showing;
}

// The used range: Excel's (from the first to the last cell holding a value, a formula or a
// format of its own, merged areas included; A1 on an empty sheet), except that it ends where the
// cells that draw something end: those with a value or a formula, a fill or a border line, a
// merged area, or a format under a conditional format, and the row and column after them, which
// show their right and bottom lines. Excel would let one cell made bold at XFD1048576 stretch
// it over the whole sheet; formatted cells that show nothing beyond the drawing are left out.
RangeRef UsedRangeOf(const model::Workbook& wb, const model::Worksheet& ws) {
  const std::optional<RangeRef> formatted = ws.ContentRange();
  // Rows count from 1, so top == 0 means that nothing has been added yet, and the tests of `top`
  // below rely on it. `left` starts beyond the last column so that the first area added replaces
  // it.
  int32_t top = 0, bottom = 0, left = model::kMaxColumns + 1, right = 0;
  auto add = [&](int32_t t, int32_t l, int32_t b, int32_t r) {
    if (!top || t < top) top = t;
    bottom = std::max(bottom, b);
    left = std::min(left, l);
    right = std::max(right, r);
  };
  if (formatted) {
    const std::vector<uint8_t> showing = StylesThatShow(wb.styles);
    // The same scan again, this time with the flags, so that cells whose format shows nothing do
    // not extend the drawn box.
    if (const auto drawn = ws.ContentRange(&showing)) add(drawn->top, drawn->left, drawn->bottom, drawn->right);
    // Rules are often applied to whole columns, so each area is cut down to the formatted range: a
    // rule on A1:A1048576 over a formatted range A1:C20 adds A1:A20. The intersection test has to
    // come first, since cutting an area that lies outside would give a rectangle with its ends
    // reversed.
    for (const model::ConditionalRule& rule : ws.conditionalRules)
      for (const RangeRef& a : rule.appliesTo)
        if (a.intersects(*formatted))
          add(std::max(a.top, formatted->top), std::max(a.left, formatted->left),
              std::min(a.bottom, formatted->bottom), std::min(a.right, formatted->right));
  }
  // Merged areas are added uncut and may reach beyond the formatted range. That is why `excel`
  // below is the union of both boxes and not simply `formatted`.
  for (const RangeRef& m : ws.MergedAreas()) add(m.top, m.left, m.bottom, m.right);
  // Without formatted cells there is nothing to trim: the box around the merged areas is returned
  // as it is, or A1 if there are none.
  if (!formatted) return top ? RangeRef{top, left, bottom, right} : RangeRef::Cell(1, 1);
  // Excel's start; the end of the drawing and one more row and column, within Excel's end.
  const RangeRef excel{std::min(top ? top : formatted->top, formatted->top),
                       std::min(top ? left : formatted->left, formatted->left),
                       std::max(bottom, formatted->bottom), std::max(right, formatted->right)};
  // There are formatted cells but none of them draws anything, so the range shrinks to its first
  // cell: bold empty cells in C3:D9 give C3.
  if (!top) return RangeRef::Cell(excel.top, excel.left);
  // Values in B2:D10 and a bold cell at XFD1048576 give bottom = 10 and right = 4, hence B2:E11.
  // Without the bold cell the formatted range ends at D10, and the minimum keeps the result at
  // B2:D10. The start is not trimmed: a bold A1 before a first value in C3 still makes the range
  // begin at A1.
  return {excel.top, excel.left, std::min(excel.bottom, bottom + 1), std::min(excel.right, right + 1)};
}

// A thin view of one sheet: it holds the core and a sheet reference, and its properties build a
// new object on each call. Two reads of UsedRange are therefore separate ranges, the second
// computed from the model as it is by then.
class WorksheetObject final : public XlObject<WorksheetObject, excel::_Worksheet> {
 public:
  QG_XL_TYPE_NAME("Worksheet")
  WorksheetObject(CoreRef core, SheetRef sheet) : XlObject(std::move(core)), sheet_(sheet) {}

  HRESULT get_Name(BSTR* r) override {
    return Get(Member::Worksheet_Name, r, [&](BSTR* out) {
      *out = AllocBstr(sheet_.ws().name);
      return S_OK;
    });
  }
  HRESULT get_PageSetup(excel::PageSetup** r) override {
    return Get(Member::Worksheet_PageSetup, r, [&](excel::PageSetup** out) {
      *out = MakeCom<PageSetupObject>(coreRef(), sheet_).Detach();
      return S_OK;
    });
  }
  HRESULT get_UsedRange(excel::Range** r) override {
    return Get(Member::Worksheet_UsedRange, r, [&](excel::Range** out) {
      *out = NewRange(coreRef(), sheet_, AreaList(UsedRangeOf(*sheet_.wb, sheet_.ws()))).Detach();
      return S_OK;
    });
  }
  HRESULT get_Cells(excel::Range** r) override {
    return Get(Member::Worksheet_Cells, r, [&](excel::Range** out) {
      *out = NewRange(coreRef(), sheet_, AreaList(RangeRef{1, 1, model::kMaxRows, model::kMaxColumns})).Detach();
      return S_OK;
    });
  }
  // The `true` refuses a reference to another sheet, unlike Application.Range, which passes false.
  HRESULT get_Range(VARIANT cell1, VARIANT cell2, excel::Range** r) override {
    return Get(Member::Worksheet_Range, r,
               [&](excel::Range** out) { return ResolveRange(coreRef(), sheet_, true, cell1, cell2, out); });
  }
  // The context is this sheet, whichever one is active; Application.Evaluate uses the active sheet
  // instead.
  HRESULT Evaluate(VARIANT name, VARIANT* r) override {
    return Get(Member::Worksheet_Evaluate, r, [&](VARIANT* out) { return EvaluateIn(core(), sheet_, name, out); });
  }
  HRESULT get_Shapes(excel::Shapes** r) override {
    return Get(Member::Worksheet_Shapes, r, [&](excel::Shapes** out) {
      *out = NewShapes(coreRef(), sheet_).Detach();
      return S_OK;
    });
  }

 private:
  SheetRef sheet_;
};

// ---- Workbook --------------------------------------------------------------------------------

class WorkbookObject final : public XlObject<WorkbookObject, excel::_Workbook> {
 public:
  QG_XL_TYPE_NAME("Workbook")
  WorkbookObject(CoreRef core, model::Workbook* wb) : XlObject(std::move(core)), wb_(wb) {}

  HRESULT get_Name(BSTR* r) override {
    return Get(Member::Workbook_Name, r, [&](BSTR* out) {
      *out = AllocBstr(wb_->name);
      return S_OK;
    });
  }
  HRESULT get_Path(BSTR* r) override {
    return Get(Member::Workbook_Path, r, [&](BSTR* out) {
      *out = AllocBstr(wb_->path);
      return S_OK;
    });
  }
  HRESULT get_FullName(BSTR* r) override {
    return Get(Member::Workbook_FullName, r, [&](BSTR* out) {
      *out = AllocBstr(wb_->FullName());
      return S_OK;
    });
  }
  // Without an index the result is the whole palette as a 1-based array of 56 colours; with one it
  // is that single colour, and an index outside 1 to 56 fails with kXlError.
  HRESULT get_Colors(VARIANT index, VARIANT* r) override {
    return Get(Member::Workbook_Colors, r, [&](VARIANT* out) -> HRESULT {
      if (IsMissing(index)) {
        SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 1, 56);
        if (!sa) return E_OUTOFMEMORY;
        for (LONG i = 1; i <= 56; ++i) {
          VARIANT* slot = nullptr;
          // `i` serves both as the palette index and, through its address, as the one-element
          // index list of the array, so it has to stay a LONG that counts from 1.
          SafeArrayPtrOfIndex(sa, &i, reinterpret_cast<void**>(&slot));
          SetI4(slot, int32_t(wb_->PaletteColor(i)));
        }
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = sa;
        return S_OK;
      }
      LONG i = 0;
      if (HRESULT hr = ArgToLong(index, &i); FAILED(hr)) return hr;
      if (i < 1 || i > 56) return kXlError;
      SetI4(out, int32_t(wb_->PaletteColor(i)));
      return S_OK;
    });
  }
  HRESULT Save() override {
    return Do(Member::Workbook_Save, [&]() -> HRESULT {
      // `saveCounts` and `saved` are indexed by the workbook's position in the core. A workbook
      // the core does not list has no position, and the call fails before either is touched.
      int32_t i = core().IndexOf(wb_);
      if (i < 0) return kXlError;
      // Counted before the outcome is known, so a Save that goes on to fail is in the count too.
      ++core().saveCounts[size_t(i)];
      // Unchanged: nothing to write. The stand-in cannot write a changed workbook's file.
      return core().saved[size_t(i)] ? S_OK : E_FAIL;
    });
  }
  HRESULT get_Saved(VARIANT_BOOL* r) override {
    return Get(Member::Workbook_Saved, r, [&](VARIANT_BOOL* out) -> HRESULT {
      int32_t i = core().IndexOf(wb_);
      if (i < 0) return kXlError;
      *out = core().saved[size_t(i)] ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  HRESULT put_Saved(VARIANT_BOOL value) override {
    return Do(Member::Workbook_Saved_Put, [&]() -> HRESULT {
      int32_t i = core().IndexOf(wb_);
      if (i < 0) return kXlError;
      // Writing True here also makes a following Save succeed, since Save looks at nothing but
      // this flag. A value other than VARIANT_FALSE counts as True, not just VARIANT_TRUE.
      core().saved[size_t(i)] = value != VARIANT_FALSE;
      return S_OK;
    });
  }

 private:
  model::Workbook* wb_;
};

class WorkbooksObject final : public XlObject<WorkbooksObject, excel::Workbooks> {
 public:
  QG_XL_TYPE_NAME("Workbooks")
  using XlObject::XlObject;
  HRESULT get_Count(LONG* r) override {
    return Get(Member::Workbooks_Count, r, [&](LONG* out) {
      *out = LONG(core().workbooks.size());
      return S_OK;
    });
  }
};

class WindowObject final : public XlObject<WindowObject, excel::Window> {
 public:
  QG_XL_TYPE_NAME("Window")
  WindowObject(CoreRef core, model::Workbook* wb) : XlObject(std::move(core)), wb_(wb) {}

  HRESULT get_Zoom(VARIANT* r) override {
    return Get(Member::Window_Zoom, r, [&](VARIANT* out) {
      // Zoom is kept in the view of the active sheet and not in the window, so activating another
      // sheet can change what this returns. With no active sheet it is 100.
      const model::Worksheet* ws = wb_->ActiveSheet();
      SetR8(out, ws ? double(ws->view.zoomScale) : 100.0);
      return S_OK;
    });
  }
  HRESULT put_Zoom(VARIANT value) override {
    return Do(Member::Window_Zoom_Put, [&]() -> HRESULT {
      double z = 0;
      if (HRESULT hr = ArgToDouble(value, &z); FAILED(hr)) return hr;
      // Written as a negated range test so that NaN, for which both comparisons are false, is
      // refused as well.
      if (!(z >= 10 && z <= 400)) return kXlError;
      model::Worksheet* ws = wb_->ActiveSheet();
      if (!ws) return kXlError;
      // The sheet keeps a whole percentage while the log keeps the value as it was passed: 87.5 is
      // stored, and read back, as 88 but logged as 87.5.
      ws->view.zoomScale = int32_t(std::lround(z));
      core().zoomLog.push_back(z);
      return S_OK;
    });
  }

 private:
  model::Workbook* wb_;
};

// Refers to its add-in by position in the core's list, not by a pointer. Both getters check the
// position again, as the list may have become shorter since the object was handed out.
class ComAddInObject final : public XlObject<ComAddInObject, excel::COMAddIn> {
 public:
  QG_XL_TYPE_NAME("COMAddIn")
  ComAddInObject(CoreRef core, size_t index) : XlObject(std::move(core)), index_(index) {}
  HRESULT get_Object(IDispatch** r) override {
    return Get(Member::COMAddIn_Object, r, [&](IDispatch** out) {
      if (index_ >= core().comAddIns.size()) return kXlError;
      core().comAddIns[index_].object.CopyTo(out);
      return S_OK;
    });
  }
  HRESULT get_ProgId(BSTR* r) override {
    return Get(Member::COMAddIn_ProgId, r, [&](BSTR* out) {
      if (index_ >= core().comAddIns.size()) return kXlError;
      *out = AllocBstr(core().comAddIns[index_].progId);
      return S_OK;
    });
  }

 private:
  size_t index_;
};

// Folds the letters A to Z only: "My.AddIn" equals "MY.ADDIN", but an accented capital differs
// from its small letter.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  auto f = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (f(a[i]) != f(b[i])) return false;
  return true;
}

class ComAddInsObject final : public XlObject<ComAddInsObject, excel::COMAddIns> {
 public:
  QG_XL_TYPE_NAME("COMAddIns")
  using XlObject::XlObject;
  HRESULT get_Count(LONG* r) override {
    return Get(Member::COMAddIns_Count, r, [&](LONG* out) {
      *out = LONG(core().comAddIns.size());
      return S_OK;
    });
  }
  HRESULT Item(VARIANT index, excel::COMAddIn** r) override {
    return Get(Member::COMAddIns_Item, r, [&](excel::COMAddIn** out) -> HRESULT {
      const auto& list = core().comAddIns;
      std::u16string progId;
      // The list's size stands for "not found" and is what the test after both branches looks for.
      size_t found = list.size();
      // Text is taken as a ProgID and never as a position, so "1" does not mean the first add-in.
      // If several entries match, the first one is returned.
      if (ArgIsText(index, &progId)) {
        for (size_t i = 0; i < list.size(); ++i)
          if (EqualNoCase(list[i].progId, progId)) {
            found = i;
            break;
          }
      } else {
        LONG i = 0;
        if (HRESULT hr = ArgToLong(index, &i); FAILED(hr)) return hr;
        // Positions count from 1. The lower bound matters: 0 would become size_t(-1), which
        // differs from the "not found" value and would yield an object for an add-in that does not
        // exist. As it is, 0 and negative numbers end in DISP_E_BADINDEX.
        if (i >= 1 && size_t(i) <= list.size()) found = size_t(i - 1);
      }
      // Office raises "Subscript out of range" for an add-in it does not have.
      if (found == list.size()) return DISP_E_BADINDEX;
      *out = MakeCom<ComAddInObject>(coreRef(), found).Detach();
      return S_OK;
    });
  }
};

// ---- Application -----------------------------------------------------------------------------

class ApplicationObject final : public XlObject<ApplicationObject, excel::_Application> {
 public:
  QG_XL_TYPE_NAME("Application")
  using XlObject::XlObject;

  HRESULT get_Version(BSTR* r) override {
    return Get(Member::Application_Version, r, [&](BSTR* out) {
      *out = AllocBstr(core().version);
      return S_OK;
    });
  }
  HRESULT get_ActiveSheet(IDispatch** r) override {
    return Get(Member::Application_ActiveSheet, r, [&](IDispatch** out) {
      model::Workbook* wb = core().ActiveWorkbook();
      if (!wb || !wb->ActiveSheet()) return S_OK;  // Nothing
      *out = NewSheet(coreRef(), SheetRef{wb, wb->activeSheet}).Detach();
      return S_OK;
    });
  }
  HRESULT get_ActiveWorkbook(excel::_Workbook** r) override {
    return Get(Member::Application_ActiveWorkbook, r, [&](excel::_Workbook** out) {
      if (model::Workbook* wb = core().ActiveWorkbook()) *out = NewWorkbook(coreRef(), wb).Detach();
      return S_OK;
    });
  }
  HRESULT get_Workbooks(excel::Workbooks** r) override {
    return Get(Member::Application_Workbooks, r, [&](excel::Workbooks** out) {
      *out = MakeCom<WorkbooksObject>(coreRef()).Detach();
      return S_OK;
    });
  }
  HRESULT get_Selection(IDispatch** r) override {
    return Get(Member::Application_Selection, r, [&](IDispatch** out) {
      model::Workbook* wb = core().ActiveWorkbook();
      if (!wb || !wb->ActiveSheet()) return S_OK;
      SheetRef sheet{wb, wb->activeSheet};
      switch (core().selectionKind) {
        case HostCore::SelectionKind::Nothing: return S_OK;
        case HostCore::SelectionKind::Shape:
          // The selected shape is looked up on the active sheet first; if it is not found there,
          // the selection is reported as Nothing instead of an error.
          if (ResolveShape(sheet, core().selectedShape))
            *out = NewShape(coreRef(), sheet, core().selectedShape).Detach();
          return S_OK;
        case HostCore::SelectionKind::Cells: {
          // A copy, because invalid areas are removed next and the sheet's own view must not
          // change when the selection is merely read.
          std::vector<RangeRef> sel = sheet.ws().view.selection;
          std::erase_if(sel, [](const RangeRef& a) { return !a.valid(); });
          if (sel.empty()) {
            // With no valid area left, the selection is the active cell. Row and column are raised
            // to at least 1, so an unset cell at (0, 0) gives A1.
            CellRef c = sheet.ws().view.activeCell;
            sel.push_back(RangeRef::Cell(std::max(c.row, 1), std::max(c.col, 1)));
          }
          *out = NewRange(coreRef(), sheet, AreaList(std::move(sel))).Detach();
          return S_OK;
        }
      }
      return S_OK;
    });
  }
  HRESULT get_ActiveWindow(excel::Window** r) override {
    return Get(Member::Application_ActiveWindow, r, [&](excel::Window** out) {
      if (model::Workbook* wb = core().ActiveWorkbook()) *out = MakeCom<WindowObject>(coreRef(), wb).Detach();
      return S_OK;
    });
  }
  HRESULT get_Range(VARIANT cell1, VARIANT cell2, excel::Range** r) override {
    return Get(Member::Application_Range, r, [&](excel::Range** out) -> HRESULT {
      model::Workbook* wb = core().ActiveWorkbook();
      // A range needs a sheet to lie on, so without an active one this is an error, where
      // ActiveSheet and Selection return Nothing.
      if (!wb || !wb->ActiveSheet()) return kXlError;
      return ResolveRange(coreRef(), SheetRef{wb, wb->activeSheet}, false, cell1, cell2, out);
    });
  }
  HRESULT Evaluate(VARIANT name, VARIANT* r) override {
    return Get(Member::Application_Evaluate, r, [&](VARIANT* out) -> HRESULT {
      model::Workbook* wb = core().ActiveWorkbook();
      if (!wb || !wb->ActiveSheet()) {
        // Here the missing sheet is reported the way a failed formula is, as a #NAME? value with
        // S_OK, so the caller has to look at the result and not just at the HRESULT.
        SetError(out, excel::CVErr(excel::xlErrName));
        return S_OK;
      }
      return EvaluateIn(core(), SheetRef{wb, wb->activeSheet}, name, out);
    });
  }
  HRESULT get_ScreenUpdating(VARIANT_BOOL* r) override {
    return Get(Member::Application_ScreenUpdating, r, [&](VARIANT_BOOL* out) {
      *out = core().screenUpdating ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  HRESULT put_ScreenUpdating(VARIANT_BOOL value) override {
    return Do(Member::Application_ScreenUpdating_Put, [&] {
      core().screenUpdating = value != VARIANT_FALSE;
      // Every write is logged, including one that repeats the current value, so the log shows the
      // sequence of calls and not just the changes.
      core().screenUpdatingLog.push_back(core().screenUpdating);
      return S_OK;
    });
  }
  HRESULT get_COMAddIns(excel::COMAddIns** r) override {
    return Get(Member::Application_COMAddIns, r, [&](excel::COMAddIns** out) {
      *out = MakeCom<ComAddInsObject>(coreRef()).Detach();
      return S_OK;
    });
  }
};

}  // namespace

// The object classes are in the unnamed namespace, so these three functions are how code elsewhere
// obtains a sheet, workbook or application. Each call makes a new object over the shared core: two
// for the same sheet act on the same model but are different COM objects, so comparing their
// pointers does not tell whether the sheets are the same.
CComPtr<excel::_Worksheet> NewWorksheet(const CoreRef& core, const SheetRef& sheet) {
  return CComPtr<excel::_Worksheet>(MakeCom<WorksheetObject>(core, sheet).p());
}
CComPtr<excel::_Workbook> NewWorkbook(const CoreRef& core, model::Workbook* wb) {
  return CComPtr<excel::_Workbook>(MakeCom<WorkbookObject>(core, wb).p());
}
CComPtr<excel::_Application> NewApplication(const CoreRef& core) {
  return CComPtr<excel::_Application>(MakeCom<ApplicationObject>(core).p());
}

}  // namespace qg::host
