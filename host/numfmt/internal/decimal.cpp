/*
 * Rounding works on decimal digits, not on the double. ToDecimal prints a value once to 15
 * significant digits and splits the text into digits and exponent; RoundSignificant then shortens
 * those digits in place. 1234.5 prints as 1.23450000000000e+03 and becomes digits 12345 with exp
 * 4. Zero, negative and NaN input gives count 0.
 */
#include "host/numfmt/internal/decimal.h"

#include <charconv>
#include <cstdlib>

namespace qg::numfmt::detail {

std::string Decimal::IntegerDigits() const {
  std::string s;
  if (count == 0 || exp <= 0) return s;
  s.reserve(static_cast<std::size_t>(exp));
  for (int i = 0; i < exp; ++i) s.push_back(i < count ? digits[i] : '0');
  return s;
}

Decimal ToDecimal(double v) {
  Decimal d;
  if (!(v > 0)) return d;
  char buf[40];
  // d.dddddddddddddde+XX: 15 significant digits.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  const char* p = buf;
  const char* end = res.ptr;
  int n = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits[n++] = *p;
  }
  int e = 0;
  if (p < end) {
    ++p;
    bool neg = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; p < end; ++p) e = e * 10 + (*p - '0');
    if (neg) e = -e;
  }
  while (n > 0 && d.digits[n - 1] == '0') --n;
  d.count = n;
  d.exp = e + 1;
  return d;
}

void RoundSignificant(Decimal& d, int keep) {
  if (d.count == 0 || keep >= d.count) return;
  if (keep < 0) {
    d.count = 0;
    return;
  }
  bool up = d.digits[keep] >= '5';
  d.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') {
      d.digits[i] = '0';
      --i;
    }
    if (i < 0) {
      // The kept digits were all 9, or none was kept, so the carry becomes a new leading 1: 0.96
      // at one digit gives 1, exp 1.
      d.digits[0] = '1';
      d.count = 1;
      d.exp += 1;
      return;
    }
    d.digits[i] = static_cast<char>(d.digits[i] + 1);
  }
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
}

}  // namespace qg::numfmt::detail
