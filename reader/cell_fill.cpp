// The fill of a cell, or of a met format condition.
#include <cmath>

#include "link/import_context.h"
#include "reader/cell_readers.h"
#include "reader/variant_value.h"

namespace {

// Excel 2007 is version 12: the first to report any colour, not only the palette's.
constexpr LONG kExcel2007 = 12;

// The palette colour of a 1-based index.
DWORD PaletteColor(excel::_Workbook* workbook, LONG index) {
  if (!workbook) _com_issue_error(E_POINTER);
  return static_cast<DWORD>(VariantToLong(workbook->GetColors(_variant_t(index))));
}

// A colour Excel reports as a double, truncated toward zero to 32 bits; one that does not fit
// is refused like any other value that cannot be converted.
DWORD TruncatedColor(double color) {
  const double t = std::trunc(color);
  if (!(t >= -2147483648.0 && t <= 4294967295.0)) _com_issue_error(DISP_E_OVERFLOW);
  return t < 0 ? static_cast<DWORD>(static_cast<LONG>(t)) : static_cast<DWORD>(t);
}

}  // namespace

void ReadCellFill(IImportContext* context, CellRecord& record, excel::Interior* interior, excel::_Workbook* workbook) {
  ReadCellFill(context->GetExcelVersion(), record, interior, workbook);
}

void ReadCellFill(LONG excelVersion, CellRecord& record, excel::Interior* interior, excel::_Workbook* workbook) {
  if (!interior) return;
  try {
    // A colour index without a value (a condition that sets no fill) ends the fill here.
    record.nFillColorIndex = VariantToLong(interior->GetColorIndex());

    if (excelVersion >= kExcel2007)
      record.crFillColor = TruncatedColor(VariantToDouble(interior->GetColor()));
    else if (record.nFillColorIndex > 0)
      record.crFillColor = PaletteColor(workbook, record.nFillColorIndex);

    const _variant_t pattern = interior->GetPattern();
    if (HasValue(pattern)) record.nPattern = VariantToLong(pattern);

    // A pattern colour is the exact colour from Excel 2007 on, like the fill colour (the palette
    // would turn #123456 into its nearest entry, #003366); before, it is the palette's.
    LONG patternIndex = excel::xlNone;
    const _variant_t patternColorIndex = interior->GetPatternColorIndex();
    if (HasValue(patternColorIndex)) patternIndex = VariantToLong(patternColorIndex);
    if (patternIndex == excel::xlNone || patternIndex == excel::xlAutomatic || patternIndex < 1)
      record.crPatternColor = 0;
    else if (excelVersion >= kExcel2007)
      record.crPatternColor = TruncatedColor(VariantToDouble(interior->GetPatternColor()));
    else
      record.crPatternColor = PaletteColor(workbook, patternIndex);
  } catch (...) {
  }
}
