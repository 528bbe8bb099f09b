// A cell text measured and laid out as Excel lays it out, with the font metrics that the Excel
// stand-in's column widths and "###" rule use (fonts/): lines broken to a width (at spaces and
// between ideographs, inside a word wider than the line), lines cut to what fits (the end of a
// left-aligned line, the start of a right-aligned one, both ends of a centred one), lines kept to
// what fits the cell's height. Works on szText as it arrives, escaped for MTEXT, and says which
// unit of it went where, so that the font runs follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "companion/build_internal.h"
#include "fonts/font_metrics.h"

namespace qg::companion::detail {

// A cell's font as the layout measures it: the face and its ASCII advances at hand, since every
// text is measured.
class TextFace {
 public:
  TextFace() = default;
  // `pointsPerPixel`: the table's points per pixel of the font (0.75 when text and cells share
  // one scale).
  TextFace(const fonts::Font& font, double pointsPerPixel);
  // The advance of a character, in the table's points.
  double Advance(char32_t c) const { return c < 128 ? m_ascii[c] : m_font.CharWidthPx(c) * m_pointsPerPixel; }
  // Ascent plus descent: one line of text, in the table's points.
  double Ascent() const { return m_font.AscentPx() * m_pointsPerPixel; }
  double Descent() const { return m_font.DescentPx() * m_pointsPerPixel; }

 private:
  fonts::Font m_font;
  double m_pointsPerPixel = 0.75;
  double m_ascii[128] = {};
};

// The width of the widest line of an escaped text, in the table's points (see MeasuredText): what
// decides whether a text needs laying out at all.
double WidestLine(std::u16string_view escaped, const TextFace& face);

// The lines of an escaped text: one more than its line breaks.
std::size_t LineCount(std::u16string_view escaped);

class MeasuredText {
 public:
  MeasuredText(std::u16string_view escaped, const TextFace& face);

  // Lines as glyph ranges, with their widths in points (spaces at a line's end not counted).
  struct Line {
    std::size_t first = 0, last = 0;
    double width = 0;
  };
  const std::vector<Line>& Lines() const { return m_lines; }
  std::size_t LineCount() const { return m_lines.size(); }
  double Widest() const;

  // Breaks every line wider than `width`: after the last space, or before the last ideograph,
  // that lets it fit; with neither, inside the word (a line keeps at least one character).
  void Wrap(double width);
  // Cuts every line wider than `width` to what fits: its end (left), its start (right) or both
  // ends (centre); a line keeps its first character at least, as Excel shows a part of it.
  void Clip(double width, HPos h);
  // Keeps `count` of the lines: the first ones (top), the last ones (bottom) or the middle ones.
  void KeepLines(std::size_t count, VPos v);
  // Keeps the first `count` characters (a stacked text that is taller than its cell).
  void KeepGlyphs(std::size_t count);
  std::size_t GlyphCount() const;

  // True when wrapping, cutting or keeping changed the text.
  bool Changed() const { return m_changed; }
  // The laid-out text (escaped, lines joined by "\n") and, for every unit of the original, its
  // unit in `text` or -1 when it was left out.
  void Build(std::u16string* text, std::vector<int>* unitMap) const;

 private:
  struct Glyph {
    std::uint32_t at = 0;  // first unit in the escaped text
    std::uint8_t units = 1;
    bool space = false, ideograph = false;
    double width = 0;
  };
  double Width(std::size_t first, std::size_t last) const;

  std::u16string_view m_text;
  std::vector<Glyph> m_glyphs;  // without the line breaks
  std::vector<Line> m_lines;
  bool m_changed = false;
};

}  // namespace qg::companion::detail
