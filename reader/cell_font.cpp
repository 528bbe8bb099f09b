// The font of a cell, or of a met format condition, and the font runs of a cell whose font
// changes inside its text.
#include "link/import_context.h"
#include "reader/cell_readers.h"
#include "reader/condition_item.h"
#include "reader/char_font.h"
#include "reader/field_text.h"
#include "reader/variant_value.h"

namespace {

// The font of the cell's first character, fetched on first use: a property without a single
// value over the cell falls back to it.
class CFirstCharacterFont {
 public:
  explicit CFirstCharacterFont(excel::Range* cell) : m_cell(cell) {}
  excel::Font* Get() {
    if (!m_font) m_font = m_cell->GetCharacters(_variant_t(1L), _variant_t(1L))->GetFont();
    return m_font;
  }

 private:
  excel::Range* m_cell;
  CComPtr<excel::Font> m_font;
};

// The run-splitting properties of one character's font: name, italic, bold and the script
// (subscript 1, then superscript 2 when both are set).
void ReadRunFont(excel::Font* font, CCharFont& run, bool sizes) {
  _variant_t holder;
  const _variant_t name = font->GetName();
  run.m_strName = CString(VariantToText(name, holder));
  run.m_bItalic = VariantToBool(font->GetItalic());
  run.m_bBold = VariantToBool(font->GetBold());
  run.m_nScript = 0;
  if (VariantToBool(font->GetSubscript())) run.m_nScript = 1;
  if (VariantToBool(font->GetSuperscript())) run.m_nScript = 2;
  run.m_dSize = 0;
  if (sizes) {
    const _variant_t size = font->GetSize();
    run.m_dSize = HasValue(size) ? VariantToDouble(size) : 0.0;
  }
}

// Walks the cell's text character by character (eight Excel calls each: the character, its font,
// five font properties and its text; a ninth for the size when the sizes differ, `sizes`) and writes the runs into szFontRuns. The first character
// also gives szFontName, bBold and bItalic. An error ends the walk; the runs written stay.
void BuildFontRuns(CellRecord& record, excel::Range* cell, bool sizes) {
  const LONG count = cell->GetCharacters(_variant_t(1L))->GetCount();
  CFontRunList runs(record.szFontRuns);
  CCharFont cur;
  CCharFont next;
  for (LONG i = 1; i <= count; ++i) {
    CComPtr<excel::Characters> character = cell->GetCharacters(_variant_t(i), _variant_t(1L));
    CComPtr<excel::Font> font = character->GetFont();
    if (i == 1) {
      ReadRunFont(font, cur, sizes);
      CopyToField(record.szFontName, cur.m_strName.view());
      record.bBold = cur.m_bBold;
      record.bItalic = cur.m_bItalic;
    } else {
      ReadRunFont(font, next, sizes);
      if (next != cur) {
        runs.Append(cur);
        cur = next;  // the end index runs on
      }
    }
    // The end index counts units of the escaped text: an escaped character takes two.
    const _bstr_t text = character->GetText();
    cur.m_nEnd += (text.length() > 0 && IsEscapedUnit(text.GetBSTR()[0])) ? 2 : 1;
    if (i == count) runs.Append(cur);
  }
}

// Whether one of the cell's format conditions sets the text colour `color`.
bool AConditionSetsColor(excel::Range* cell, DWORD color) {
  CComPtr<excel::FormatConditions> conditions = cell->GetFormatConditions();
  const LONG count = conditions->GetCount();
  for (LONG i = 1; i <= count; ++i) {
    CComPtr<excel::Font> font = CConditionItem(conditions->GetItem(_variant_t(i))).GetFont();
    if (!font) continue;  // a colour scale, data bar or icon set sets no text colour
    const _variant_t c = font->GetColor();
    if (HasValue(c) && static_cast<DWORD>(VariantToLong(c)) == color) return true;
  }
  return false;
}

}  // namespace

void ReadCellFont(IImportContext* context, CellRecord& record, excel::Font* font, excel::Range* cell,
                  BOOL cellFont) {
  if (!font) return;
  try {
    bool mixed = false, mixedSize = false;
    CFirstCharacterFont first(cell);
    // Without the cell's own font (a condition's font) a property without a value changes nothing.
    const bool fallBack = cellFont && cell;

    const _variant_t bold = font->GetBold();
    if (HasValue(bold))
      record.bBold = VariantToBool(bold);
    else
      mixed = true;

    const _variant_t italic = font->GetItalic();
    if (HasValue(italic))
      record.bItalic = VariantToBool(italic);
    else
      mixed = true;

    const _variant_t underline = font->GetUnderline();
    if (HasValue(underline)) {
      record.nUnderline = VariantToLong(underline);
    } else if (fallBack) {
      const _variant_t v = first.Get()->GetUnderline();
      record.nUnderline = HasValue(v) ? VariantToLong(v) : 0;
    }

    const _variant_t strike = font->GetStrikethrough();
    if (HasValue(strike)) {
      record.bStrikethrough = VariantToBool(strike);
    } else if (fallBack) {
      const _variant_t v = first.Get()->GetStrikethrough();
      record.bStrikethrough = HasValue(v) ? VariantToBool(v) : 0;
    }

    const _variant_t color = font->GetColor();
    if (HasValue(color)) {
      record.crFontColor = static_cast<DWORD>(VariantToLong(color));
    } else if (fallBack) {
      const _variant_t v = first.Get()->GetColor();
      record.crFontColor = HasValue(v) ? static_cast<DWORD>(VariantToLong(v)) : 0;
    }

    // A condition's font sets only the five fields above.
    if (!cellFont) return;

    const _variant_t size = font->GetSize();
    if (HasValue(size)) {
      record.dFontSize = VariantToDouble(size);
    } else if (cell) {
      const _variant_t v = first.Get()->GetSize();
      record.dFontSize = HasValue(v) ? VariantToDouble(v) : 0.0;
      mixed = mixedSize = true;  // the runs carry each size
    }

    // The cell-level script is not carried; only its lack of a single value matters.
    if (!HasValue(font->GetSuperscript())) mixed = true;
    if (!HasValue(font->GetSubscript())) mixed = true;

    const _variant_t name = font->GetName();
    if (HasValue(name)) {
      _variant_t holder;
      CopyToField(record.szFontName, VariantToText(name, holder));
    } else {
      mixed = true;
    }

    if (mixed && cell) BuildFontRuns(record, cell, mixedSize);

    // The colour the cell shows, where Excel tells it (2010 and later): a number format's section
    // colour ([Red]) over the cell's own. A colour that one of the cell's conditions sets is left
    // to ApplyConditionalFormats, which lays the met conditions over the record afterwards.
    if (context && cell && context->GetExcelVersion() >= 14) {
      const _variant_t shown = cell->GetDisplayFormat()->GetFont()->GetColor();
      if (HasValue(shown)) {
        const DWORD color = static_cast<DWORD>(VariantToLong(shown));
        if (color != record.crFontColor && !AConditionSetsColor(cell, color)) record.crFontColor = color;
      }
    }
  } catch (...) {
  }
}
