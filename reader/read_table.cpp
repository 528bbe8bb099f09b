#include "reader/read_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "link/import_context.h"
#include "options/registry.h"
#include "reader/cell_readers.h"
#include "reader/condition_ranges.h"
#include "reader/field_text.h"
#include "util/uti_func.h"
#include "res/resource.h"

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
  r.nTextFlags = 0;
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

void ReadTable(IImportContext* context, excel::Range* area, excel::_Workbook* workbook, excel::_Worksheet* sheet,
               LONG* row, LONG* column, const CString& areaAddress, const CString& sheetName, double* left,
               double* top, double* width, double* height, IImportProgress* progress) {
  QG_STEP(context);
  if (!progress) return;

  QG_STEP(context);
  const BOOL gridlines = sheet->GetPageSetup()->GetPrintGridlines() != VARIANT_FALSE;

  QG_STEP(context);
  *top = ToDouble(area->GetTop());
  *left = ToDouble(area->GetLeft());
  *width = ToDouble(area->GetWidth());
  *height = ToDouble(area->GetHeight());

  QG_STEP(context);
  const LONG rows = area->GetRows()->GetCount();
  const LONG columns = area->GetColumns()->GetCount();

  QG_STEP(context);
  CString sizeText;
  sizeText.Format(IDS_TABLE_SIZE, rows, columns);
  progress->SetText(sizeText);
  progress->SetTotal(rows * columns);

  QG_STEP(context);
  context->NotifyCompanion(rows, columns);

  context->SetLine(__LINE__);
  context->WriteLog(CString(workbook->GetFullName().str()), __LINE__);
  context->SetLine(__LINE__);
  context->WriteLog(sheetName, __LINE__);
  context->SetLine(__LINE__);
  context->WriteLog(areaAddress, __LINE__);

  QG_STEP(context);
  const LONG formulaFlag = static_cast<LONG>(CRegistry::GetProfileInt(kGlobalSection, u"TableObjOpt", 0));

  // One record, reused for every cell: filled with zeros once, then cleared of what each cell
  // wrote.
  CellRecord record;
  std::memset(&record, 0, sizeof record);
  // The values of the ranges the area's conditions judge against, read once for the area.
  CConditionRanges conditionRanges;
  // The cell's indexes for Item, as VT_I4 VARIANTs set in place for each cell.
  _variant_t rowIndex(0L);
  _variant_t columnIndex(0L);
  for (LONG r = 1; r <= rows; ++r) {
    *row = r;
    context->WriteLog(u"iRow ", r);
    rowIndex.lVal = r;
    for (LONG c = 1; c <= columns; ++c) {
      *column = c;
      context->WriteLog(u"iCol ", c);

      QG_STEP(context);
      ClearUsedCellRecord(record);
      record.cbSize = kCellRecordSize;
      CopyField(record.szAreaAddress, areaAddress);
      CopyField(record.szSheetName, sheetName);

      QG_STEP(context);
      columnIndex.lVal = c;
      CComPtr<excel::Range> cell = area->GetItem(rowIndex, columnIndex);

      QG_STEP(context);
      record.dWidth = ToDouble(cell->GetWidth());
      record.dHeight = ToDouble(cell->GetHeight());

      if (record.dWidth < CUtiFunc::kTolerance || record.dHeight < CUtiFunc::kTolerance) {
        progress->StepIt();
        context->SendToCompanion(&record, sizeof record);
        continue;
      }

      QG_STEP(context);
      CComPtr<excel::Range> mergeArea = cell->GetMergeArea();
      CComPtr<excel::Interior> interior = cell->GetInterior();
      CComPtr<excel::Font> font = cell->GetFont();
      CComPtr<excel::Borders> borders = cell->GetBorders();

      QG_STEP(context);
      const _bstr_t cellAddress = AbsoluteAddress(cell);
      CopyField(record.szAddress, cellAddress);
      // The address goes to the log as text only while the log is open.
      if (context->IsLogOpen()) context->WriteLog(CString(BstrView(cellAddress.GetBSTR())), __LINE__);

      QG_STEP(context);
      VARTYPE valueType = VT_EMPTY;
      int textLength = 0;
      ReadCellText(context, record, cell, formulaFlag, &valueType, &textLength);

      QG_STEP(context);
      ReadCellAlignment(record, cell, textLength, valueType);

      QG_STEP(context);
      record.dLeft = ToDouble(cell->GetLeft()) - *left;
      record.dTop = ToDouble(cell->GetTop()) - *top;

      QG_STEP(context);
      CopyField(record.szMergeAddress, AbsoluteAddress(mergeArea));
      record.dMergeWidth = ToDouble(mergeArea->GetWidth());
      record.dMergeHeight = ToDouble(mergeArea->GetHeight());

      QG_STEP(context);
      ReadCellFill(context, record, interior, workbook);

      QG_STEP(context);
      ReadCellBorders(context, record, borders, FALSE, gridlines);

      QG_STEP(context);
      CComPtr<excel::Font> cellFont = cell->GetFont();
      ReadCellFont(context, record, cellFont, cell, TRUE);

      QG_STEP(context);
      ApplyConditionalFormats(context, record, cell, workbook, sheet, &conditionRanges);

      progress->StepIt();
      QG_STEP(context);
      context->SendToCompanion(&record, sizeof record);
    }
    *column = columns + 1;
  }
  *row = rows + 1;
}
