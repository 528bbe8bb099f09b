// Numbers, fractions and scientific numbers through digit placeholders.
//
// Integer digits fill the integer placeholders from the right; digits beyond the placeholders
// go in front of the first one. A placeholder without a digit shows '0' for 0, a space for ?
// and nothing for #. Fraction digits fill from the left and the trailing zeros under # and ?
// are dropped (? leaves a space). Literals between placeholders always show ("000-00-0000").
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "host/numfmt/internal/decimal.h"
#include "host/numfmt/internal/render.h"

namespace qg::numfmt::detail {
namespace {

std::string ToDigits(std::uint64_t n) { return std::to_string(n); }

// Writes integer placeholder number `index` (0-based from the left of `count`) of a digit
// string right-aligned under the placeholders.
void IntegerPlaceholder(const std::string& digits, int count, int index, char16_t ch,
                        bool grouping, Output& out) {
  const int len = static_cast<int>(digits.size());
  auto separator = [&](int power, char16_t sep) {
    if (grouping && power > 0 && power % 3 == 0 && sep) out.Add(sep);
  };
  // The first placeholder also writes the digits that have no placeholder of their own. With
  // "1234567" under three placeholders and grouping it writes "1,234,", and the placeholders then
  // show 567.
  if (index == 0) {
    for (int power = len - 1; power >= count; --power) {
      out.Add(static_cast<char16_t>(digits[static_cast<std::size_t>(len - 1 - power)]));
      separator(power, u',');
    }
  }
  // The power of ten this placeholder stands for; the rightmost one has power 0.
  const int power = count - 1 - index;
  char16_t sep = 0;
  if (power < len) {
    out.Add(static_cast<char16_t>(digits[static_cast<std::size_t>(len - 1 - power)]));
    sep = u',';
  } else if (ch == u'0') {
    // A padding zero takes its comma like a real digit: 5 under 0,000 shows as 0,005.
    out.Add(u'0');
    sep = u',';
  } else if (ch == u'?') {
    // The comma turns into a space too, so numbers of different length stay aligned under ?. A #
    // without a digit writes neither digit nor separator.
    out.Add(u' ');
    sep = u' ';
  }
  separator(power, sep);
}

// For formats with no integer placeholder, where the digits are written in one go in front of the
// point.
void GroupedDigits(const std::string& digits, bool grouping, Output& out) {
  const int len = static_cast<int>(digits.size());
  for (int i = 0; i < len; ++i) {
    out.Add(static_cast<char16_t>(digits[static_cast<std::size_t>(i)]));
    int power = len - 1 - i;
    if (grouping && power > 0 && power % 3 == 0) out.Add(u',');
  }
}

// Fraction digits with the trailing zeros under # and ? dropped.
struct FractionDigits {
  // A reference, so the decimal must outlive this object. It must also be rounded already, since
  // the constructor reads its final digits.
  const Decimal& d;
  int keep = 0;  // digits shown as digits

  FractionDigits(const Decimal& dec, const Section& s) : d(dec), keep(s.fracDigits) {
    // Walks back from the last placeholder and stops at the first nonzero digit or the first 0
    // placeholder. For 1.5 under 0.0## the two # places are dropped and keep ends at 1.
    while (keep > 0 && d.DigitAtPower(-keep) == '0' &&
           s.fracPattern[static_cast<std::size_t>(keep - 1)] != u'0') {
      --keep;
    }
  }

  void Write(int index, char16_t ch, Output& out) const {
    if (index < keep) out.Add(static_cast<char16_t>(d.DigitAtPower(-1 - index)));
    else if (ch == u'?') out.Add(u' ');
  }
};

// Tokens that carry no digits and act alike in every number section. Other kinds write nothing
// here.
void Common(const Token& t, Output& out) {
  switch (t.kind) {
    case TokenKind::Literal: out.Add(t.text); break;
    case TokenKind::Skip: out.Skip(t.ch); break;
    case TokenKind::Fill: out.Fill(t.ch); break;
    default: break;
  }
}

void RenderPlain(const Section& s, double v, Output& out) {
  Decimal d = ToDecimal(v);
  // Scaling moves the decimal point instead of multiplying, which adds no binary error: a scale of
  // 2 turns 0.125 into 12.5. It has to come before the rounding, because fracDigits counts places
  // of the scaled number.
  if (!d.zero()) d.exp += s.scale;
  RoundDecimals(d, s.fracDigits);
  // Read only after the rounding, which can carry into the integer part: 9.996 with two decimals
  // shows as 10.00.
  const std::string integer = d.IntegerDigits();
  const FractionDigits fraction(d, s);
  int intIndex = 0, fracIndex = 0;
  for (const Token& t : s.tokens) {
    switch (t.kind) {
      case TokenKind::Digit:
        if (t.part == DigitPart::Integer) {
          IntegerPlaceholder(integer, s.intDigits, intIndex++, t.ch, s.grouping, out);
        } else {
          fraction.Write(fracIndex++, t.ch, out);
        }
        break;
      case TokenKind::Point:
        // ".00" shows the integer digits in front of the point.
        if (s.intDigits == 0) GroupedDigits(integer, s.grouping, out);
        out.Add(u'.');
        break;
      case TokenKind::General: {
        std::u16string g = d.zero() ? u"0" : GeneralText(v, 11);
        out.Add(g);
        break;
      }
      default:
        Common(t, out);
        break;
    }
  }
}

// Rounds towards minus infinity, where plain integer division goes towards zero: FloorDiv(-1, 3)
// is -1. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void RenderScientific(const Section& s, double v, Output& out) {
  Decimal d = ToDecimal(v);
  if (!d.zero()) d.exp += s.scale;
  const int n = s.intDigits;
  // With a # among two or more integer placeholders, the exponent moves in steps of their number.
  // 12345 under ##0.0E+0 has e0 = 4, so the exponent is 3 and 12.3E+3 is shown.
  const bool engineering = s.intHasHash && n > 1;
  int exponent = 0;
  Decimal m = d;
  if (!d.zero()) {
    const int e0 = d.exp - 1;  // d = x.xxx * 10^e0
    // Without integer placeholders the mantissa stays below 1. Without engineering steps every
    // integer placeholder gets a digit: 12340 under 000.0E+0 gives exponent 4 - 2 = 2 and
    // 123.4E+2.
    exponent = n == 0 ? d.exp : engineering ? FloorDiv(e0, n) * n : e0 - (n - 1);
    // Under 0.0E+0, 9.99 first rounds to 10.0, which is one digit too many; the second pass uses
    // exponent 1 and gives 1.0E+1. Each pass starts again from d, so that nothing is rounded
    // twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
      m = d;
      m.exp -= exponent;
      RoundDecimals(m, s.fracDigits);
      if (m.exp <= n || m.zero()) break;  // at most n integer digits
      exponent += engineering ? n : 1;  // rounding carried a digit into the integer part
    }
  }
  const std::string integer = m.IntegerDigits();
  const FractionDigits fraction(m, s);
  const std::string expDigits = ToDigits(static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent));
  int intIndex = 0, fracIndex = 0, expIndex = 0;
  for (const Token& t : s.tokens) {
    switch (t.kind) {
      case TokenKind::Digit:
        if (t.part == DigitPart::Integer) {
          IntegerPlaceholder(integer, s.intDigits, intIndex++, t.ch, false, out);
        } else if (t.part == DigitPart::Fraction) {
          fraction.Write(fracIndex++, t.ch, out);
        } else {
          // The exponent fills its placeholders from the right like an integer: 5 under 00 shows
          // 05, and 123 under 00 is still written in full.
          IntegerPlaceholder(expDigits, s.expDigits, expIndex++, t.ch, false, out);
        }
        break;
      case TokenKind::Point:
        if (s.intDigits == 0) out.AddAscii(integer);
        out.Add(u'.');
        break;
      case TokenKind::Exponent:
        out.Add(t.ch);
        if (exponent < 0) out.Add(u'-');
        else if (t.count) out.Add(u'+');
        if (s.expDigits == 0) out.AddAscii(expDigits);
        break;
      default:
        Common(t, out);
        break;
    }
  }
}

// The best approximation p/q of x >= 0 with q <= maxDen (continued fractions with the last
// semiconvergent).
void BestRational(double x, std::int64_t maxDen, std::int64_t* num, std::int64_t* den) {
  // p1/q1 is the current convergent and p0/q0 the one before. The start values 0/1 and 1/0 let the
  // first step of the recurrence give floor(x)/1.
  std::int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double r = x;
  for (int iter = 0; iter < 64; ++iter) {
    double a = std::floor(r);
    // Keeps the conversion to a 64-bit integer in range.
    if (a > 1e15) break;
    auto ai = static_cast<std::int64_t>(a);
    std::int64_t q2 = ai * q1 + q0;
    if (q2 > maxDen) {
      // The next convergent is too long, so take the largest k for which k * q1 + q0 still fits.
      // For 0.14159 with maxDen 99, 1/7 would be followed by denominator 106; k = 14 gives 14/99.
      std::int64_t k = q1 > 0 ? (maxDen - q0) / q1 : 0;
      std::int64_t ps = k * p1 + p0, qs = k * q1 + q0;
      // The semiconvergent fits but need not be better, so it replaces the last convergent only
      // when it is strictly nearer to x.
      if (k > 0 && qs > 0 &&
          std::fabs(x - static_cast<double>(ps) / static_cast<double>(qs)) <
              std::fabs(x - static_cast<double>(p1) / static_cast<double>(q1))) {
        p1 = ps;
        q1 = qs;
      }
      break;
    }
    std::int64_t p2 = ai * p1 + p0;
    p0 = p1; q0 = q1; p1 = p2; q1 = q2;
    double rest = r - a;
    // What remains is rounding noise, or exactly zero, which must not be divided by.
    if (rest < 1e-10) break;
    r = 1 / rest;
  }
  // Reached without a single completed step, when x is above 1e15 or maxDen is below 1. The answer
  // is then 0/1, so that the denominator is never zero.
  if (q1 == 0) { p1 = 0; q1 = 1; }
  *num = p1;
  *den = q1;
}

// How a fraction section shows the fraction of a value (its body: the numerator up to the
// denominator) and the gap between the integer part and the numerator.
enum class Show : std::uint8_t { Digits, Spaces, Nothing };

// The width in spaces of a token shown as spaces.
std::size_t SpaceWidth(const Token& t, int fixedDenominator) {
  switch (t.kind) {
    case TokenKind::Literal: return t.text.size();
    case TokenKind::Digit: case TokenKind::Skip: case TokenKind::Slash: return 1;
    case TokenKind::Denominator: return ToDigits(static_cast<std::uint64_t>(fixedDenominator)).size();
    default: return 0;
  }
}

// A denominator's digits under its placeholders (a numerator's are right-aligned as integer
// digits are): the zeros of '0' placeholders in front, the spaces of '?' placeholders behind
// ("??" shows 2 as "2 ", "000" shows 4 as "004").
std::u16string DenominatorText(const std::string& digits, const std::u16string& pattern) {
  std::u16string front, back;
  for (std::size_t i = 0; i + digits.size() < pattern.size(); ++i) {
    if (pattern[i] == u'0') front.push_back(u'0');
    else if (pattern[i] == u'?') back.push_back(u' ');
  }
  std::u16string text = front;
  for (char c : digits) text.push_back(static_cast<char16_t>(c));
  return text + back;
}

// Fractions as Excel shows them. With an integer part, a value without a fraction shows its
// fraction as 0/1 when the numerator has a '0' placeholder, as spaces when any placeholder is
// a '?', else not at all (the gap goes with it). A value below 1 leaves the integer
// placeholders empty ('0' shows 0, '?' a space, '#' nothing), and then the gap shows as spaces
// when the last integer or the first numerator placeholder is a '?', else not at all; zero
// itself shows a 0 under a last integer placeholder '0' or '?', or under '#' when no fraction
// shows.
void RenderFraction(const Section& s, double v, Output& out) {
  double x = v * std::pow(10.0, s.scale);
  if (!std::isfinite(x)) x = std::numeric_limits<double>::max();
  const bool hasInt = s.intDigits > 0;
  std::string integer, numerator, denominator;
  bool noFraction = false;  // the value is a whole number (at the precision shown)
  if (x >= 1e15) {
    // No fraction left to show at 15 significant digits.
    Decimal big = ToDecimal(x);
    RoundDecimals(big, 0);
    if (hasInt) {
      integer = big.IntegerDigits();
      noFraction = true;
      numerator = "0";
      denominator = "1";
    } else {
      // The value over 1, or times the fixed denominator.
      Decimal n = s.fixedDenominator ? ToDecimal(x * s.fixedDenominator) : big;
      RoundDecimals(n, 0);
      numerator = n.zero() ? "0" : n.IntegerDigits();
      denominator = s.fixedDenominator ? ToDigits(static_cast<std::uint64_t>(s.fixedDenominator)) : "1";
    }
  } else {
    double whole = 0, part = x;
    if (hasInt) {
      whole = std::floor(x);
      part = x - whole;
    }
    std::int64_t num = 0, den = 1;
    if (s.fixedDenominator) {
      den = s.fixedDenominator;
      num = std::llround(part * static_cast<double>(den));
    } else {
      int digits = s.denDigits > 7 ? 7 : s.denDigits;
      std::int64_t maxDen = 1;
      for (int i = 0; i < digits; ++i) maxDen *= 10;
      BestRational(part, maxDen - 1, &num, &den);
    }
    if (hasInt && num >= den && num > 0) {
      whole += 1;
      num -= den;
    }
    if (hasInt && num == 0) {
      noFraction = true;
      if (!s.fixedDenominator) den = 1;
    }
    integer = whole >= 1 ? ToDigits(static_cast<std::uint64_t>(whole)) : "";
    numerator = ToDigits(static_cast<std::uint64_t>(num));
    denominator = ToDigits(static_cast<std::uint64_t>(den));
  }
  Show body = Show::Digits;
  if (noFraction && !s.numeratorHasZero) body = s.fractionHasQuestion ? Show::Spaces : Show::Nothing;
  if (hasInt && integer.empty() && noFraction &&
      (body != Show::Digits || s.lastIntegerCh == u'0' || s.lastIntegerCh == u'?')) {
    integer = "0";  // zero
  }
  Show gap = body;
  if (body == Show::Digits && integer.empty() && s.lastIntegerCh != u'0') {
    gap = (s.lastIntegerCh == u'?' || s.firstNumeratorCh == u'?') ? Show::Spaces : Show::Nothing;
  }
  int intIndex = 0, numIndex = 0;
  bool denominatorShown = false;
  for (const Token& t : s.tokens) {
    const Show show = t.zone == FractionZone::Body ? body : t.zone == FractionZone::Gap ? gap : Show::Digits;
    if (show == Show::Nothing) continue;
    if (show == Show::Spaces) {
      out.Add(std::u16string(SpaceWidth(t, s.fixedDenominator), u' '));
      continue;
    }
    switch (t.kind) {
      case TokenKind::Digit:
        if (t.part == DigitPart::Integer) {
          IntegerPlaceholder(integer, s.intDigits, intIndex++, t.ch, s.grouping, out);
        } else if (t.part == DigitPart::Numerator) {
          IntegerPlaceholder(numerator, s.numDigits, numIndex++, t.ch, false, out);
        } else if (!denominatorShown) {  // the run of denominator placeholders, at its first
          out.Add(DenominatorText(denominator, s.denPattern));
          denominatorShown = true;
        }
        break;
      case TokenKind::Slash:
        out.Add(u'/');
        break;
      case TokenKind::Denominator:
        out.AddAscii(ToDigits(static_cast<std::uint64_t>(s.fixedDenominator)));
        break;
      default:
        Common(t, out);
        break;
    }
  }
}

// Serves General sections that are not pure, such as one with literals around the number. The text
// gets 11 characters whatever the column width; FormatNumber sends pure General through
// FormatGeneralNumber, which can shorten it.
void RenderGeneralSection(const Section& s, double v, Output& out) {
  for (const Token& t : s.tokens) {
    if (t.kind == TokenKind::General) {
      out.Add(v == 0 ? std::u16string(u"0") : GeneralText(v, 11));
    } else {
      Common(t, out);
    }
  }
}

}  // namespace

void RenderNumber(const Section& s, double v, Output& out) {
  switch (s.kind) {
    case SectionKind::Scientific: RenderScientific(s, v, out); break;
    case SectionKind::Fraction: RenderFraction(s, v, out); break;
    case SectionKind::General: RenderGeneralSection(s, v, out); break;
    case SectionKind::Text:
      // A number through a text section: its General text stands for @.
      for (const Token& t : s.tokens) {
        if (t.kind == TokenKind::TextValue) out.Add(v == 0 ? std::u16string(u"0") : GeneralText(v, 11));
        else Common(t, out);
      }
      break;
    default: RenderPlain(s, v, out); break;
  }
}

// Each text token takes the whole text, and tokens that Common does not know write nothing.
void RenderText(const Section& s, std::u16string_view text, Output& out) {
  for (const Token& t : s.tokens) {
    if (t.kind == TokenKind::TextValue) out.Add(text);
    else Common(t, out);
  }
}

std::u16string GeneralText(double v, int budget) {
  // Zero, negative values and NaN give no text. Callers write "0" themselves.
  if (!(v > 0)) return {};
  return GeneralText(ToDecimal(v), budget);
}

std::u16string GeneralText(const Decimal& d, int budget) {
  std::u16string best;
  if (d.zero() || budget < 1) return best;

  // Fixed notation.
  std::string fixed;
  // -1 marks a notation that did not fit, which keeps it apart from any real digit count in the
  // comparison at the end.
  int fixedDigits = -1;
  // From 1 upwards, d.exp is the number of integer digits; if these alone exceed the budget, fixed
  // notation is out.
  if (d.exp <= budget) {
    Decimal r = d;
    // The point costs one character, and "0." in front of a value below 1 costs two. With a budget
    // of 11, 12345.678912345 keeps 11 - 5 - 1 = 5 decimals and becomes 12345.67891.
    int decimals = d.exp >= 1 ? budget - d.exp - 1 : budget - 2;
    if (decimals < 0) decimals = 0;
    RoundDecimals(r, decimals);
    // Rounding can use up the room or the value: 99999.7 in five characters becomes 100000, and a
    // tiny number becomes zero. Both leave the choice to scientific notation.
    if (!r.zero() && r.exp <= budget) {
      if (r.exp >= 1) {
        fixed = r.IntegerDigits();
      } else {
        fixed = "0";
      }
      std::string frac;
      // r.exp - r.count is the power of the last digit held, so the loop writes no zeros after it.
      for (int power = -1; power >= r.exp - r.count; --power) frac.push_back(r.DigitAtPower(power));
      if (!frac.empty()) fixed += "." + frac;
      if (static_cast<int>(fixed.size()) <= budget) fixedDigits = r.count;
      else fixed.clear();
    }
  }

  // Scientific notation: d.ddddE+XX.
  std::string sci;
  int sciDigits = -1;
  // The first pass reserves room for the exponent of the unrounded number. If the text still comes
  // out too long, the second pass reserves five characters, enough for a three-digit exponent.
  for (int attempt = 0; attempt < 2 && sciDigits < 0; ++attempt) {
    int e = d.exp - 1;
    int expLen = (e >= 100 || e <= -100) ? 5 : 4;
    if (attempt == 1) expLen = 5;
    int room = budget - 1 - expLen;  // after the first digit
    if (room < 0) break;
    // One place goes to the point, so decimals need at least two free places. A budget of 11 with
    // a two-digit exponent leaves six, hence five decimals, as in 1.23457E+15.
    int decimals = room >= 2 ? room - 1 : 0;
    Decimal r = d;
    RoundSignificant(r, 1 + decimals);
    // Read again after rounding, which may have carried 9.99 to 1 with the next higher exponent.
    int re = r.exp - 1;
    std::string text(1, r.digits[0]);
    if (r.count > 1) {
      text.push_back('.');
      text.append(r.digits + 1, r.digits + r.count);
    }
    text.push_back('E');
    text.push_back(re < 0 ? '-' : '+');
    int ae = re < 0 ? -re : re;
    if (ae < 10) text.push_back('0');
    text += std::to_string(ae);
    if (static_cast<int>(text.size()) <= budget) {
      sci = text;
      sciDigits = r.count;
    }
  }

  // A tie goes to fixed notation. At 11 characters 0.0000123456 keeps five digits as 0.000012346
  // but six as 1.23456E-05, so the latter wins. When neither fits, sci is still empty and so is
  // the result.
  const std::string& pick = (fixedDigits >= 0 && fixedDigits >= sciDigits) ? fixed : sci;
  best.assign(pick.begin(), pick.end());
  return best;
}

}  // namespace qg::numfmt::detail
