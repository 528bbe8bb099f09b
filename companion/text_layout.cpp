/*
 * Measures escaped text in points and breaks or cuts it to fit a width or a number of lines.
 * ScanText is the single walker over the text, so WidestLine, LineCount and MeasuredText agree on
 * what a character and a line break are. MeasuredText stores the glyphs once and keeps lines as
 * index ranges into them; wrapping, clipping and the Keep methods only replace ranges and set
 * m_changed when they alter something. Build comes last and turns the remaining ranges back into
 * text, with a map from old to new positions.
 */
#include "companion/text_layout.h"

#include <algorithm>

namespace qg::companion::detail {
namespace {

// Absorbs rounding in summed widths, so a line that fits exactly is not broken.
constexpr double kEps = 1e-6;  // points

// Scripts written without spaces, which break between any two characters.
bool IsIdeograph(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Calls glyph(at, units, c) for each character of an escaped text and lineBreak() for each
// line break ("\r\n", "\n" or "\r").
template <typename Glyph, typename Break>
void ScanText(std::u16string_view escaped, Glyph glyph, Break lineBreak) {
  for (std::size_t k = 0; k < escaped.size();) {
    const char16_t u = escaped[k];
    if (u == u'\r' || u == u'\n') {
      k += (u == u'\r' && k + 1 < escaped.size() && escaped[k + 1] == u'\n') ? 2 : 1;
      lineBreak();
      continue;
    }
    std::size_t units = 1;
    char32_t c = u;
    // A backslash at the very end has nothing to escape and counts as itself.
    if (u == u'\\' && k + 1 < escaped.size()) {
      c = escaped[k + 1];  // an escaped backslash or brace
      units = 2;
    } else if (u >= 0xD800 && u <= 0xDBFF && k + 1 < escaped.size() && escaped[k + 1] >= 0xDC00 &&
               escaped[k + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is passed
      // on as one unit.
      c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (escaped[k + 1] - 0xDC00);
      units = 2;
    }
    glyph(k, units, c);
    k += units;
  }
}

}  // namespace

TextFace::TextFace(const fonts::Font& font, double pointsPerPixel) : m_font(font), m_pointsPerPixel(pointsPerPixel) {
  for (char32_t c = 0; c < 128; ++c) m_ascii[c] = font.CharWidthPx(c) * pointsPerPixel;
}

double WidestLine(std::u16string_view escaped, const TextFace& face) {
  double widest = 0, line = 0, spaces = 0;  // spaces at the line's end hang
  ScanText(
      escaped,
      [&](std::size_t, std::size_t, char32_t c) {
        const double w = face.Advance(c);
        if (c == U' ' || c == 0x3000) {
          // Spaces are held back and added only once another glyph follows on the same line.
          spaces += w;
        } else {
          line += spaces + w;
          spaces = 0;
        }
      },
      [&] {
        widest = std::max(widest, line);
        line = spaces = 0;
      });
  // The last line has no break after it, so it is compared here.
  return std::max(widest, line);
}

std::size_t LineCount(std::u16string_view escaped) {
  // Empty text counts as one line, and "a\n" as two.
  std::size_t n = 1;
  ScanText(escaped, [](std::size_t, std::size_t, char32_t) {}, [&] { ++n; });
  return n;
}

MeasuredText::MeasuredText(std::u16string_view escaped, const TextFace& face) : m_text(escaped) {
  m_glyphs.reserve(escaped.size());
  Line line;
  ScanText(
      escaped,
      [&](std::size_t at, std::size_t units, char32_t c) {
        Glyph g;
        g.at = std::uint32_t(at);
        g.units = std::uint8_t(units);
        g.space = c == U' ' || c == 0x3000;
        g.ideograph = IsIdeograph(c);
        g.width = face.Advance(c);
        m_glyphs.push_back(g);
      },
      [&] {
        line.last = m_glyphs.size();
        m_lines.push_back(line);
        line.first = m_glyphs.size();
      });
  // Closes the last line; empty text thus yields one empty line, never none.
  line.last = m_glyphs.size();
  m_lines.push_back(line);
  for (Line& l : m_lines) l.width = Width(l.first, l.last);
}

double MeasuredText::Width(std::size_t first, std::size_t last) const {
  while (last > first && m_glyphs[last - 1].space) --last;  // trailing spaces hang
  double w = 0;
  for (std::size_t i = first; i < last; ++i) w += m_glyphs[i].width;
  return w;
}

double MeasuredText::Widest() const {
  double w = 0;
  for (const Line& l : m_lines) w = std::max(w, l.width);
  return w;
}

std::size_t MeasuredText::GlyphCount() const { return m_glyphs.size(); }

void MeasuredText::Wrap(double width) {
  std::vector<Line> out;
  for (const Line& l : m_lines) {
    if (l.width <= width + kEps) {
      out.push_back(l);
      continue;
    }
    std::size_t start = l.first;
    while (start < l.last) {
      double w = 0;
      std::size_t i = start, brk = start;
      for (; i < l.last; ++i) {
        const Glyph& g = m_glyphs[i];
        if (g.ideograph && i > start) brk = i;  // a line may end before an ideograph
        // Spaces never overflow a line, and i > start lets each line take at least one glyph, so
        // the loop advances even if the width is smaller than a glyph.
        if (!g.space && i > start && w + g.width > width + kEps) break;
        w += g.width;
        if (g.space || g.ideograph) brk = i + 1;  // or after a space or an ideograph
      }
      if (i >= l.last) {
        out.push_back(Line{start, l.last, Width(start, l.last)});
        break;
      }
      // With glyphs 5 wide and a width of 20, "ab cd" overflows at d; the break after the space
      // wins, giving "ab" and "cd".
      const std::size_t end = brk > start ? brk : i;  // no break: inside the word
      out.push_back(Line{start, end, Width(start, end)});
      m_changed = true;
      start = end;
      while (start < l.last && m_glyphs[start].space) ++start;  // spaces at a break hang
    }
  }
  m_lines = std::move(out);
}

void MeasuredText::Clip(double width, HPos h) {
  for (Line& l : m_lines) {
    bool fromEnd = true;
    // At least one glyph stays, however narrow the width.
    while (l.last > l.first + 1 && l.width > width + kEps) {
      // Centred text loses glyphs from both ends in turn, the end first: "abcde" at 5 each and
      // width 10 becomes "bc".
      if (h == HPos::Left || (h == HPos::Center && fromEnd)) {
        --l.last;
      } else {
        ++l.first;
      }
      fromEnd = !fromEnd;
      l.width = Width(l.first, l.last);
      m_changed = true;
    }
  }
}

void MeasuredText::KeepLines(std::size_t count, VPos v) {
  // A count of 0 means no limit.
  if (count == 0 || count >= m_lines.size()) return;
  const std::size_t drop = m_lines.size() - count;
  const std::size_t from = v == VPos::Top ? 0 : v == VPos::Bottom ? drop : drop / 2;
  m_lines = std::vector<Line>(m_lines.begin() + std::ptrdiff_t(from), m_lines.begin() + std::ptrdiff_t(from + count));
  m_changed = true;
}

void MeasuredText::KeepGlyphs(std::size_t count) {
  std::size_t seen = 0;
  std::vector<Line> out;
  for (Line l : m_lines) {
    if (seen >= count) break;
    if (l.last - l.first > count - seen) {
      l.last = l.first + (count - seen);
      l.width = Width(l.first, l.last);
      m_changed = true;
    }
    seen += l.last - l.first;
    out.push_back(l);
  }
  // Catches lines dropped whole, which the cut above doesn't see.
  if (out.size() != m_lines.size()) m_changed = true;
  m_lines = std::move(out);
}

void MeasuredText::Build(std::u16string* text, std::vector<int>* unitMap) const {
  text->clear();
  // Units that don't reach the output keep -1: clipped glyphs, spaces at a wrap and the original
  // line breaks.
  unitMap->assign(m_text.size(), -1);
  for (std::size_t n = 0; n < m_lines.size(); ++n) {
    if (n > 0) *text += u'\n';
    for (std::size_t i = m_lines[n].first; i < m_lines[n].last; ++i) {
      const Glyph& g = m_glyphs[i];
      // Copies both units of an escape or surrogate pair together, so neither is split.
      for (std::size_t u = 0; u < g.units; ++u) {
        (*unitMap)[g.at + u] = int(text->size());
        *text += m_text[g.at + u];
      }
    }
  }
}

}  // namespace qg::companion::detail
