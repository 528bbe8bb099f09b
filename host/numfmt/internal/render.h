// Renderers of one section: numbers, fractions, scientific numbers, dates and times, texts,
// and the General number text.
#pragma once

#include <string>
#include <string_view>

#include "host/numfmt/internal/format_code.h"

namespace qg::numfmt::detail {

// The text being built, with what the fit rule needs to know about it.
struct Output {
  std::u16string text;
  std::size_t fillAt = std::u16string::npos;  // where the fill character goes
  char16_t fillChar = 0;
  std::u16string skipped;  // for each _x shown as a space, its x (measured instead)

  void Add(char16_t c) { text.push_back(c); }
  void Add(std::u16string_view s) { text.append(s); }
  void AddAscii(std::string_view s) { for (char c : s) text.push_back(static_cast<char16_t>(c)); }
  void Skip(char16_t x) { text.push_back(u' '); if (x != u' ') skipped.push_back(x); }
  void Fill(char16_t x) { if (fillAt == std::u16string::npos) { fillAt = text.size(); fillChar = x; } }
};

// Renders a Number, Scientific, Fraction, General or Text section for the number `v` (>= 0:
// the sign has been dealt with by the caller).
void RenderNumber(const Section& s, double v, Output& out);

// Renders a DateTime section for the serial number v >= 0. Returns false when the value is
// not a date Excel can show (after 9999-12-31).
bool RenderDate(const Section& s, double v, bool date1904, Output& out);

// Renders a Text section for a text value.
void RenderText(const Section& s, std::u16string_view text, Output& out);

// The General text of v > 0 (no sign) in at most `budget` characters, preferring fixed
// notation unless scientific notation shows more significant digits; "" when nothing fits.
std::u16string GeneralText(double v, int budget);

struct Decimal;
// The same from the 15-digit decimal of v (not zero).
std::u16string GeneralText(const Decimal& d, int budget);

}  // namespace qg::numfmt::detail
