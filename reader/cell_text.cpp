// The cell's displayed text, its formula and its alignment.
#include <algorithm>
#include <cstring>

#include "reader/cell_readers.h"
#include "reader/field_text.h"
#include "reader/variant_value.h"

namespace {

// Texts of this many units or more are not carried (before escaping).
constexpr std::size_t kMaxCarriedText = 4096;
// Formulas of this many units or more are not carried.
constexpr std::size_t kMaxCarriedFormula = 512;

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Value types that Excel aligns to the right under general alignment: every number, dates, and
// currency (a number in a currency format reaches Value as VT_CY; Excel shows it right-aligned
// like any other number).
bool IsRightAlignedNumber(VARTYPE type) {
  switch (type) {
    case VT_CY:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL:
    case VT_DATE:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
    case VT_INT:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::size_t EscapeCellText(std::u16string_view source, WCHAR* destination, std::size_t units) noexcept {
  if (units == 0) return 0;
  const std::size_t room = units - 1;  // the terminator's unit stays free
  source = BeforeNul(source);
  std::size_t out = 0;
  std::size_t i = 0;
  while (i < source.size()) {
    // Plain units go over in one copy, up to the next unit that needs care.
    std::size_t plain = i;
    while (plain < source.size() && !IsEscapedUnit(source[plain]) && !IsHighSurrogate(source[plain])) ++plain;
    const std::size_t n = std::min(plain - i, room - out);
    std::memcpy(destination + out, source.data() + i, n * sizeof(WCHAR));
    out += n;
    i += n;
    if (i < plain || i == source.size()) break;  // the field is full, or the text is done

    const WCHAR unit = source[i];
    if (IsEscapedUnit(unit)) {
      if (out + 2 > room) break;
      destination[out++] = u'\\';
      destination[out++] = unit;
      ++i;
    } else if (i + 1 < source.size() && IsLowSurrogate(source[i + 1])) {
      // A character outside the basic plane is copied whole or not at all.
      if (out + 2 > room) break;
      destination[out++] = unit;
      destination[out++] = source[i + 1];
      i += 2;
    } else {
      // A lone high surrogate is copied as the unit it is.
      if (out + 1 > room) break;
      destination[out++] = unit;
      ++i;
    }
  }
  destination[out] = 0;
  return out;
}

void ReadCellText(IImportContext* /*context*/, CellRecord& record, excel::Range* cell, LONG formulaFlag,
                  VARTYPE* valueType, int* textLength) {
  _variant_t holder;
  const _variant_t text = cell->GetText();
  const std::u16string_view view = VariantToText(text, holder);
  *textLength = static_cast<int>(std::min<std::size_t>(view.size(), 0x7FFFFFFF));
  if (!view.empty() && view.size() < kMaxCarriedText) EscapeCellText(view, record.szText);

  *valueType = cell->GetValue().vt;

  // A formula that cannot be read leaves szFormula empty; the cell goes on.
  try {
    const bool hasFormula = VariantToBool(cell->GetHasFormula()) != 0;
    if (formulaFlag != 0 && hasFormula) {
      const _variant_t formula = cell->GetFormula();
      const std::u16string_view formulaText = VariantToText(formula, holder);
      if (!formulaText.empty() && formulaText.size() < kMaxCarriedFormula) CopyToField(record.szFormula, formulaText);
    }
  } catch (...) {
  }
}

void ReadCellAlignment(CellRecord& record, excel::Range* cell, int textLength, VARTYPE valueType) {
  record.nOrientation = VariantToLong(cell->GetOrientation());
  record.nIndentLevel = VariantToLong(cell->GetIndentLevel());
  record.bWrapText = VariantToBool(cell->GetWrapText());
  record.nHAlign = VariantToLong(cell->GetHorizontalAlignment());

  // General alignment follows the content: text rotated upwards or downwards by its direction,
  // numbers, currency and dates to the right; text, booleans and errors keep general.
  if (textLength > 0 && record.nHAlign == excel::xlGeneral) {
    if (record.nOrientation == excel::xlUpward)
      record.nHAlign = excel::xlRight;
    else if (record.nOrientation == excel::xlDownward)
      record.nHAlign = excel::xlLeft;
    else if (IsRightAlignedNumber(valueType))
      record.nHAlign = excel::xlRight;
  }

  record.nVAlign = VariantToLong(cell->GetVerticalAlignment());

  // What the companion's text layout needs beyond the look: whether the cell holds a value (an
  // empty string stops a neighbour's overflow as any value does) and whether it shrinks its text.
  if (valueType != VT_EMPTY) record.nTextFlags |= kTextHasValue;
  if (VariantToBool(cell->GetShrinkToFit())) record.nTextFlags |= kTextShrinkToFit;
}
