// Text widths in a cell's font, measured with the font files of this machine (FreeType over
// fontconfig): the one measure of text that the workbook's column widths, the number
// formatter's fit rule (General's shortening and the "###" rule) and the drawing's text layout
// all use, so that what one calls fitting the other draws as fitting.
//
// Office fonts are replaced by families with the same advance widths: Calibri by Carlito,
// Cambria by Caladea, Arial and Helvetica by Liberation Sans, Times New Roman by Liberation
// Serif, Courier New by Liberation Mono, Arial Narrow by Liberation Sans Narrow. The CJK fonts
// that workbooks name go to a Noto CJK face of the same build: full-width ideographs and
// half-width Latin (SimSun, MS Gothic, MS Mincho, MingLiU, GulimChe: fixed half-width Latin, so
// Noto Sans Mono CJK; MS PGothic, Meiryo, Yu Gothic, Malgun Gothic, PMingLiU, Microsoft YaHei:
// proportional Latin, so Noto Sans CJK). A few other common fonts with no file here go to the
// face nearest in width that is not wider (Verdana to DejaVu Sans, Tahoma and Segoe UI to
// Liberation Sans, Aptos Narrow to Liberation Sans Narrow). A name fontconfig does not know is
// measured in Carlito, narrower than most faces, so that a value Excel shows in a font this
// machine lacks is not taken for one that does not fit. A character the face lacks is measured
// in the face fontconfig finds for it.
//
// Widths are in pixels at 96 dpi and 100% zoom, as Excel lays cells out: the font's size in
// points becomes size * 96 / 72 pixels per em, each character advances by its unhinted
// advance width rounded to whole pixels (as GDI text does, without kerning), and a text's
// width is the sum. So the digits of Calibri 11 (Carlito) and Arial 10 are 7 pixels wide.
// Synthetic bold and italic of faces that lack them are not modelled. Ascent and descent are the
// face's Windows metrics (what GDI reports as tmAscent and tmDescent), in whole pixels.
//
// Thread-safe. Advances are cached per face (Latin-1 in a table filled when the face is
// opened, other characters on first use), so measuring costs a table look-up per character.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qg::fonts {

// A font as a cell names it.
struct FontSpec {
  std::u16string name = u"Calibri";
  double sizePt = 11;
  bool bold = false;
  bool italic = false;
};

namespace detail { struct FaceData; }

// A face at a size, from FontMetrics::Resolve. A small value; valid while its FontMetrics
// lives (the Default() one lives for the whole process).
class Font {
 public:
  Font() = default;
  // Width of a UTF-16 text in pixels at 96 dpi (0 for an empty text).
  double TextWidthPx(std::u16string_view text) const;
  // Width of a UTF-16 text in points.
  double TextWidthPt(std::u16string_view text) const { return TextWidthPx(text) * 0.75; }
  // Advance of one character (a code point) in whole pixels.
  double CharWidthPx(char32_t c) const;
  // The advance of a Latin-1 character before rounding, in pixels: for lengths Excel takes from
  // a character's width rather than drawing it (an indent level is three spaces).
  double LatinAdvancePx(char16_t c) const;
  // Width of the widest digit 0-9 in whole pixels: the unit of Excel's column widths.
  int MaxDigitWidthPx() const;
  // The face's ascent and descent above and below the baseline, in whole pixels (never 0 for
  // a usable size); their sum is the height of one line of text.
  int AscentPx() const;
  int DescentPx() const;
  // Pixels per em (size in points * 96 / 72).
  double ppem() const { return ppem_; }
  // The family and file fontconfig chose ("Carlito", ".../Carlito-Regular.ttf"); empty when
  // no font file could be opened (widths are then estimated at half an em per character).
  const std::string& family() const;
  const std::string& file() const;

 private:
  friend class FontMetrics;
  const detail::FaceData* face_ = nullptr;
  double ppem_ = 0;
};

class FontMetrics {
 public:
  FontMetrics();
  ~FontMetrics();
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  // The process-wide instance.
  static FontMetrics& Default();

  // The face for a font; never fails (see the file comment for the fallbacks). A size <= 0
  // or not finite is taken as 11 points.
  Font Resolve(const FontSpec& spec);

  // Shorthands over Resolve.
  double TextWidthPt(const FontSpec& spec, std::u16string_view text) { return Resolve(spec).TextWidthPt(text); }
  int MaxDigitWidthPx(const FontSpec& spec) { return Resolve(spec).MaxDigitWidthPx(); }

  // The family with the same advances used for a font name ("Calibri" -> "Carlito", "SimSun"
  // -> "Noto Sans Mono CJK SC"), or the name itself when it has no entry.
  static std::string SubstituteFamily(std::string_view name);

 private:
  friend class Font;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qg::fonts
