#include "reader/read_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "addin/xqg_addin.h"
#include "import/progress_dialog.h"
#include "link/signal_dialog.h"
#include "options/registry.h"
#include "reader/cell_readers.h"
#include "reader/field_text.h"
#include "util/uti_func.h"

namespace {

double ToDouble(const _variant_t& v) { return static_cast<double>(v); }

// Copies text into a fixed field, cut so that the terminator stays inside the field and at a NUL
// in the text (field_text.h).
template <std::size_t N>
void CopyField(WCHAR (&field)[N], std::u16string_view text) {
  text = BeforeNul(text);
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n * sizeof(WCHAR));
  field[n] = 0;
}

// Zeroes a record that was zero before its last cell was read into it, as a fill of the whole
// record would: the fields before the strings whole, each string up to its terminator. The
// writers leave every unit after a terminator zero (field_text.h), so the rest of the 13 KB,
// nearly all of it, is zero still; filling it for every cell was a tenth of the reader's time.
template <std::size_t N>
void ClearString(WCHAR (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  std::memset(field, 0, std::min(n + 1, N) * sizeof(WCHAR));
}
void ClearUsedCellRecord(CellRecord& r) {
  std::memset(&r, 0, offsetof(CellRecord, szAddress));
  ClearString(r.szAddress);
  ClearString(r.szMergeAddress);
  ClearString(r.szText);
  ClearString(r.szFormula);
  ClearString(r.szFontRuns);
  ClearString(r.szFontName);
  ClearString(r.szAreaAddress);
  ClearString(r.szSheetName);
  r.nReserved2 = 0;
}

// Range.Address(True, True, xlA1); the arguments are the same for every cell.
_bstr_t AbsoluteAddress(excel::Range* range) {
  static const _variant_t kTrue(true);
  return range->GetAddress(kTrue, kTrue, excel::xlA1);
}

template <std::size_t N>
void CopyField(WCHAR (&field)[N], const CString& text) {
  CopyField(field, text.view());
}
template <std::size_t N>
void CopyField(WCHAR (&field)[N], const _bstr_t& text) {
  CopyField(field, BstrView(text.GetBSTR()));
}

}  // namespace

void ReadTable(CXQGAddin* addin, excel::Range* area, excel::_Workbook* workbook, excel::_Worksheet* sheet,
               LONG* row, LONG* column, const CString& areaAddress, const CString& sheetName, double* left,
               double* top, double* width, double* height, CProgressDialog* progress) {
  QG_STEP(addin);
  if (!progress) return;

  QG_STEP(addin);
  const BOOL gridlines = sheet->GetPageSetup()->GetPrintGridlines() != VARIANT_FALSE;

  QG_STEP(addin);
  *top = ToDouble(area->GetTop());
  *left = ToDouble(area->GetLeft());
  *width = ToDouble(area->GetWidth());
  *height = ToDouble(area->GetHeight());

  QG_STEP(addin);
  const LONG rows = area->GetRows()->GetCount();
  const LONG columns = area->GetColumns()->GetCount();

  QG_STEP(addin);
  CString sizeText;
  sizeText.Format(u"Table Size: %d rows X %d columns", rows, columns);
  progress->SetText(sizeText);
  progress->m_progress.SetRange32(0, rows * columns);
  progress->m_progress.SetPos(0);
  progress->m_progress.SetStep(1);

  QG_STEP(addin);
  if (addin->m_pSignalDlg) addin->m_pSignalDlg->NotifyCompanion(static_cast<WPARAM>(rows), static_cast<LPARAM>(columns));

  addin->m_nLine = __LINE__;
  addin->m_log.Write(CString(workbook->GetFullName().str()), __LINE__);
  addin->m_nLine = __LINE__;
  addin->m_log.Write(sheetName, __LINE__);
  addin->m_nLine = __LINE__;
  addin->m_log.Write(areaAddress, __LINE__);

  QG_STEP(addin);
  const LONG formulaFlag = static_cast<LONG>(CRegistry::GetProfileInt(kGlobalSection, u"TableObjOpt", 0));

  // One record, reused for every cell: filled with zeros once, then cleared of what each cell
  // wrote.
  CellRecord record;
  std::memset(&record, 0, sizeof record);
  // The cell's indexes for Item, as VT_I4 VARIANTs set in place for each cell.
  _variant_t rowIndex(0L);
  _variant_t columnIndex(0L);
  for (LONG r = 1; r <= rows; ++r) {
    *row = r;
    addin->m_log.Write(u"iRow ", r);
    rowIndex.lVal = r;
    for (LONG c = 1; c <= columns; ++c) {
      *column = c;
      addin->m_log.Write(u"iCol ", c);

      QG_STEP(addin);
      ClearUsedCellRecord(record);
      record.cbSize = kCellRecordSize;
      CopyField(record.szAreaAddress, areaAddress);
      CopyField(record.szSheetName, sheetName);

      QG_STEP(addin);
      columnIndex.lVal = c;
      CComPtr<excel::Range> cell = area->GetItem(rowIndex, columnIndex);

      QG_STEP(addin);
      record.dWidth = ToDouble(cell->GetWidth());
      record.dHeight = ToDouble(cell->GetHeight());

      if (record.dWidth < CUtiFunc::kTolerance || record.dHeight < CUtiFunc::kTolerance) {
        progress->m_progress.StepIt();
        if (addin->m_pSignalDlg) addin->m_pSignalDlg->SendToCompanion(&record, sizeof record);
        continue;
      }

      QG_STEP(addin);
      CComPtr<excel::Range> mergeArea = cell->GetMergeArea();
      CComPtr<excel::Interior> interior = cell->GetInterior();
      CComPtr<excel::Font> font = cell->GetFont();
      CComPtr<excel::Borders> borders = cell->GetBorders();

      QG_STEP(addin);
      const _bstr_t cellAddress = AbsoluteAddress(cell);
      CopyField(record.szAddress, cellAddress);
      // The address goes to the log as text only while the log is open.
      if (addin->m_log.IsOpen()) addin->m_log.Write(CString(BstrView(cellAddress.GetBSTR())), __LINE__);

      QG_STEP(addin);
      VARTYPE valueType = VT_EMPTY;
      int textLength = 0;
      ReadCellText(addin, record, cell, formulaFlag, &valueType, &textLength);

      QG_STEP(addin);
      ReadCellAlignment(record, cell, textLength, valueType);

      QG_STEP(addin);
      record.dLeft = ToDouble(cell->GetLeft()) - *left;
      record.dTop = ToDouble(cell->GetTop()) - *top;

      QG_STEP(addin);
      CopyField(record.szMergeAddress, AbsoluteAddress(mergeArea));
      record.dMergeWidth = ToDouble(mergeArea->GetWidth());
      record.dMergeHeight = ToDouble(mergeArea->GetHeight());

      QG_STEP(addin);
      ReadCellFill(addin, record, interior, workbook);

      QG_STEP(addin);
      ReadCellBorders(addin, record, borders, FALSE, gridlines);

      QG_STEP(addin);
      CComPtr<excel::Font> cellFont = cell->GetFont();
      ReadCellFont(addin, record, cellFont, cell, TRUE);

      QG_STEP(addin);
      ApplyConditionalFormats(addin, record, cell, workbook, sheet);

      progress->m_progress.StepIt();
      QG_STEP(addin);
      if (addin->m_pSignalDlg) addin->m_pSignalDlg->SendToCompanion(&record, sizeof record);
    }
    *column = columns + 1;
  }
  *row = rows + 1;
}
