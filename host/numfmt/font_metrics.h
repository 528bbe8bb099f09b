// Text widths in a cell's font, measured with the font files of this machine (FreeType over
// fontconfig), as the number formatter's fit rule and the workbook's column widths need them.
//
// Office fonts are replaced by metric-compatible families: Calibri by Carlito, Cambria by
// Caladea, Arial and Helvetica by Liberation Sans, Times New Roman by Liberation Serif, Courier
// New by Liberation Mono, Arial Narrow by Liberation Sans Narrow; Japanese UI fonts (MS
// Gothic, MS PGothic, Meiryo, Yu Gothic, MS Mincho, ...) by Noto Sans/Serif CJK JP. Other names
// go to fontconfig as they are, and whatever it matches (its default sans-serif face at worst)
// is used. A character the face lacks is measured in the face fontconfig finds for it.
//
// Widths are in pixels at 96 dpi and 100% zoom, as Excel lays cells out: the font's size in
// points becomes size * 96 / 72 pixels per em, each character advances by its unhinted
// advance width rounded to whole pixels (as GDI text does, without kerning), and a text's
// width is the sum. So the digits of Calibri 11 (Carlito) and Arial 10 are 7 pixels wide.
// Synthetic bold and italic of faces that lack them are not modelled.
//
// Thread-safe. Advances are cached per face (Latin-1 in a table filled when the face is
// opened, other characters on first use), so measuring costs a table look-up per character.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qg::numfmt {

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
  // Width of the widest digit 0-9 in whole pixels: the unit of Excel's column widths.
  int MaxDigitWidthPx() const;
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

  // The metric-compatible family used for an Office font name ("Calibri" -> "Carlito"), or the
  // name itself when it has no entry.
  static std::string SubstituteFamily(std::string_view name);

 private:
  friend class Font;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qg::numfmt
