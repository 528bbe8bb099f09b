// Range, Areas and Name: cells of a worksheet as Excel's Range object reports them.
#include <algorithm>
#include <climits>

#include "host/excel/internal/args.h"
#include "host/excel/internal/cells.h"
#include "host/excel/internal/conditions.h"
#include "host/excel/internal/objects.h"
#include "host/formula/canonical.h"

namespace qg::host {

using model::CellRef;
using model::RangeRef;

namespace {

// The order of the areas counts: a name that refers to A1,C3 does not match a range whose areas
// are C3,A1, though both cover the same cells.
bool SameAreas(const std::vector<RangeRef>& a, const AreaList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// ---- Name ------------------------------------------------------------------------------------

class NameObject final : public XlObject<NameObject, excel::Name> {
 public:
  QG_XL_TYPE_NAME("Name")
  NameObject(CoreRef core, std::u16string name, std::u16string refersTo)
      : XlObject(std::move(core)), name_(std::move(name)), refersTo_(std::move(refersTo)) {}

  HRESULT get_Name(BSTR* r) override {
    return Get(Member::Name_Name, r, [&](BSTR* out) {
      *out = AllocBstr(name_);
      return S_OK;
    });
  }
  HRESULT get_RefersTo(VARIANT* r) override {
    return Get(Member::Name_RefersTo, r, [&](VARIANT* out) {
      SetBstr(out, refersTo_);
      return S_OK;
    });
  }

 private:
  // Both texts are settled when the object is made. Range's get_Name passes in a name that already
  // carries its sheet prefix and a canonical formula text, so a later change to the workbook's
  // names does not show here.
  std::u16string name_, refersTo_;
};

// ---- Areas -----------------------------------------------------------------------------------

class AreasObject final : public XlObject<AreasObject, excel::Areas> {
 public:
  QG_XL_TYPE_NAME("Areas")
  AreasObject(CoreRef core, SheetRef sheet, AreaList areas)
      : XlObject(std::move(core)), sheet_(sheet), areas_(std::move(areas)) {}

  HRESULT get_Count(LONG* r) override {
    return Get(Member::Areas_Count, r, [&](LONG* out) {
      *out = LONG(areas_.size());
      return S_OK;
    });
  }
  // The index is 1-based, so 1 gives areas_[0]. Testing index < 1 first keeps a negative value
  // from turning into a huge size_t in the second test. Detach hands the new object's reference to
  // the caller.
  HRESULT get_Item(LONG index, excel::Range** r) override {
    return Get(Member::Areas_Item, r, [&](excel::Range** out) {
      if (index < 1 || size_t(index) > areas_.size()) return DISP_E_BADINDEX;
      *out = NewRange(coreRef(), sheet_, AreaList(areas_[size_t(index - 1)])).Detach();
      return S_OK;
    });
  }

 private:
  SheetRef sheet_;
  AreaList areas_;
};

// ---- Range -----------------------------------------------------------------------------------

class RangeObject final : public XlObject<RangeObject, excel::Range, IHostRange> {
 public:
  QG_XL_TYPE_NAME("Range")
  RangeObject(CoreRef core, const SheetRef& sheet, AreaList areas, RangeMode mode)
      : XlObject(std::move(core)), sheet_(sheet), areas_(std::move(areas)), mode_(mode) {}

  // These two accessors are how one Range reads another that came in as an argument, as
  // get_Address does for relativeTo and DoFind for after. The references point into this object,
  // so the caller must hold it while using them.
  const SheetRef& HostSheet() const override { return sheet_; }
  const AreaList& HostAreas() const override { return areas_; }

  HRESULT get_Address(VARIANT rowAbsolute, VARIANT columnAbsolute, LONG referenceStyle, VARIANT external,
                      VARIANT relativeTo, BSTR* r) override {
    return Get(Member::Range_Address, r, [&](BSTR* out) {
      // A missing argument leaves the style's own default in place; the style is changed just for
      // arguments that are given.
      AddressStyle st;
      if (!IsMissing(rowAbsolute))
        if (HRESULT hr = ArgToBool(rowAbsolute, &st.rowAbsolute); FAILED(hr)) return hr;
      if (!IsMissing(columnAbsolute))
        if (HRESULT hr = ArgToBool(columnAbsolute, &st.columnAbsolute); FAILED(hr)) return hr;
      if (referenceStyle == excel::xlR1C1) st.r1c1 = true;
      else if (referenceStyle != excel::xlA1) return kXlError;
      // The base cell of a relative address is the top left cell of the first area of relativeTo.
      // An argument that is not one of this host's ranges is an error, not a missing value.
      if (!IsMissing(relativeTo)) {
        CComPtr<IHostRange> rel = AsHostRange(ArgObject(relativeTo));
        if (!rel) return kXlError;
        st.relativeTo = {rel->HostAreas().front().top, rel->HostAreas().front().left};
      }
      bool ext = false;
      if (!IsMissing(external))
        if (HRESULT hr = ArgToBool(external, &ext); FAILED(hr)) return hr;
      // The stack buffer has room for a single A1 area, so R1C1 text, several areas and the
      // external prefix must take the general path below.
      if (!ext && !st.r1c1 && areas_.size() == 1) {
        // The common case (a cell's address) without building a string first.
        char16_t buf[kMaxA1AreaUnits];
        *out = AllocBstr(std::u16string_view(buf, FormatAreaA1(areas_.front(), st, buf)));
        return S_OK;
      }
      std::u16string text;
      if (ext) {
        // For sheet Data in Book1.xlsx the prefix is [Book1.xlsx]Data!, put once before the whole
        // list of areas and not before each area.
        std::u16string q = u"[" + sheet_.wb->name + u"]" + sheet_.ws().name;
        std::u16string quoted = QuoteSheetName(q);
        // Brackets alone do not call for quotes.
        bool plain = true;
        // The two names are tested separately because the brackets around the workbook name would
        // fail the sheet's test. A sheet named Q1-2 has a hyphen, which is outside the accepted
        // set, so the quoted form is used; Q1_2 stays plain.
        for (char16_t c : sheet_.ws().name)
          if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                c == u'.' || c >= 0x80))
            plain = false;
        for (char16_t c : sheet_.wb->name)
          if (c == u' ' || c == u'\'' || c == u'-') plain = false;
        text = (plain ? q : quoted) + u"!";
      }
      text += FormatAreas(areas_, st);
      *out = AllocBstr(text);
      return S_OK;
    });
  }

  // Searches the workbook's defined names for one that covers exactly this range's areas on this
  // sheet, and answers a Name object for the best of them. A range without such a name is an
  // error, not an empty result.
  HRESULT get_Name(VARIANT* r) override {
    return Get(Member::Range_Name, r, [&](VARIANT* out) {
      const model::Workbook& wb = *sheet_.wb;
      const model::DefinedName* best = nullptr;
      int bestRank = INT_MAX;
      for (const model::DefinedName& n : wb.names) {
        // A localSheet of 0 or more ties the name to that sheet, and a negative one makes it
        // global. Names local to other sheets are passed over even if they refer to these cells.
        if (n.localSheet >= 0 && n.localSheet != sheet_.index) continue;
        auto ref = ParseNameReference(wb, n);
        if (!ref || ref->sheet != sheet_.index || !SameAreas(ref->areas, areas_)) continue;
        // A name of the user's before a built-in one; a local name before a global one.
        int rank = (n.IsBuiltin() ? 2 : 0) + (n.localSheet >= 0 ? 0 : 1);
        // The ranks are 0 for a user's local name, 1 for a user's global one, 2 for a built-in
        // local one and 3 for a built-in global one. The strict comparison keeps the earliest name
        // in the workbook's order when two have the same rank.
        if (rank < bestRank) {
          best = &n;
          bestRank = rank;
        }
      }
      if (!best) return kXlError;
      // A built-in name is shown without its first six characters. substr throws if the name is
      // shorter than that, so IsBuiltin must hold just for names at least that long.
      std::u16string text = best->IsBuiltin() ? best->name.substr(6) : best->name;
      // A local name is reported with its sheet, as in Sheet1!Total; a global name stands alone.
      if (best->localSheet >= 0) text = QuoteSheetName(wb.Sheet(size_t(best->localSheet)).name) + u"!" + text;
      SetDispatch(out, CComPtr<excel::Name>(
                           MakeCom<NameObject>(coreRef(), text, formula::CanonicalFormulaText(best->refersTo)).p()));
      return S_OK;
    });
  }

  // Rows and Columns cover the same areas as this range. The mode is what differs, and it changes
  // how get_Count counts and how get_Item reads a single index.
  HRESULT get_Rows(excel::Range** r) override {
    return Get(Member::Range_Rows, r, [&](excel::Range** out) {
      *out = NewRange(coreRef(), sheet_, areas_, RangeMode::Rows).Detach();
      return S_OK;
    });
  }
  HRESULT get_Columns(excel::Range** r) override {
    return Get(Member::Range_Columns, r, [&](excel::Range** out) {
      *out = NewRange(coreRef(), sheet_, areas_, RangeMode::Columns).Detach();
      return S_OK;
    });
  }
  // For A1:C5 the answer is 5 in Rows mode, 3 in Columns mode and 15 in Cells mode. Rows and
  // Columns look at the first area alone, while Cells adds up the areas, so a cell that lies in
  // two of them counts twice.
  HRESULT get_Count(LONG* r) override {
    return Get(Member::Range_Count, r, [&](LONG* out) {
      int64_t n = 0;
      switch (mode_) {
        case RangeMode::Rows: n = areas_.front().rows(); break;
        case RangeMode::Columns: n = areas_.front().cols(); break;
        case RangeMode::Cells:
          for (size_t i = 0; i < areas_.size(); ++i) n += areas_[i].rows() * areas_[i].cols();
          break;
      }
      // The sum is kept in 64 bits because a full sheet of 1,048,576 rows by 16,384 columns has
      // about 17 billion cells, which a LONG cannot hold.
      if (n > INT32_MAX) return DISP_E_OVERFLOW;
      *out = LONG(n);
      return S_OK;
    });
  }
  HRESULT get_Row(LONG* r) override {
    return Get(Member::Range_Row, r, [&](LONG* out) {
      *out = areas_.front().top;
      return S_OK;
    });
  }
  HRESULT get_Column(LONG* r) override {
    return Get(Member::Range_Column, r, [&](LONG* out) {
      *out = areas_.front().left;
      return S_OK;
    });
  }

  // Indexes count from the top left cell of the first area and may lead outside the range; the
  // sheet's edges are the limit. With one index the mode decides whether the result is a row, a
  // column or a cell. With two indexes the mode is not consulted and the result is one cell.
  HRESULT get_Item(VARIANT rowIndex, VARIANT columnIndex, VARIANT* r) override {
    return Get(Member::Range_Item, r, [&](VARIANT* out) {
      const RangeRef& a = areas_.front();
      LONG row = 0;
      if (HRESULT hr = ArgToLong(rowIndex, &row); FAILED(hr)) return hr;
      RangeRef cell;
      if (IsMissing(columnIndex)) {
        switch (mode_) {
          case RangeMode::Rows:
            // Index 2 on the rows of B3:D5 gives B4:D4: the row moves while the left and right
            // columns stay those of the area.
            cell = {int32_t(a.top + int64_t(row) - 1), a.left, int32_t(a.top + int64_t(row) - 1), a.right};
            break;
          case RangeMode::Columns:
            cell = {a.top, int32_t(a.left + int64_t(row) - 1), a.bottom, int32_t(a.left + int64_t(row) - 1)};
            break;
          case RangeMode::Cells: {
            // One index counts across the range's width, row after row, on past its bottom.
            int64_t i = int64_t(row) - 1, w = a.cols();
            // The division rounds down, also for negative offsets, which keeps dc between 0 and w
            // - 1. With a width of 3, index 5 gives i = 4, dr = 1, dc = 1, the second cell of the
            // second row. Index 0 gives i = -1, dr = -1, dc = 2, the last cell of the row above;
            // plain division would give dr = 0 and a column left of the range.
            int64_t dr = i >= 0 ? i / w : -((-i + w - 1) / w);
            int64_t dc = i - dr * w;
            int64_t rr = a.top + dr, cc = a.left + dc;
            // The column needs no test here, because dc keeps it within the area's own columns.
            if (rr < 1 || rr > model::kMaxRows) return kXlError;
            cell = RangeRef::Cell(int32_t(rr), int32_t(cc));
            break;
          }
        }
      } else {
        LONG col = 0;
        std::u16string letters;
        // Column letters are relative to the range, like numbers: on B2:D4 the indexes 1 and "B"
        // give col = 2 and so cell C2. A result of 0 from the parser stands for text that is no
        // column, and text outside ASCII is treated the same way.
        if (ArgIsText(columnIndex, &letters)) {
          auto ascii = ToAscii(letters);
          col = ascii ? model::ParseColumnLetters(*ascii) : 0;
          if (col == 0) return kXlError;
        } else if (HRESULT hr = ArgToLong(columnIndex, &col); FAILED(hr)) {
          return hr;
        }
        // The sums are made and tested in 64 bits, so a very large index is refused before it is
        // narrowed to 32 bits.
        int64_t rr = a.top + int64_t(row) - 1, cc = a.left + int64_t(col) - 1;
        if (rr < 1 || rr > model::kMaxRows || cc < 1 || cc > model::kMaxColumns) return kXlError;
        cell = RangeRef::Cell(int32_t(rr), int32_t(cc));
      }
      // The Rows and Columns branches do no bounds test of their own and depend on this one.
      if (!cell.valid()) return kXlError;
      SetDispatch(out, NewRange(coreRef(), sheet_, AreaList(cell)));
      return S_OK;
    });
  }

  // The two unnamed arguments are accepted so that callers can pass them, and have no effect on
  // the search. DoFind does the work, and Get wraps it like the other members.
  HRESULT Find(VARIANT what, VARIANT after, VARIANT lookIn, VARIANT lookAt, VARIANT searchOrder,
               LONG searchDirection, VARIANT matchCase, VARIANT, VARIANT, excel::Range** r) override {
    return Get(Member::Range_Find, r, [&](excel::Range** out) { return DoFind(what, after, lookIn, lookAt, searchOrder, searchDirection, matchCase, out); });
  }

  HRESULT get_Left(VARIANT* r) override {
    return Get(Member::Range_Left, r, [&](VARIANT* out) {
      const RangeRef& a = areas_.front();
      // The left edge depends on the first column alone, so a measure taken ahead serves a range
      // of any width. Without one the worksheet works the position out.
      if (const CellsAhead::Extent* e = AheadColumn(a.left)) SetR8(out, e->start);
      else SetR8(out, sheet_.ws().RangeLeft(a));
      return S_OK;
    });
  }
  HRESULT get_Top(VARIANT* r) override {
    return Get(Member::Range_Top, r, [&](VARIANT* out) {
      const RangeRef& a = areas_.front();
      if (const CellsAhead::Extent* e = AheadRow(a.top)) SetR8(out, e->start);
      else SetR8(out, sheet_.ws().RangeTop(a));
      return S_OK;
    });
  }
  HRESULT get_Width(VARIANT* r) override {
    return Get(Member::Range_Width, r, [&](VARIANT* out) {
      const RangeRef& a = areas_.front();
      // A column's measure taken ahead holds the size of that one column, so a wider range has to
      // ask the worksheet for its total. get_Height follows the same order with rows.
      if (a.left != a.right) SetR8(out, sheet_.ws().RangeWidth(a));
      else if (const CellsAhead::Extent* e = AheadColumn(a.left)) SetR8(out, e->size);
      else SetR8(out, OneColumnWidth(sheet_.ws(), a.left));
      return S_OK;
    });
  }
  HRESULT get_Height(VARIANT* r) override {
    return Get(Member::Range_Height, r, [&](VARIANT* out) {
      const RangeRef& a = areas_.front();
      if (a.top != a.bottom) SetR8(out, sheet_.ws().RangeHeight(a));
      else if (const CellsAhead::Extent* e = AheadRow(a.top)) SetR8(out, e->size);
      else SetR8(out, OneRowHeight(sheet_.ws(), a.top));
      return S_OK;
    });
  }
  HRESULT get_MergeArea(excel::Range** r) override {
    return Get(Member::Range_MergeArea, r, [&](excel::Range** out) {
      const RangeRef& a = areas_.front();
      // The lookup goes by the top left cell alone, so the bounds are compared afterwards. With
      // B2:C3 merged, B2 answers B2:C3, but B2:D2 reaches past the merged area and answers itself.
      // A range of several areas answers its first area.
      auto m = sheet_.ws().MergeAreaAt(a.top, a.left);
      // A range inside one merged area answers that area; any other range answers itself.
      if (m && m->top <= a.top && m->left <= a.left && m->bottom >= a.bottom && m->right >= a.right &&
          areas_.size() == 1)
        *out = NewRange(coreRef(), sheet_, AreaList(*m)).Detach();
      else
        *out = NewRange(coreRef(), sheet_, areas_.size() == 1 ? areas_ : AreaList(a)).Detach();
      return S_OK;
    });
  }

  HRESULT get_Text(VARIANT* r) override {
    return Get(Member::Range_Text, r, [&](VARIANT* out) {
      if (areas_.size() == 1 && areas_.front().single()) {
        // One cell: its text straight into the result.
        const RangeRef& a = areas_.front();
        // The text worked out ahead is the cell's own format's; a conditional format may set another.
        if (CellsAhead* ahead = core().AheadOf(sheet_); ahead && !ConditionsMayFormat(core(), sheet_, a.top, a.left)) {
          // The text taken ahead may be absent for this cell; control then falls through to
          // CellText, which works it out from the cell.
          if (auto text = ahead->Text(a.top, a.left)) {
            SetBstr(out, *text);
            return S_OK;
          }
        }
        SetBstr(out, CellText(core(), sheet_, a.top, a.left, sheet_.ws().GetCell(a.top, a.left)));
        return S_OK;
      }
      // The cells' texts are folded into one: a range whose cells show the same text answers it,
      // and a range with differing texts answers Null.
      Same<std::u16string> text;
      VisitCells(sheet_.ws(), areas_, [&](int32_t row, int32_t col, const model::Cell& c) {
        return text.Add(CellText(core(), sheet_, row, col, c));
      });
      if (text.mixed) SetNull(out);
      else SetBstr(out, text.value);
      return S_OK;
    });
  }

  // One cell gives a plain value and a larger range gives an array. Just the first area is read in
  // either case.
  HRESULT get_Value(VARIANT* r) override {
    return Get(Member::Range_Value, r, [&](VARIANT* out) -> HRESULT {
      const RangeRef& a = areas_.front();
      const model::Worksheet& ws = sheet_.ws();
      if (a.single()) {
        const model::Cell cell = ws.GetCell(a.top, a.left);
        // A number needs a kind as well as its value before it can be returned. When the answers
        // taken ahead supply the kind, NumberValue finishes the job; otherwise CellValue handles
        // the cell from the start, as it does for the other cell types.
        if (cell.type == model::CellType::Number)
          if (const CellsAhead::CellAnswers* answers = core().AheadAnswers(sheet_, areas_))
            if (auto kind = answers->Kind()) {
              NumberValue(sheet_, cell.number, *kind, out);
              return S_OK;
            }
        CellValue(core(), sheet_, cell, out);
        return S_OK;
      }
      // The first area as a 1-based two-dimensional array, as Excel gives it.
      if (a.rows() * a.cols() > (int64_t(1) << 24)) return E_OUTOFMEMORY;
      // Rows form the first dimension and columns the second, each with a lower bound of 1, so a
      // range of 2 rows by 3 columns is indexed (1..2, 1..3).
      SAFEARRAYBOUND b[2] = {{ULONG(a.rows()), 1}, {ULONG(a.cols()), 1}};
      SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, b);
      if (!sa) return E_OUTOFMEMORY;
      for (int32_t row = a.top; row <= a.bottom; ++row)
        for (int32_t col = a.left; col <= a.right; ++col) {
          // In the range B2:D4, cell B3 gets the index (2, 1): 3 - 2 + 1 and 2 - 2 + 1.
          LONG idx[2] = {row - a.top + 1, col - a.left + 1};
          VARIANT* slot = nullptr;
          SafeArrayPtrOfIndex(sa, idx, reinterpret_cast<void**>(&slot));
          // Until it is stored in out, the array belongs to this function, so an exception while a
          // slot is filled must destroy it before going on. SafeArrayDestroy also clears the
          // values already written.
          try {
            CellValue(core(), sheet_, ws.GetCell(row, col), slot);
          } catch (...) {
            SafeArrayDestroy(sa);
            throw;
          }
        }
      out->vt = VT_ARRAY | VT_VARIANT;
      out->parray = sa;
      return S_OK;
    });
  }

  // Answers True or False when the cells agree and Null when some have a formula and others do
  // not.
  HRESULT get_HasFormula(VARIANT* r) override {
    return Get(Member::Range_HasFormula, r, [&](VARIANT* out) {
      Same<bool> has;
      VisitCells(sheet_.ws(), areas_, [&](int32_t, int32_t, const model::Cell& c) { return has.Add(c.hasFormula); });
      if (has.mixed) SetNull(out);
      else SetBool(out, has.value);
      return S_OK;
    });
  }

  // Has the same shape as get_Value, a single result for one cell and a 1-based array for more,
  // but each element is a text from CellFormula, not a typed value.
  HRESULT get_Formula(VARIANT* r) override {
    return Get(Member::Range_Formula, r, [&](VARIANT* out) -> HRESULT {
      const RangeRef& a = areas_.front();
      const model::Worksheet& ws = sheet_.ws();
      if (a.single()) {
        SetBstr(out, CellFormula(sheet_, a.top, a.left, ws.GetCell(a.top, a.left)));
        return S_OK;
      }
      // The limit is 16,777,216 elements, tested before anything is allocated. Sixteen full
      // columns of 1,048,576 rows just fit; a seventeenth makes the call fail.
      if (a.rows() * a.cols() > (int64_t(1) << 24)) return E_OUTOFMEMORY;
      SAFEARRAYBOUND b[2] = {{ULONG(a.rows()), 1}, {ULONG(a.cols()), 1}};
      SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, b);
      if (!sa) return E_OUTOFMEMORY;
      for (int32_t row = a.top; row <= a.bottom; ++row)
        for (int32_t col = a.left; col <= a.right; ++col) {
          LONG idx[2] = {row - a.top + 1, col - a.left + 1};
          VARIANT* slot = nullptr;
          SafeArrayPtrOfIndex(sa, idx, reinterpret_cast<void**>(&slot));
          try {
            SetBstr(slot, CellFormula(sheet_, row, col, ws.GetCell(row, col)));
          } catch (...) {
            SafeArrayDestroy(sa);
            throw;
          }
        }
      out->vt = VT_ARRAY | VT_VARIANT;
      out->parray = sa;
      return S_OK;
    });
  }

  // Over a fixed model, the format of a one-cell range, found at the first property that
  // needs it; null for any other range.
  const model::CellFormat* OneCellFormat() {
    if (!core().modelFixed) return nullptr;
    // The remembered pointer counts only for the spell in which it was found. A new spell number
    // makes it stale without anyone having to reset each Range, and a model that is not fixed
    // never gets this far.
    if (formatSpell_ == core().fixedSpell) return format_;
    return FindOneCellFormat();
  }
  // Kept out of line so that the property getters carry just the quick spell test. A range of more
  // than one cell stores nothing and returns null each time, which sends the caller to its loop
  // over the cells.
  [[gnu::noinline]] const model::CellFormat* FindOneCellFormat() {
    if (areas_.size() != 1 || !areas_.front().single()) return nullptr;
    // The pointer leads into the workbook's style table and is not a copy, which is why it is
    // stored together with the spell it belongs to.
    format_ = &sheet_.wb->styles.Format(sheet_.ws().GetCell(areas_.front().top, areas_.front().left).style);
    formatSpell_ = core().fixedSpell;
    return format_;
  }

  // Shared by the numeric alignment properties: pick takes the number from an Alignment. A
  // remembered one-cell format answers at once; otherwise the cells are folded, and differing
  // numbers give Null.
  template <class F>
  HRESULT AlignmentFold(Member m, VARIANT* r, F pick) {
    return Get(m, r, [&](VARIANT* out) {
      if (const model::CellFormat* f = OneCellFormat()) {
        SetI4(out, pick(f->alignment));
        return S_OK;
      }
      const model::Styles& styles = sheet_.wb->styles;
      Same<int32_t> v;
      VisitCells(sheet_.ws(), areas_, [&](int32_t, int32_t, const model::Cell& c) {
        return v.Add(pick(styles.Format(c.style).alignment));
      });
      if (v.mixed) SetNull(out);
      else SetI4(out, v.value);
      return S_OK;
    });
  }
  HRESULT get_HorizontalAlignment(VARIANT* r) override {
    return AlignmentFold(Member::Range_HorizontalAlignment, r, [](const model::Alignment& a) { return a.horizontal; });
  }
  HRESULT get_VerticalAlignment(VARIANT* r) override {
    return AlignmentFold(Member::Range_VerticalAlignment, r, [](const model::Alignment& a) { return a.vertical; });
  }
  HRESULT get_Orientation(VARIANT* r) override {
    return AlignmentFold(Member::Range_Orientation, r, [](const model::Alignment& a) { return a.ExcelOrientation(); });
  }
  HRESULT get_IndentLevel(VARIANT* r) override {
    return AlignmentFold(Member::Range_IndentLevel, r, [](const model::Alignment& a) { return a.indent; });
  }
  // The two flags go through AlignmentFlag and not AlignmentFold because they must come back as
  // VT_BOOL, where the fold answers VT_I4.
  HRESULT get_WrapText(VARIANT* r) override {
    return AlignmentFlag(Member::Range_WrapText, r, &model::Alignment::wrapText);
  }
  HRESULT get_ShrinkToFit(VARIANT* r) override {
    return AlignmentFlag(Member::Range_ShrinkToFit, r, &model::Alignment::shrinkToFit);
  }
  // A boolean alignment property: the cells' common value, or VT_NULL when they differ.
  HRESULT AlignmentFlag(Member m, VARIANT* r, bool model::Alignment::*flag) {
    return Get(m, r, [&](VARIANT* out) {
      if (const model::CellFormat* f = OneCellFormat()) {
        SetBool(out, f->alignment.*flag);
        return S_OK;
      }
      const model::Styles& styles = sheet_.wb->styles;
      Same<bool> v;
      VisitCells(sheet_.ws(), areas_, [&](int32_t, int32_t, const model::Cell& c) {
        return v.Add(styles.Format(c.style).alignment.*flag);
      });
      if (v.mixed) SetNull(out);
      else SetBool(out, v.value);
      return S_OK;
    });
  }

  // The formatting objects receive the sheet and the full list of areas, not this Range, so they
  // do not depend on its lifetime or its mode.
  HRESULT get_Interior(excel::Interior** r) override {
    return Get(Member::Range_Interior, r, [&](excel::Interior** out) {
      *out = NewCellInterior(coreRef(), sheet_, areas_).Detach();
      return S_OK;
    });
  }
  HRESULT get_Font(excel::Font** r) override {
    return Get(Member::Range_Font, r, [&](excel::Font** out) {
      *out = NewCellFont(coreRef(), sheet_, areas_).Detach();
      return S_OK;
    });
  }
  HRESULT get_Borders(excel::Borders** r) override {
    return Get(Member::Range_Borders, r, [&](excel::Borders** out) {
      *out = NewCellBorders(coreRef(), sheet_, areas_).Detach();
      return S_OK;
    });
  }
  HRESULT get_DisplayFormat(excel::DisplayFormat** r) override {
    return Get(Member::Range_DisplayFormat, r, [&](excel::DisplayFormat** out) -> HRESULT {
      if (core().VersionMajor() < 14) return DISP_E_MEMBERNOTFOUND;  // Excel 2010 and later only
      *out = NewDisplayFormat(coreRef(), sheet_, areas_).Detach();
      return S_OK;
    });
  }
  HRESULT get_Characters(VARIANT start, VARIANT length, excel::Characters** r) override {
    return Get(Member::Range_Characters, r, [&](excel::Characters** out) {
      // A length of -1 tells NewCellCharacters that none was given. An explicit negative length is
      // refused below, so a caller cannot pass that value in by accident. The text is that of the
      // first area's top left cell.
      LONG s = 1, n = -1;
      if (!IsMissing(start))
        if (HRESULT hr = ArgToLong(start, &s); FAILED(hr)) return hr;
      if (!IsMissing(length)) {
        if (HRESULT hr = ArgToLong(length, &n); FAILED(hr)) return hr;
        if (n < 0) return kXlError;
      }
      const RangeRef& a = areas_.front();
      *out = NewCellCharacters(coreRef(), sheet_, CellRef{a.top, a.left}, s, n).Detach();
      return S_OK;
    });
  }
  // Collects the sheet's rules that touch any of the range's areas, as indexes into
  // conditionalRules, so the list depends on that vector keeping its order.
  HRESULT get_FormatConditions(excel::FormatConditions** r) override {
    return Get(Member::Range_FormatConditions, r, [&](excel::FormatConditions** out) {
      const model::Worksheet& ws = sheet_.ws();
      std::vector<uint32_t> rules;
      for (uint32_t i = 0; i < ws.conditionalRules.size(); ++i) {
        const model::ConditionalRule& rule = ws.conditionalRules[i];
        // The flag ends both loops at the first overlap, so a rule that touches several areas is
        // listed once.
        bool hit = false;
        for (size_t k = 0; k < areas_.size() && !hit; ++k)
          for (const RangeRef& t : rule.appliesTo)
            if (t.intersects(areas_[k])) {
              hit = true;
              break;
            }
        if (hit) rules.push_back(i);
      }
      // Lower priority numbers come first, and rules with equal numbers keep the sheet's order.
      // Rules 0, 1 and 2 with priorities 3, 1 and 2 come out as 1, 2, 0.
      std::stable_sort(rules.begin(), rules.end(), [&](uint32_t x, uint32_t y) {
        return ws.conditionalRules[x].priority < ws.conditionalRules[y].priority;
      });
      *out = NewFormatConditions(coreRef(), sheet_, std::move(rules)).Detach();
      return S_OK;
    });
  }
  HRESULT get_Areas(excel::Areas** r) override {
    return Get(Member::Range_Areas, r, [&](excel::Areas** out) {
      *out = MakeCom<AreasObject>(coreRef(), sheet_, areas_).Detach();
      return S_OK;
    });
  }
  HRESULT Activate(VARIANT* r) override {
    return Get(Member::Range_Activate, r, [&](VARIANT* out) {
      HostCore& c = core();
      // Activating does not switch workbook or sheet: the range must already lie on the active
      // sheet of the active workbook, or the call fails and changes nothing.
      if (c.ActiveWorkbook() != sheet_.wb || sheet_.wb->activeSheet != sheet_.index) return kXlError;
      model::CellRef cell{areas_.front().top, areas_.front().left};
      // The cell is recorded twice, as the sheet view's active cell and at the end of the host's
      // list of activations. For a larger range it is the top left cell of the first area.
      sheet_.ws().view.activeCell = cell;
      c.activations.push_back(cell);
      SetBool(out, true);
      return S_OK;
    });
  }

 private:
  // Over a fixed model: what was taken ahead of a column or row of the used range.
  const CellsAhead::Extent* AheadColumn(int32_t col) {
    const CellsAhead* ahead = core().AheadOf(sheet_);
    return ahead ? ahead->Column(col) : nullptr;
  }
  const CellsAhead::Extent* AheadRow(int32_t row) {
    const CellsAhead* ahead = core().AheadOf(sheet_);
    return ahead ? ahead->Row(row) : nullptr;
  }

  HRESULT DoFind(const VARIANT& what, const VARIANT& after, const VARIANT& lookIn, const VARIANT& lookAt,
                 const VARIANT& searchOrder, LONG direction, const VARIANT& matchCase, excel::Range** out);

  SheetRef sheet_;
  // Must hold at least one area, since most members read front() without testing for an empty
  // list.
  AreaList areas_;
  RangeMode mode_;
  const model::CellFormat* format_ = nullptr;  // OneCellFormat's answer in spell formatSpell_
  uint32_t formatSpell_ = 0;
};

// Only A to Z are folded, so other letters, accented ones among them, compare by their exact code
// unit even when case is ignored.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Excel's wildcard match: '*' any run, '?' one character, '~' escapes the next.
bool Glob(std::u16string_view p, std::u16string_view s, bool matchCase) {
  // starP and starS remember the latest '*' and the text position it was met at; npos means none
  // so far. Going back to the latest star is enough, because an earlier one gains nothing by
  // taking more text.
  size_t pi = 0, si = 0, starP = std::u16string_view::npos, starS = 0;
  auto eq = [&](char16_t a, char16_t b) { return matchCase ? a == b : Fold(a) == Fold(b); };
  while (si < s.size()) {
    // The star is tested before the plain comparison, so a '*' in the pattern is a wildcard even
    // where the text has a '*' too.
    if (pi < p.size() && p[pi] == u'*') {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && p[pi] == u'~' && pi + 1 < p.size() && eq(p[pi + 1], s[si])) {
      // An escape uses two pattern characters for one of the text: "~?" matches a question mark
      // and nothing else.
      pi += 2;
      ++si;
    } else if (pi < p.size() && (p[pi] == u'?' || (p[pi] != u'~' && eq(p[pi], s[si])))) {
      ++pi;
      ++si;
    } else if (starP != std::u16string_view::npos) {
      // After a mismatch the last star takes one more character and matching resumes behind it.
      // With "*ab" on "aab", the 'b' fails against the second 'a', starS moves to 1, and "ab" then
      // matches to the end.
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  // The text is used up here, so the match holds if nothing but stars was left in the pattern.
  return pi == p.size();
}

HRESULT RangeObject::DoFind(const VARIANT& what, const VARIANT& after, const VARIANT& lookIn, const VARIANT& lookAt,
                            const VARIANT& searchOrder, LONG direction, const VARIANT& matchCase,
                            excel::Range** out) {
  std::u16string pattern;
  // A value that is not text, such as the number 5, is searched for by its text form. The pattern
  // is copied out before VariantClear frees the converted string.
  if (!ArgIsText(what, &pattern)) {
    VARIANT t;
    VariantInit(&t);
    if (FAILED(VariantChangeType(&t, &what, 0, VT_BSTR))) return kXlError;
    pattern = std::u16string(BstrView(t.bstrVal));
    VariantClear(&t);
  }
  LONG order = excel::xlByRows, in = excel::xlFormulas, at = excel::xlPart;
  bool mc = false;
  if (!IsMissing(searchOrder) && FAILED(ArgToLong(searchOrder, &order))) return kXlError;
  if (!IsMissing(lookIn) && FAILED(ArgToLong(lookIn, &in))) return kXlError;
  if (!IsMissing(lookAt) && FAILED(ArgToLong(lookAt, &at))) return kXlError;
  if (!IsMissing(matchCase) && FAILED(ArgToBool(matchCase, &mc))) return kXlError;
  // Any order other than xlByColumns searches by rows, and any direction other than xlPrevious
  // searches forward.
  const bool byRows = order != excel::xlByColumns;
  const bool previous = direction == excel::xlPrevious;
  // An empty search text becomes "*" and so finds any cell that has content.
  if (pattern.empty()) pattern.push_back(u'*');
  // A partial match is made into a whole match with stars: "ab" becomes "*ab*". A lone "*" is left
  // alone, since matchAll below recognises just that exact pattern.
  if (at != excel::xlWhole && pattern != u"*") {
    pattern.insert(pattern.begin(), u'*');
    pattern.push_back(u'*');
  }

  // Start after the After cell (the range's first cell by default); the After cell itself is
  // searched last.
  const RangeRef& area = areas_.front();
  CellRef start{area.top, area.left};
  if (!IsMissing(after)) {
    CComPtr<IHostRange> a = AsHostRange(ArgObject(after));
    if (!a) return kXlError;
    start = {a->HostAreas().front().top, a->HostAreas().front().left};
  }
  // Packs a position into one number that sorts in search order. Columns stay below 2^16 and rows
  // below 2^24, so the parts do not overlap. By rows, B3 gives 3 * 65536 + 2 = 196610; by columns,
  // 2 * 16777216 + 3 = 33554435.
  auto key = [&](int32_t row, int32_t col) {
    return byRows ? (int64_t(row) << 16) | col : (int64_t(col) << 24) | row;
  };
  const int64_t startKey = key(start.row, start.col);
  // best is the nearest match strictly beyond the start in the search direction. wrap is the match
  // a search from the area's far end would meet first, and it is used only when there is no best.
  bool have = false, haveWrap = false;
  int64_t bestKey = 0, wrapKey = 0;
  CellRef best, wrap;
  const model::Worksheet& ws = sheet_.ws();
  const bool matchAll = pattern == u"*";
  if (matchAll && previous && start == CellRef{area.top, area.left} && area == RangeRef{1, 1, model::kMaxRows, model::kMaxColumns}) {
    // Cells.Find("*", xlPrevious) from A1, how the last used row or column is found: nothing
    // lies before A1, so the search wraps round to the last cell with a value.
    const std::optional<CellRef> last = ws.LastValueCell(byRows);
    if (last) *out = NewRange(coreRef(), sheet_, AreaList(RangeRef::Cell(last->row, last->col))).Detach();
    return S_OK;
  }
  // Just the first area is searched. The result comes from comparing keys, so it does not depend
  // on the order in which the cells are visited.
  ws.ForEachCellIn(area, [&](int32_t row, int32_t col, const model::Cell& c) {
    if (c.type == model::CellType::Empty && !c.hasFormula) return;
    // "*" matches every text: the cell's text is only needed for other patterns.
    if (!matchAll) {
      // xlValues compares the text a cell shows; any other lookIn compares its formula text.
      std::u16string text = in == excel::xlValues ? CellText(core(), sheet_, row, col, c) : CellFormula(sheet_, row, col, c);
      if (!Glob(pattern, text, mc)) return;
    }
    int64_t k = key(row, col);
    // With matches in A1, A3 and A5, a search after A3 finds A5, and a search after A5 has no best
    // and wraps to A1. The wrap candidate may be the start cell itself, so a lone match there is
    // still found, last of all.
    if (!previous) {
      // The first cell after the start, else (wrapping) the first cell overall.
      if (k > startKey && (!have || k < bestKey)) { have = true; bestKey = k; best = {row, col}; }
      if (!haveWrap || k < wrapKey) { haveWrap = true; wrapKey = k; wrap = {row, col}; }
    } else {
      if (k < startKey && (!have || k > bestKey)) { have = true; bestKey = k; best = {row, col}; }
      if (!haveWrap || k > wrapKey) { haveWrap = true; wrapKey = k; wrap = {row, col}; }
    }
  });
  if (!have && !haveWrap) return S_OK;  // nothing found: null
  CellRef found = have ? best : wrap;
  *out = NewRange(coreRef(), sheet_, AreaList(RangeRef::Cell(found.row, found.col))).Detach();
  return S_OK;
}

}  // namespace

// Answers null for a null pointer and for an object that does not offer IHostRange, so callers
// test one result. QueryInterface has already added the reference that the returned pointer
// releases.
CComPtr<IHostRange> AsHostRange(IUnknown* p) {
  if (!p) return nullptr;
  CComPtr<IHostRange> r;
  if (FAILED(p->QueryInterface(IHostRange::iid, reinterpret_cast<void**>(&r)))) return nullptr;
  return r;
}

// The caller must pass at least one area. The list is moved into the object, so the new Range
// shares no area storage with the one it was made from.
CComPtr<excel::Range> NewRange(const CoreRef& core, const SheetRef& sheet, AreaList areas, RangeMode mode) {
  // One reference from the start (MakeCom would take a second one for the conversion).
  return CComPtr<excel::Range>(static_cast<excel::Range*>(new RangeObject(core, sheet, std::move(areas), mode)));
}

}  // namespace qg::host
