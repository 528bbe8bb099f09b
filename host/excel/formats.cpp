// Font, Characters, Interior, Borders and Border of cells and of format conditions.
#include <algorithm>
#include <new>

#include "host/excel/internal/args.h"
#include "host/excel/internal/cell_formats.h"
#include "host/excel/internal/cells.h"
#include "host/excel/internal/conditions.h"
#include "host/excel/internal/objects.h"

namespace qg::host {

using model::CellRef;
using model::RangeRef;
namespace xlc = model::xlc;

namespace {

// The caller passes the codes for automatic and for no colour because the properties differ: a
// font reports xlAutomatic for both, while a fill or a border reports xlNone for a missing colour.
int32_t ColorIndexOf(const model::Workbook& wb, const model::Color& c, int32_t automatic, int32_t none) {
  switch (c.kind) {
    case model::Color::Kind::Automatic: return automatic;
    case model::Color::Kind::None: return none;
    case model::Color::Kind::Rgb: break;
  }
  // An index within the 56 palette entries is returned as stored. Other values say nothing usable
  // here, and the index is searched from the RGB value.
  if (c.paletteIndex >= 1 && c.paletteIndex <= 56) return c.paletteIndex;
  // A sheet has few colours of its own: the nearest indexes of the last few are kept, with
  // the palette they were found in.
  struct Match {
    model::Rgb rgb;
    int32_t index;
  };
  // Kept per thread, so no lock is needed. The palette is held as a copy and compared by content:
  // workbooks with equal palettes share the matches, and a changed palette drops them.
  thread_local model::Palette palette{};
  thread_local Match matches[4];
  thread_local size_t count = 0, next = 0;
  if (palette != wb.palette) {
    palette = wb.palette;
    count = next = 0;
  }
  for (size_t i = 0; i < count; ++i)
    if (matches[i].rgb == c.rgb) return matches[i].index;
  const int32_t index = model::NearestPaletteIndex(wb.palette, c.rgb);
  // The four slots are filled in turn: a fifth colour overwrites slot 0, the oldest, while count
  // stays at 4.
  matches[next] = {c.rgb, index};
  next = (next + 1) % std::size(matches);
  count = std::min(count + 1, std::size(matches));
  return index;
}

// Whether the cell's own number format gives its text a colour in some section.
bool OwnFormatHasColors(HostCore& core, const model::Workbook& wb, uint32_t style) {
  const model::Styles& styles = wb.styles;
  auto find = [&] {
    return core.cellText->FormatHasColors(styles.NumberFormatCode(styles.Format(style).numberFormat));
  };
  if (!core.modelFixed) return find();
  HostCore::StyleColors& known = core.styleColors;
  if (known.wb != &wb || known.spell != core.fixedSpell) {
    known.wb = &wb;
    known.spell = core.fixedSpell;
    known.hasColors.assign(styles.formats.size(), -1);
  }
  if (style >= known.hasColors.size()) return find();
  int8_t& k = known.hasColors[style];
  if (k < 0) k = find() ? 1 : 0;
  return k == 1;
}

// ---- Font ------------------------------------------------------------------------------------

// Cells: a range's own fonts; Display: the same as the cells show (Range.DisplayFormat.Font),
// with the met conditional formats and the number format's colour.
enum class FontKind : uint8_t { Cells, CellChars, Condition, ShapeText, Display };

// Visits the fonts of a run [s, e) of a rich string: each run's font, and the cell's font for
// the characters no run covers.
template <class F>
bool VisitRuns(const model::Styles& styles, std::span<const model::TextRun> runs, const model::Font& cellFont,
               size_t s, size_t e, F&& f) {
  if (s >= e) {
    // An empty span reports the font at its position.
    for (const model::TextRun& r : runs)
      if (s >= r.start && s < size_t(r.start) + r.length)
        return f(r.font >= 0 && size_t(r.font) < styles.fonts.size() ? styles.fonts[size_t(r.font)] : cellFont);
    return f(cellFont);
  }
  // Relies on runs sorted by start and not overlapping. For a run over [2, 4) in a text of six
  // characters, f gets the cell's font for 0 to 1, the run's font for 2 to 3 and the cell's font
  // again for 4 to 5.
  size_t pos = s;
  for (const model::TextRun& r : runs) {
    size_t rs = r.start, re = size_t(r.start) + r.length;
    // Runs that end before the current position or start after the span have no part in it.
    if (re <= pos || rs >= e) continue;
    // A false answer from f ends the visit at once, and the false is passed on so that a visit
    // over several cells can stop too.
    if (rs > pos && !f(cellFont)) return false;
    const model::Font& font =
        r.font >= 0 && size_t(r.font) < styles.fonts.size() ? styles.fonts[size_t(r.font)] : cellFont;
    if (!f(font)) return false;
    pos = std::min(re, e);
    if (pos >= e) break;
  }
  if (pos < e) return f(cellFont);
  return true;
}

class FontObject final : public XlObject<FontObject, excel::Font> {
 public:
  QG_XL_TYPE_NAME("Font")
  FontObject(CoreRef core, FontKind kind, SheetRef sheet) : XlObject(std::move(core)), kind_(kind), sheet_(sheet) {}
  // A font that is a part of another object (a DisplayFormat's) lives as long as it and shares
  // its references.
  FontObject(IUnknown& owner, CoreRef core, FontKind kind, SheetRef sheet) : FontObject(std::move(core), kind, sheet) {
    owner_ = &owner;
  }
  ULONG AddRef() override { return owner_ ? owner_->AddRef() : XlObject::AddRef(); }
  ULONG Release() override { return owner_ ? owner_->Release() : XlObject::Release(); }

  AreaList areas;       // Cells
  CellRef cell;         // CellChars
  size_t start = 0;     // CellChars, ShapeText: 0-based
  size_t length = 0;
  uint32_t rule = 0;    // Condition
  ShapePath shape;      // ShapeText
  // Over a fixed model: the font of the one cell, worked out ahead (OneCellFont's answer).
  void KeepFont(const model::Font* font) {
    // The pointer is used only while core().fixedSpell still has the value stored with it. A null
    // font is an answer as well: it says that the cell has no single font, and the properties then
    // fold over the runs.
    font_ = font;
    fontSpell_ = core().fixedSpell;
  }

  HRESULT get_Bold(VARIANT* r) override {
    return Prop(Member::Font_Bold, r, [](const model::Font& f) { return f.bold; },
                [](const model::DxfFont& d) { return d.bold; });
  }
  HRESULT get_Italic(VARIANT* r) override {
    return Prop(Member::Font_Italic, r, [](const model::Font& f) { return f.italic; },
                [](const model::DxfFont& d) { return d.italic; });
  }
  HRESULT get_Underline(VARIANT* r) override {
    return Prop(Member::Font_Underline, r, [](const model::Font& f) { return f.underline; },
                [](const model::DxfFont& d) { return d.underline; });
  }
  HRESULT get_Strikethrough(VARIANT* r) override {
    return Prop(Member::Font_Strikethrough, r, [](const model::Font& f) { return f.strikethrough; },
                [](const model::DxfFont& d) { return d.strikethrough; });
  }
  HRESULT get_Color(VARIANT* r) override {
    // Automatic text is black.
    const model::Workbook& wb = *sheet_.wb;
    return Prop(
        Member::Font_Color, r, [](const model::Font& f) { return double(f.color.rgbOr(0)); },
        [](const model::DxfFont& d) -> std::optional<double> {
          if (!d.color) return std::nullopt;
          return double(d.color->rgbOr(0));
        },
        [&](int32_t index) { return double(wb.PaletteColor(index)); });
  }
  HRESULT get_ColorIndex(VARIANT* r) override {
    const model::Workbook& wb = *sheet_.wb;
    return Prop(
        Member::Font_ColorIndex, r,
        [&](const model::Font& f) { return ColorIndexOf(wb, f.color, xlc::xlAutomatic, xlc::xlAutomatic); },
        [&](const model::DxfFont& d) -> std::optional<int32_t> {
          if (!d.color) return std::nullopt;
          return ColorIndexOf(wb, *d.color, xlc::xlAutomatic, xlc::xlAutomatic);
        },
        [](int32_t index) { return index; });
  }
  HRESULT get_Size(VARIANT* r) override {
    return Prop(Member::Font_Size, r, [](const model::Font& f) { return f.size; },
                [](const model::DxfFont& d) { return d.size; });
  }
  HRESULT get_Superscript(VARIANT* r) override {
    return Prop(Member::Font_Superscript, r, [](const model::Font& f) { return f.script == model::Script::Superscript; },
                [](const model::DxfFont& d) -> std::optional<bool> {
                  if (!d.script) return std::nullopt;
                  return *d.script == model::Script::Superscript;
                });
  }
  HRESULT get_Subscript(VARIANT* r) override {
    return Prop(Member::Font_Subscript, r, [](const model::Font& f) { return f.script == model::Script::Subscript; },
                [](const model::DxfFont& d) -> std::optional<bool> {
                  if (!d.script) return std::nullopt;
                  return *d.script == model::Script::Subscript;
                });
  }
  HRESULT get_Name(VARIANT* r) override {
    return Prop(Member::Font_Name, r, [](const model::Font& f) { return f.name; },
                [](const model::DxfFont& d) { return d.name; });
  }

 private:
  // The overloads pick the VARIANT's type from what the picker returns, so changing a picker's
  // return type also changes the type the caller receives.
  static void Put(VARIANT* out, bool v) { SetBool(out, v); }
  static void Put(VARIANT* out, int32_t v) { SetI4(out, v); }
  static void Put(VARIANT* out, double v) { SetR8(out, v); }
  static void Put(VARIANT* out, const std::u16string& v) { SetBstr(out, v); }

  // No colour of a number format's section: the properties other than the colour.
  struct NoSectionColor {
    template <class T = int>
    std::optional<T> operator()(int32_t) const { return std::nullopt; }
  };

  // One font property: the value every font of the source agrees on, VT_NULL when they differ
  // (a rich-text cell mixing bold and plain) or, for a condition, when it does not set it. What
  // a cell shows takes a met condition's value first, then for the colour its number format's
  // (pickSection, from the section's palette index), then its own.
  template <class Pick, class PickDxf, class PickSection = NoSectionColor>
  HRESULT Prop(Member m, VARIANT* r, Pick pick, PickDxf pickDxf, PickSection pickSection = {}) {
    return Get(m, r, [&](VARIANT* out) -> HRESULT {
      using T = std::decay_t<decltype(pick(std::declval<const model::Font&>()))>;
      if (kind_ == FontKind::Display) {
        constexpr bool kColor = !std::is_same_v<PickSection, NoSectionColor>;
        Same<T> same;
        const model::Workbook& wb = *sheet_.wb;
        const model::Styles& styles = wb.styles;
        const bool conditions = !sheet_.ws().conditionalRules.empty();
        VisitCells(sheet_.ws(), areas, [&](int32_t row, int32_t col, const model::Cell& c) {
          ConditionLook look;
          if (conditions)
            look = MetConditionLook(core(), sheet_, row, col, kColor ? kWantFont | kWantNumberFormat : kWantFont);
          if (auto v = pickDxf(look.font)) return same.Add(T(*v));
          if constexpr (kColor) {
            if (c.type != model::CellType::Empty &&
                (look.numberFormat ? core().cellText->FormatHasColors(*look.numberFormat)
                                   : OwnFormatHasColors(core(), wb, c.style))) {
              const int index = CellLook(core(), sheet_, row, col, c, look.numberFormat).colorIndex;
              if (index != 0) return same.Add(T(pickSection(index)));
            }
          }
          const model::Font& cellFont = styles.FontOf(styles.Format(c.style));
          if (c.type == model::CellType::String && wb.strings.IsRich(c.string))
            return VisitRuns(styles, wb.strings.Runs(c.string), cellFont, 0, wb.strings.Get(c.string).size(),
                             [&](const model::Font& f) { return same.Add(pick(f)); });
          return same.Add(pick(cellFont));
        });
        if (same.mixed || !same.any) SetNull(out);
        else Put(out, same.value);
        return S_OK;
      }
      // The one cell's font, kept in this spell of a fixed model (OneCellFont).
      if (fontSpell_ && fontSpell_ == core().fixedSpell && font_) {
        Put(out, pick(*font_));
        return S_OK;
      }
      if (kind_ == FontKind::Condition) {
        const model::DxfFont* d = DxfFontOf();
        if (!d) return kXlError;
        auto v = pickDxf(*d);
        if (!v) SetNull(out);
        else Put(out, T(*v));
        return S_OK;
      }
      if (const model::Font* f = OneCellFont()) {
        Put(out, pick(*f));
        return S_OK;
      }
      Same<T> same;
      if (!Visit([&](const model::Font& f) { return same.Add(pick(f)); })) return kXlError;
      if (same.mixed || !same.any) SetNull(out);
      else Put(out, same.value);
      return S_OK;
    });
  }

  // Over a fixed model, the one font of a one-cell source without rich text (what the table
  // reader asks about), found at the first property asked; null for any other source.
  const model::Font* OneCellFont() {
    // While the model can change, a kept pointer could refer to a font that is no longer the
    // cell's, so nothing is kept then.
    if (!core().modelFixed) return nullptr;
    // May return a kept null, which spares a rich-text cell a second search and sends it straight
    // to the fold.
    if (fontSpell_ == core().fixedSpell) return font_;
    return FindOneCellFont();
  }
  // Kept out of line because a one-cell source comes here once per spell; afterwards the
  // comparison in OneCellFont is enough.
  [[gnu::noinline]] const model::Font* FindOneCellFont() {
    if (kind_ != FontKind::Cells || areas.size() != 1 || !areas.front().single()) return nullptr;
    // The spell is stored whatever the result, so a null from PlainCellFont is remembered as well.
    // Font and spell have to be set together.
    font_ = PlainCellFont(*sheet_.wb, sheet_.ws().GetCell(areas.front().top, areas.front().left));
    fontSpell_ = core().fixedSpell;
    return font_;
  }

  // Null means that the rule no longer exists. A rule without a valid format index gets kNone, an
  // empty font on which each property is unset, so its properties read as VT_NULL and not as
  // errors.
  const model::DxfFont* DxfFontOf() const {
    const model::Worksheet& ws = sheet_.ws();
    if (rule >= ws.conditionalRules.size()) return nullptr;
    static const model::DxfFont kNone;
    int32_t dxf = ws.conditionalRules[rule].dxf;
    const auto& dxfs = sheet_.wb->styles.dxfs;
    return dxf >= 0 && size_t(dxf) < dxfs.size() ? &dxfs[size_t(dxf)].font : &kNone;
  }

  // Calls f for each font of the source; false when the source no longer exists.
  template <class F>
  bool Visit(F&& f) {
    const model::Workbook& wb = *sheet_.wb;
    const model::Styles& styles = wb.styles;
    const model::Worksheet& ws = sheet_.ws();
    switch (kind_) {
      case FontKind::Cells:
        VisitCells(ws, areas, [&](int32_t, int32_t, const model::Cell& c) {
          const model::Font& cellFont = styles.FontOf(styles.Format(c.style));
          if (c.type == model::CellType::String && wb.strings.IsRich(c.string)) {
            size_t len = wb.strings.Get(c.string).size();
            return VisitRuns(styles, wb.strings.Runs(c.string), cellFont, 0, len, f);
          }
          return f(cellFont);
        });
        return true;
      case FontKind::CellChars: {
        model::Cell c = ws.GetCell(cell.row, cell.col);
        const model::Font& cellFont = styles.FontOf(styles.Format(c.style));
        if (c.type == model::CellType::String && wb.strings.IsRich(c.string))
          VisitRuns(styles, wb.strings.Runs(c.string), cellFont, start, start + length, f);
        else
          f(cellFont);
        return true;
      }
      case FontKind::ShapeText: {
        const model::Shape* s = ResolveShape(sheet_, shape);
        if (!s) return false;
        const model::ShapeText& t = s->text;
        if (length == 0) {
          f(t.FontAt(start));
          return true;
        }
        size_t pos = start, end = start + length;
        for (const model::ShapeTextRun& run : t.runs) {
          size_t rs = run.start, re = size_t(run.start) + run.length;
          if (re <= pos || rs >= end) continue;
          if (rs > pos && !f(t.defaultFont)) return true;
          if (!f(run.font)) return true;
          pos = std::min(re, end);
          if (pos >= end) break;
        }
        if (pos < end) f(t.runs.empty() ? t.defaultFont : t.FontAt(pos));
        return true;
      }
      case FontKind::Condition: case FontKind::Display: return true;  // answered in Prop
    }
    return true;
  }

  FontKind kind_;
  SheetRef sheet_;
  IUnknown* owner_ = nullptr;  // the object this font is a part of, if any
  uint32_t fontSpell_ = 0;  // the spell of the fixed model in which font_ is OneCellFont's answer
  // Borrowed from the workbook's styles and not owned. It may be null while fontSpell_ is current,
  // so both have to be checked.
  const model::Font* font_ = nullptr;
};

// ---- DisplayFormat ---------------------------------------------------------------------------

class DisplayFormatObject final : public XlObject<DisplayFormatObject, excel::DisplayFormat> {
 public:
  QG_XL_TYPE_NAME("DisplayFormat")
  DisplayFormatObject(CoreRef core, SheetRef sheet, const AreaList& areas)
      : XlObject(std::move(core)),
        font_(*static_cast<excel::DisplayFormat*>(this), coreRef(), FontKind::Display, sheet) {
    font_.areas = areas;
  }

  HRESULT get_Font(excel::Font** r) override {
    return Get(Member::DisplayFormat_Font, r, [&](excel::Font** out) {
      font_.AddRef();
      *out = &font_;
      return S_OK;
    });
  }

 private:
  FontObject font_;  // a part: the same font is handed out every time
};

// ---- Characters ------------------------------------------------------------------------------

class CharactersObject final : public XlObject<CharactersObject, excel::Characters> {
 public:
  QG_XL_TYPE_NAME("Characters")
  CharactersObject(CoreRef core, SheetRef sheet, CellRef cell, int64_t start, int64_t length)
      : XlObject(std::move(core)), sheet_(sheet), cell_(cell), start_(start), length_(length) {}

  HRESULT get_Count(LONG* r) override {
    // Each getter works the span out again, so over a changing model the count and the text follow
    // the cell's present content.
    return Get(Member::Characters_Count, r, [&](LONG* out) {
      auto [s, e, text] = Span();
      *out = LONG(e - s);
      return S_OK;
    });
  }
  HRESULT get_Font(excel::Font** r) override {
    return Get(Member::Characters_Font, r, [&](excel::Font** out) {
      auto [s, e, text] = Span();
      // The font object receives the offsets as they are now. An empty span is passed on with
      // length 0, for which VisitRuns reports the font at that position.
      auto f = MakeCom<FontObject>(coreRef(), FontKind::CellChars, sheet_);
      f->cell = cell_;
      f->start = s;
      f->length = e - s;
      *out = f.Detach();
      return S_OK;
    });
  }
  HRESULT get_Text(BSTR* r) override {
    return Get(Member::Characters_Text, r, [&](BSTR* out) {
      auto [s, e, text] = Span();
      *out = AllocBstr(std::u16string_view(text).substr(s, e - s));
      return S_OK;
    });
  }

 private:
  // Offsets are 0-based with e one past the end, and s <= e <= text.size() holds, so e - s can be
  // used as a length without a check.
  struct Spanned {
    size_t s, e;
    std::u16string text;
  };
  // Turns the 1-based start and the length into offsets within the text. In a text of five
  // characters, start 2 and length 3 give [1, 4), and start 9 gives the empty span [5, 5).
  Spanned Span() {
    model::Cell c = sheet_.ws().GetCell(cell_.row, cell_.col);
    std::u16string text = CellCharactersText(core(), sheet_, cell_.row, cell_.col, c);
    size_t len = text.size();
    size_t s = size_t(std::clamp<int64_t>(start_ - 1, 0, int64_t(len)));
    // A negative length means up to the end of the text; a length that is too large is cut off
    // there.
    size_t e = length_ < 0 ? len : size_t(std::min<int64_t>(int64_t(len), int64_t(s) + length_));
    return {s, e, std::move(text)};
  }

  SheetRef sheet_;
  CellRef cell_;
  int64_t start_, length_;
};

// ---- Interior --------------------------------------------------------------------------------

class InteriorObject final : public XlObject<InteriorObject, excel::Interior> {
 public:
  QG_XL_TYPE_NAME("Interior")
  InteriorObject(CoreRef core, SheetRef sheet, bool condition) : XlObject(std::move(core)), sheet_(sheet), condition_(condition) {}
  // Used for cells; a condition uses rule instead and leaves this empty.
  AreaList areas;
  // Index into the sheet's conditionalRules, read only when condition_ is set.
  uint32_t rule = 0;

  HRESULT get_ColorIndex(VARIANT* r) override {
    const model::Workbook& wb = *sheet_.wb;
    return Prop(Member::Interior_ColorIndex, r,
                [&](const model::Fill& f) {
                  // The pattern decides before the colour: a fill without a pattern reports xlNone
                  // whatever colour is stored with it.
                  return f.pattern == xlc::xlPatternNone ? xlc::xlNone
                                                         : ColorIndexOf(wb, f.color, xlc::xlAutomatic, xlc::xlNone);
                },
                [&](const model::DxfFill& d) -> std::optional<int32_t> {
                  if (!d.color) return std::nullopt;
                  return ColorIndexOf(wb, *d.color, xlc::xlAutomatic, xlc::xlNone);
                });
  }
  HRESULT get_Color(VARIANT* r) override {
    // Without a fill Excel 2007 and later report white.
    return Prop(Member::Interior_Color, r,
                [](const model::Fill& f) {
                  return double(f.pattern == xlc::xlPatternNone ? model::kWhite : f.color.rgbOr(model::kWhite));
                },
                [](const model::DxfFill& d) -> std::optional<double> {
                  // The condition leaves the colour alone, which is not the same as having no
                  // fill, so the answer is VT_NULL and not white.
                  if (!d.color) return std::nullopt;
                  return double(d.color->rgbOr(model::kWhite));
                });
  }
  HRESULT get_Pattern(VARIANT* r) override {
    return Prop(Member::Interior_Pattern, r, [](const model::Fill& f) { return f.pattern; },
                [](const model::DxfFill& d) -> std::optional<int32_t> {
                  // A stated pattern wins. A condition that gives just a colour still fills the
                  // cell, so it reports a solid pattern; with neither there is nothing to report.
                  if (d.pattern) return *d.pattern;
                  if (d.color) return xlc::xlPatternSolid;
                  return std::nullopt;
                });
  }
  HRESULT get_PatternColorIndex(VARIANT* r) override {
    const model::Workbook& wb = *sheet_.wb;
    return Prop(Member::Interior_PatternColorIndex, r,
                [&](const model::Fill& f) { return ColorIndexOf(wb, f.patternColor, xlc::xlAutomatic, xlc::xlAutomatic); },
                [&](const model::DxfFill& d) -> std::optional<int32_t> {
                  if (!d.patternColor) return std::nullopt;
                  return ColorIndexOf(wb, *d.patternColor, xlc::xlAutomatic, xlc::xlAutomatic);
                });
  }
  HRESULT get_PatternColor(VARIANT* r) override {
    // An automatic pattern colour reads as black, where an automatic fill colour reads as white.
    return Prop(Member::Interior_PatternColor, r, [](const model::Fill& f) { return double(f.patternColor.rgbOr(0)); },
                [](const model::DxfFill& d) -> std::optional<double> {
                  if (!d.patternColor) return std::nullopt;
                  return double(d.patternColor->rgbOr(0));
                });
  }

 private:
  static void Put(VARIANT* out, int32_t v) { SetI4(out, v); }
  static void Put(VARIANT* out, double v) { SetR8(out, v); }

  template <class Pick, class PickDxf>
  HRESULT Prop(Member m, VARIANT* r, Pick pick, PickDxf pickDxf) {
    return Get(m, r, [&](VARIANT* out) -> HRESULT {
      using T = std::decay_t<decltype(pick(std::declval<const model::Fill&>()))>;
      // The one cell's fill, kept in this spell of a fixed model (see below).
      if (fillSpell_ && fillSpell_ == core().fixedSpell) {
        // No null check is needed: fillSpell_ gets its value only after fill_ has been set,
        // further down.
        Put(out, pick(*fill_));
        return S_OK;
      }
      const model::Styles& styles = sheet_.wb->styles;
      if (condition_) {
        const model::Worksheet& ws = sheet_.ws();
        // Rules are addressed by index, so one that lies past the end of the list is reported as
        // an error and not read.
        if (rule >= ws.conditionalRules.size()) return kXlError;
        int32_t dxf = ws.conditionalRules[rule].dxf;
        // Stands in for a rule without a valid format: nothing is set in it, so each property
        // answers VT_NULL.
        static const model::DxfFill kNone;
        const model::DxfFill& d = dxf >= 0 && size_t(dxf) < styles.dxfs.size() ? styles.dxfs[size_t(dxf)].fill : kNone;
        auto v = pickDxf(d);
        if (!v) SetNull(out);
        else Put(out, T(*v));
        return S_OK;
      }
      // Restricted to a fixed model because an address inside the styles is kept. In a model that
      // can change, the single cell takes the fold below like any other range.
      if (core().modelFixed && areas.size() == 1 && areas.front().single()) {
        // Over a fixed model the one cell's fill, found for the first property, serves the
        // others.
        if (fillSpell_ != core().fixedSpell) {
          // Fill and spell are set together, fill first; the quick check at the top of this method
          // relies on that.
          fill_ = &styles.FillOf(styles.Format(sheet_.ws().GetCell(areas.front().top, areas.front().left).style));
          fillSpell_ = core().fixedSpell;
        }
        Put(out, pick(*fill_));
        return S_OK;
      }
      Same<T> same;
      // Visits the cells of all areas and hands on the result of Add, which decides whether to
      // continue.
      VisitCells(sheet_.ws(), areas, [&](int32_t, int32_t, const model::Cell& c) {
        return same.Add(pick(styles.FillOf(styles.Format(c.style))));
      });
      if (same.mixed || !same.any) SetNull(out);
      else Put(out, same.value);
      return S_OK;
    });
  }

  SheetRef sheet_;
  bool condition_;
  const model::Fill* fill_ = nullptr;  // the one cell's, in spell fillSpell_ of the fixed model
  uint32_t fillSpell_ = 0;
};

// ---- Borders ---------------------------------------------------------------------------------

// The line a cell shows on one side, with the cells looked up in the sheet.
const model::BorderLine& EdgeLine(const model::Worksheet& ws, const model::Styles& styles, int32_t row, int32_t col,
                                  int side /* 0 left, 1 top, 2 bottom, 3 right */) {
  // EdgeLineCode works on style numbers and asks for them through the lambda, so it can consult
  // cells other than the one named. LineOf then turns its code into a line of the styles.
  return LineOf(styles, EdgeLineCode(styles, [&](int32_t r, int32_t c) { return ws.GetCell(r, c).style; }, row, col, side));
}

// The two classes need each other: a Border refers to its owner, and the owner sets aside room for
// Border objects. Border members that use the owner are therefore defined after BordersObject.
class BordersObject;

// A Border is a part of the Borders it came from: it lives inside that object, as long as it,
// and its references are the Borders' references (holding a Border keeps its Borders alive).
// Its range, sheet and condition are the Borders'. The add-in asks for six Border objects per
// cell; as parts they cost neither an allocation nor copies of the range.
class BorderObject final : public XlObject<BorderObject, excel::Border> {
 public:
  QG_XL_TYPE_NAME("Border")
  BorderObject(BordersObject& owner, int32_t index);
  // A Border has no reference count of its own. Both calls go to the owner, whose destructor ends
  // the part; a part must not delete itself.
  ULONG AddRef() override;
  ULONG Release() override;
  // Over a fixed model: the line of the one cell, worked out ahead.
  void KeepLine(const model::BorderLine& line) {
    // Takes a copy, so the line passed in need not outlive the call. It counts until the spell of
    // the fixed model changes.
    line_ = line;
    lineSpell_ = core().fixedSpell;
  }

  HRESULT get_LineStyle(VARIANT* r) override {
    return Prop(Member::Border_LineStyle, r, [](const model::BorderLine& l) { return model::ExcelLineStyle(l.style); });
  }
  HRESULT get_Weight(VARIANT* r) override {
    return Prop(Member::Border_Weight, r, [](const model::BorderLine& l) { return model::ExcelBorderWeight(l.style); });
  }
  HRESULT get_Color(VARIANT* r) override {
    return Prop(Member::Border_Color, r, [](const model::BorderLine& l) {
      // A side without a line reports 0 even if a colour is stored with it.
      return double(l.present() ? l.color.rgbOr(0) : 0);
    });
  }
  HRESULT get_ColorIndex(VARIANT* r) override {
    const model::Workbook& wb = *Sheet().wb;
    return Prop(Member::Border_ColorIndex, r, [&](const model::BorderLine& l) {
      // An absent line has no colour index, so its stored colour is not looked at.
      return l.present() ? ColorIndexOf(wb, l.color, xlc::xlAutomatic, xlc::xlNone) : xlc::xlNone;
    });
  }

 private:
  // The owner's, below.
  const SheetRef& Sheet() const;
  // Returned by reference, so all parts of one Borders read the same range without copying it.
  const AreaList& Areas() const;

  static void Put(VARIANT* out, int32_t v) { SetI4(out, v); }
  static void Put(VARIANT* out, double v) { SetR8(out, v); }

  template <class Pick>
  HRESULT Prop(Member m, VARIANT* r, Pick pick);

  // The line of this border on one cell, as Lines would fold it for a one-cell range.
  const model::BorderLine& CellLine(int32_t row, int32_t col) const {
    // Uses CellLineCode and not EdgeLine because index_ may also name a diagonal or an inside
    // border, for which a side from 0 to 3 would not do.
    const model::Worksheet& ws = Sheet().ws();
    const model::Styles& styles = Sheet().wb->styles;
    return LineOf(styles, CellLineCode(styles, [&](int32_t r, int32_t c) { return ws.GetCell(r, c).style; }, row, col, index_));
  }

  // The lines of this border over the range: an edge's cells along that edge, a diagonal's
  // every cell, an inside border's inner edges.
  template <class F>
  void Lines(F&& f);

  // A plain reference is enough, since the part lies within the owner's own memory and ends with
  // it.
  BordersObject& owner_;
  int32_t index_;  // XlBordersIndex for cells; 0..3 (left, top, bottom, right) for a condition
  uint32_t lineSpell_ = 0;  // the spell of the fixed model in which line_ is the one cell's line
  model::BorderLine line_;
};

class BordersObject final : public XlObject<BordersObject, excel::Borders> {
 public:
  QG_XL_TYPE_NAME("Borders")
  BordersObject(CoreRef core, SheetRef sheet, bool condition) : XlObject(std::move(core)), sheet_(sheet), condition_(condition) {}
  ~BordersObject() override {
    // The parts were constructed by hand in raw bytes, so the compiler does not destroy them. Only
    // slots marked in made_ hold an object; calling the destructor on another would run it on
    // unset memory.
    for (size_t k = 0; k < kParts; ++k)
      if (made_ & (1u << k)) Part(k)->~BorderObject();
  }
  AreaList areas;
  uint32_t rule = 0;
  // Over a fixed model: the lines of the one cell, worked out ahead.
  void KeepAnswers(const CellsAhead::CellAnswers& answers) {
    // Just stores the answers; get_Item hands each line to its part when it creates it. Parts made
    // before this call would not receive theirs, so it belongs right after construction.
    kept_ = answers;
    answersSpell_ = core().fixedSpell;
  }
  const SheetRef& sheet() const { return sheet_; }
  bool condition() const { return condition_; }

  HRESULT get_Count(LONG* r) override {
    // For cells the count is smaller than the range of indexes: get_Item accepts eight, including
    // the two inside borders.
    return Get(Member::Borders_Count, r, [&](LONG* out) {
      *out = condition_ ? 4 : 6;
      return S_OK;
    });
  }
  HRESULT get_Item(LONG index, excel::Border** r) override {
    return Get(Member::Borders_Item, r, [&](excel::Border** out) -> HRESULT {
      int32_t idx;
      size_t slot;
      // idx is what the Border works with, slot is its place in parts_. For a condition they are
      // equal; for cells the slot counts from xlDiagonalDown.
      if (condition_) {
        // A condition's borders are its four sides, by side constant (or edge index).
        switch (index) {
          case excel::xlLeft: case excel::xlEdgeLeft: idx = 0; break;
          case excel::xlTop: case excel::xlEdgeTop: idx = 1; break;
          case excel::xlBottom: case excel::xlEdgeBottom: idx = 2; break;
          case excel::xlRight: case excel::xlEdgeRight: idx = 3; break;
          default: return kXlError;
        }
        slot = size_t(idx);
      } else {
        // The side constants are turned into edge indexes first, so that xlLeft and xlEdgeLeft
        // lead to the same slot and the same object.
        switch (index) {
          case excel::xlLeft: idx = excel::xlEdgeLeft; break;
          case excel::xlTop: idx = excel::xlEdgeTop; break;
          case excel::xlBottom: idx = excel::xlEdgeBottom; break;
          case excel::xlRight: idx = excel::xlEdgeRight; break;
          default:
            // The remaining valid indexes run without a gap from xlDiagonalDown (5) to
            // xlInsideHorizontal (12). The check also keeps the slot below within the eight
            // available.
            if (index < excel::xlDiagonalDown || index > excel::xlInsideHorizontal) return kXlError;
            idx = index;
        }
        // xlEdgeLeft is 7 and xlDiagonalDown is 5, so the left edge lies in slot 2.
        slot = size_t(idx - excel::xlDiagonalDown);
      }
      // The same index asked again gives the same part.
      BorderObject* b;
      if (made_ & (1u << slot)) {
        b = Part(slot);
      } else {
        // Constructed in place, and marked only afterwards: if the constructor threw, the slot
        // would stay unmarked and the destructor would leave it alone.
        b = ::new (Slot(slot)) BorderObject(*this, idx);
        made_ |= uint8_t(1u << slot);
        // Lines worked out ahead count only in the spell they were stored in. Where kept_ has no
        // line for this index, the part finds its own at the first property.
        if (answersSpell_ && answersSpell_ == core().fixedSpell)
          if (auto line = kept_.Line(idx)) b->KeepLine(LineOf(sheet_.wb->styles, *line));
      }
      // The reference handed to the caller is one on this Borders object, because the part passes
      // AddRef on. It is added for a reused part as well as for a new one.
      b->AddRef();
      *out = b;
      return S_OK;
    });
  }

 private:
  // A cell's eight border indexes from xlDiagonalDown on, or a condition's four sides.
  static constexpr size_t kParts = excel::xlInsideHorizontal - excel::xlDiagonalDown + 1;
  // Gives the bare address, whether or not an object has been constructed there; made_ has to be
  // checked before the slot is used as a part.
  void* Slot(size_t k) { return parts_ + k * sizeof(BorderObject); }
  // A part constructed in slot k.
  BorderObject* Part(size_t k) { return std::launder(static_cast<BorderObject*>(Slot(k))); }

  SheetRef sheet_;
  bool condition_;
  // Eight slots fill the eight bits exactly. More parts than that would need a wider type here and
  // in the cast in get_Item.
  uint8_t made_ = 0;  // the parts constructed, by slot
  CellsAhead::CellAnswers kept_;  // the one cell's, worked out ahead in spell answersSpell_
  uint32_t answersSpell_ = 0;
  // Raw bytes, so a Border that nobody asks for is not constructed. The alignment is needed
  // because the objects are placed directly into this array.
  alignas(BorderObject) unsigned char parts_[kParts * sizeof(BorderObject)];
};

// The part gets the owner's core for its base class, so its calls run against the same settings
// and the same spell as the owner's.
inline BorderObject::BorderObject(BordersObject& owner, int32_t index)
    : XlObject(owner.coreRef()), owner_(owner), index_(index) {}
// A caller that releases the Borders but keeps one Border still holds a count on the Borders, and
// with it the memory in which the Border lies.
inline ULONG BorderObject::AddRef() { return owner_.AddRef(); }
inline ULONG BorderObject::Release() { return owner_.Release(); }
inline const SheetRef& BorderObject::Sheet() const { return owner_.sheet(); }
inline const AreaList& BorderObject::Areas() const { return owner_.areas; }

template <class Pick>
HRESULT BorderObject::Prop(Member m, VARIANT* r, Pick pick) {
  return Get(m, r, [&](VARIANT* out) -> HRESULT {
    using T = std::decay_t<decltype(pick(std::declval<const model::BorderLine&>()))>;
    // The one cell's line, kept in this spell of a fixed model (see below).
    if (lineSpell_ && lineSpell_ == core().fixedSpell) {
      // Covers a line set by KeepLine as well as one found by an earlier property of this object.
      Put(out, pick(line_));
      return S_OK;
    }
    const AreaList& areas = Areas();
    if (owner_.condition()) {
      const model::Worksheet& ws = Sheet().ws();
      const uint32_t rule = owner_.rule;
      // An index past the end of the rules is an error, as for the font and the interior of a
      // condition.
      if (rule >= ws.conditionalRules.size()) return kXlError;
      int32_t dxf = ws.conditionalRules[rule].dxf;
      const auto& dxfs = Sheet().wb->styles.dxfs;
      static const model::DxfBorder kNone;
      const model::DxfBorder& d = dxf >= 0 && size_t(dxf) < dxfs.size() ? dxfs[size_t(dxf)].border : kNone;
      // Points at the optional of the chosen side, which makes two levels to look through: the
      // pointer is set by the switch, while the optional may be empty.
      const std::optional<model::BorderLine>* line = nullptr;
      switch (index_) {
        case 0: line = &d.left; break;
        case 1: line = &d.top; break;
        case 2: line = &d.bottom; break;
        // get_Item creates a condition's borders with indexes 0 to 3, so what remains here is 3,
        // the right side.
        default: line = &d.right; break;
      }
      // A side the condition does not mention is VT_NULL. A side it sets to no line has a value
      // and is reported through pick.
      if (!*line) SetNull(out);
      else Put(out, pick(**line));
      return S_OK;
    }
    if (areas.size() == 1 && areas.front().single()) {
      // One cell (what the table reader asks about): its one line, without the fold. The
      // reader asks for style, weight and colour in turn; over a fixed model the line found
      // for the first serves the others.
      if (!core().modelFixed) {
        // The line is looked up for each property here, since over a model that can change it may
        // be different the next time.
        Put(out, pick(CellLine(areas.front().top, areas.front().left)));
        return S_OK;
      }
      if (lineSpell_ != core().fixedSpell) {
        // Copied into the object, with the spell stored after it, so weight and colour need no
        // further look at the sheet.
        line_ = CellLine(areas.front().top, areas.front().left);
        lineSpell_ = core().fixedSpell;
      }
      Put(out, pick(line_));
      return S_OK;
    }
    Same<T> same;
    Lines([&](const model::BorderLine& l) { return same.Add(pick(l)); });
    // When no line was visited the answer is that of an absent line, not VT_NULL. That happens for
    // the inside vertical border of a range one column wide.
    if (same.mixed) SetNull(out);
    else Put(out, same.any ? same.value : pick(model::BorderLine{}));
    return S_OK;
  });
}

// Reads the first area of the owner's range, which therefore has to exist. A false from f ends the
// visit, as soon as the answer is known.
template <class F>
void BorderObject::Lines(F&& f) {
  const model::Worksheet& ws = Sheet().ws();
  const model::Styles& styles = Sheet().wb->styles;
  const RangeRef& a = Areas().front();
  int64_t visited = 0;
  // Counts the lines handed out and ends the visit at kFoldEveryCellLimit, so an edge or inside
  // border of a huge range is answered from its first lines.
  auto budget = [&] { return ++visited <= kFoldEveryCellLimit; };
  switch (index_) {
    case excel::xlEdgeLeft:
    case excel::xlEdgeRight:
      // Goes down the outer column only: for B2:D4 the left edge asks cells B2, B3 and B4 for side
      // 0, and the right edge asks D2 to D4 for side 3.
      for (int32_t row = a.top; row <= a.bottom && budget(); ++row)
        if (!f(EdgeLine(ws, styles, row, index_ == excel::xlEdgeLeft ? a.left : a.right, index_ == excel::xlEdgeLeft ? 0 : 3))) return;
      return;
    case excel::xlEdgeTop:
    case excel::xlEdgeBottom:
      // The same along the top or bottom row, with sides 1 and 2.
      for (int32_t col = a.left; col <= a.right && budget(); ++col)
        if (!f(EdgeLine(ws, styles, index_ == excel::xlEdgeTop ? a.top : a.bottom, col, index_ == excel::xlEdgeTop ? 1 : 2))) return;
      return;
    case excel::xlDiagonalDown:
    case excel::xlDiagonalUp:
      // A diagonal belongs to a cell alone and not to a shared edge, so every cell's own format is
      // read and no neighbour is consulted.
      VisitCells(ws, AreaList(a), [&](int32_t, int32_t, const model::Cell& c) {
        const model::Border& b = styles.BorderOf(styles.Format(c.style));
        // A cell stores one diagonal line with two flags for its directions. A cell without the
        // flag counts as having an absent line, so a range where only some cells have the diagonal
        // comes out as mixed.
        bool on = index_ == excel::xlDiagonalDown ? b.diagonalDown : b.diagonalUp;
        return f(on ? b.diagonal : model::BorderLine{});
      });
      return;
    case excel::xlInsideVertical:
      // Takes the right side of every column but the last, so each inner edge is met once: B2:D4
      // has 3 rows of 2 edges, 6 in all.
      for (int32_t row = a.top; row <= a.bottom; ++row)
        for (int32_t col = a.left; col < a.right; ++col)
          if (!budget() || !f(EdgeLine(ws, styles, row, col, 3))) return;
      return;
    case excel::xlInsideHorizontal:
      // Takes the bottom side of every row but the last; for B2:D4 that is 2 rows of 3 edges.
      for (int32_t row = a.top; row < a.bottom; ++row)
        for (int32_t col = a.left; col <= a.right; ++col)
          if (!budget() || !f(EdgeLine(ws, styles, row, col, 2))) return;
      return;
  }
}

}  // namespace

CComPtr<excel::Font> NewCellFont(const CoreRef& core, const SheetRef& sheet, const AreaList& areas) {
  auto f = MakeCom<FontObject>(core, FontKind::Cells, sheet);
  f->areas = areas;
  if (const CellsAhead::CellAnswers* answers = core->AheadAnswers(sheet, areas))
    f->KeepFont(answers->Font(sheet.wb->styles));
  return AdoptRef<excel::Font>(f.Detach());
}
CComPtr<excel::DisplayFormat> NewDisplayFormat(const CoreRef& core, const SheetRef& sheet, const AreaList& areas) {
  return AdoptRef<excel::DisplayFormat>(MakeCom<DisplayFormatObject>(core, sheet, areas).Detach());
}
CComPtr<excel::Font> NewConditionFont(const CoreRef& core, const SheetRef& sheet, uint32_t rule) {
  auto f = MakeCom<FontObject>(core, FontKind::Condition, sheet);
  f->rule = rule;
  return AdoptRef<excel::Font>(f.Detach());
}
CComPtr<excel::Font> NewShapeTextFont(const CoreRef& core, const SheetRef& sheet, ShapePath path, size_t start,
                                      size_t length) {
  auto f = MakeCom<FontObject>(core, FontKind::ShapeText, sheet);
  f->shape = std::move(path);
  f->start = start;
  f->length = length;
  return AdoptRef<excel::Font>(f.Detach());
}
CComPtr<excel::Characters> NewCellCharacters(const CoreRef& core, const SheetRef& sheet, CellRef cell, int64_t start,
                                             int64_t length) {
  return AdoptRef<excel::Characters>(MakeCom<CharactersObject>(core, sheet, cell, start, length).Detach());
}
CComPtr<excel::Interior> NewCellInterior(const CoreRef& core, const SheetRef& sheet, const AreaList& areas) {
  auto i = MakeCom<InteriorObject>(core, sheet, false);
  i->areas = areas;
  return AdoptRef<excel::Interior>(i.Detach());
}
CComPtr<excel::Interior> NewConditionInterior(const CoreRef& core, const SheetRef& sheet, uint32_t rule) {
  auto i = MakeCom<InteriorObject>(core, sheet, true);
  i->rule = rule;
  return AdoptRef<excel::Interior>(i.Detach());
}
CComPtr<excel::Borders> NewCellBorders(const CoreRef& core, const SheetRef& sheet, const AreaList& areas) {
  auto b = MakeCom<BordersObject>(core, sheet, false);
  b->areas = areas;
  if (const CellsAhead::CellAnswers* answers = core->AheadAnswers(sheet, areas)) b->KeepAnswers(*answers);
  return AdoptRef<excel::Borders>(b.Detach());
}
CComPtr<excel::Borders> NewConditionBorders(const CoreRef& core, const SheetRef& sheet, uint32_t rule) {
  auto b = MakeCom<BordersObject>(core, sheet, true);
  b->rule = rule;
  return AdoptRef<excel::Borders>(b.Detach());
}

}  // namespace qg::host
