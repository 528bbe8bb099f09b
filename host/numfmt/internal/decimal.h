// Decimal digits of a double as Excel shows numbers: at most 15 significant digits, rounded
// half away from zero on the decimal digits (so 1.005 shown with two decimals is 1.01, and
// 0.1+0.2 is 0.3). Locale-independent (std::to_chars).
#pragma once

#include <string>

namespace qg::numfmt::detail {

// value = 0.d1 d2 ... dn x 10^exp; count 0 means zero. Digits are ASCII, without trailing
// zeros.
struct Decimal {
  char digits[24] = {};
  int count = 0;
  int exp = 0;

  bool zero() const { return count == 0; }
  // The digit for 10^power ('0' outside the digits).
  char DigitAtPower(int power) const {
    int i = exp - 1 - power;
    return (i >= 0 && i < count) ? digits[i] : '0';
  }
  // The digits of the integer part without leading zeros ("" when the value is below 1).
  std::string IntegerDigits() const;
};

// The 15-significant-digit decimal of a finite v >= 0.
Decimal ToDecimal(double v);

// Keeps `keep` significant digits, rounding half up (keep <= 0 may give zero or a carry).
void RoundSignificant(Decimal& d, int keep);

// Rounds to `decimals` digits after the point.
inline void RoundDecimals(Decimal& d, int decimals) {
  if (!d.zero()) RoundSignificant(d, d.exp + decimals);
}

}  // namespace qg::numfmt::detail
