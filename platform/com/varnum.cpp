// Numbers for VariantChangeType: parsing number text, exact decimal (VT_DECIMAL, VT_CY)
// arithmetic and number text output. Everything here works on ASCII digits and '.', never on
// the process locale: std::to_chars / std::from_chars do the binary-decimal conversions.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/com/internal/varconv.h"

namespace qg::com::detail {

// n has to stay at 38 or below: 10^38 still fits 128 bits, while 10^39 would wrap silently. Zero
// or a negative n gives 1.
u128 Pow10(int n) {
  u128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Normalises a digit string and exponent: no leading zeros, trailing zeros folded into exp.
void Normalise(NumText* n) {
  std::size_t first = n->digits.find_first_not_of('0');
  if (first == std::string::npos) {
    // Zero has a single form, an empty digit string without a sign. The conversions below test
    // digits.empty() for it, so "0" must not be left in digits.
    n->digits.clear();
    n->exp = 0;
    n->neg = false;
    return;
  }
  n->digits.erase(0, first);
  std::size_t last = n->digits.find_last_not_of('0');
  // Counted before the erase below, while size() still includes the trailing zeros: "12300" with
  // exp 0 becomes "123" with exp 2.
  n->exp += static_cast<long>(n->digits.size() - 1 - last);
  n->digits.erase(last + 1);
}

// Clamp for exponents read from text, far beyond any type's range but safe from overflow.
constexpr long kExpLimit = 100000;

bool ParseHexOct(std::u16string_view s, bool neg, NumText* out) {
  // s starts after "&"; the next letter picks the base.
  int base;
  // Reading s[0] relies on the caller, which passes at least one unit after the ampersand.
  if (s[0] == u'H' || s[0] == u'h')
    base = 16;
  else if (s[0] == u'O' || s[0] == u'o')
    base = 8;
  else
    return false;
  s.remove_prefix(1);
  if (s.empty()) return false;
  u128 v = 0;
  for (char16_t c : s) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // Stops 8 and 9 in octal text, which the digit test above lets through.
    if (d >= base) return false;
    v = v * base + d;
    // Testing after each digit also keeps v small enough that the next multiplication cannot wrap.
    // The 1e40 reported instead has 41 integer digits, so NumTextToDec answers it with an
    // overflow.
    if (v > kDecMaxMantissa) {  // far outside every integer type: report as a huge number
      out->neg = neg;
      out->digits = "1";
      out->exp = 40;
      return true;
    }
  }
  std::u16string text = FormatInt(static_cast<i128>(v));
  out->neg = neg;
  out->digits.assign(text.begin(), text.end());
  out->exp = 0;
  Normalise(out);
  return true;
}

}  // namespace

// Strips the outer decoration in a fixed order: blanks, parentheses, leading sign, dollar sign,
// trailing sign. What remains must be a plain number or an ampersand form. out is written only on
// success.
bool ParseNumberText(std::u16string_view s, NumText* out) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  if (s.empty()) return false;

  bool neg = false;
  bool signSeen = false;
  if (s.front() == u'(' && s.back() == u')') {
    neg = true;
    signSeen = true;
    s = s.substr(1, s.size() - 2);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  }
  if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
    // One sign marker is the limit: "(5)" and "5-" both give -5, but "(-5)" and "-5-" are refused.
    if (signSeen) return false;
    neg = s.front() == u'-';
    signSeen = true;
    s.remove_prefix(1);
  }
  if (!s.empty() && s.front() == u'$') s.remove_prefix(1);
  if (!s.empty() && (s.back() == u'+' || s.back() == u'-')) {
    if (signSeen) return false;
    neg = s.back() == u'-';
    signSeen = true;
    s.remove_suffix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  }
  if (s.empty()) return false;
  if (s.front() == u'&' && s.size() >= 2) return ParseHexOct(s.substr(1), neg, out);

  NumText n;
  n.neg = neg;
  std::size_t i = 0;
  bool anyDigit = false;
  // Integer part, "," allowed between digits.
  while (i < s.size()) {
    if (IsDigit(s[i])) {
      n.digits.push_back(static_cast<char>(s[i]));
      anyDigit = true;
      ++i;
    } else if (s[i] == u',' && anyDigit && i + 1 < s.size() && IsDigit(s[i + 1])) {
      // A comma is skipped only between two digits, and group widths are not checked: "12,34"
      // reads as 1234, while "1,,2" ends the loop and fails the end-of-text test.
      ++i;
    } else {
      break;
    }
  }
  long fractionDigits = 0;
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      n.digits.push_back(static_cast<char>(s[i]));
      ++fractionDigits;
      anyDigit = true;
      ++i;
    }
  }
  if (!anyDigit) return false;
  long exponent = 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    bool expNeg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
      expNeg = s[i] == u'-';
      ++i;
    }
    if (i >= s.size() || !IsDigit(s[i])) return false;
    while (i < s.size() && IsDigit(s[i])) {
      // Past the limit further digits are consumed but not added, so the exponent stays below
      // 1000000 however long the text is.
      if (exponent < kExpLimit) exponent = exponent * 10 + (s[i] - u'0');
      ++i;
    }
    if (expNeg) exponent = -exponent;
  }
  if (i != s.size()) return false;
  // "12.50" arrives as digits 1250 with two fraction digits, so exp is -2; Normalise then makes it
  // 125 with exp -1.
  n.exp = exponent - fractionDigits;
  Normalise(&n);
  *out = std::move(n);
  return true;
}

namespace {

// "digits e exp" for std::from_chars.
std::string ScientificText(const NumText& n) {
  std::string t = n.neg ? "-" : "";
  t += n.digits;
  t += 'e';
  t += std::to_string(n.exp);
  return t;
}

template <class F>
HRESULT NumTextToFloating(const NumText& n, F* out) {
  if (n.digits.empty()) {
    *out = 0;
    return S_OK;
  }
  // Magnitude is below 10^(digits + exp); far out of range either way is decided here, so
  // from_chars never sees an exponent it cannot hold.
  long magnitude = static_cast<long>(n.digits.size()) + n.exp;
  if (magnitude > 400) return DISP_E_OVERFLOW;
  if (magnitude < -400) {
    *out = 0;
    return S_OK;
  }
  std::string t = ScientificText(n);
  F v{};
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::scientific);
  // from_chars uses this one code for too large and too small, so the magnitude tells them apart:
  // 1e-330 becomes 0, while 1e39 into a float is an overflow.
  if (r.ec == std::errc::result_out_of_range) {
    if (magnitude < 0) {
      *out = 0;
      return S_OK;
    }
    return DISP_E_OVERFLOW;
  }
  if (r.ec != std::errc() || std::isinf(v)) return DISP_E_OVERFLOW;
  *out = v;
  return S_OK;
}

// Rounds the digit string d to drop its last k digits (0 < k), half to even. May return a
// string one digit longer ("999" -> "1000" with k = 0 digits lost from the carry's view).
std::string RoundOff(const std::string& d, std::size_t k) {
  if (k == 0) return d;
  if (k > d.size()) return "";  // value below half a unit of the kept position: rounds to 0
  std::string kept = d.substr(0, d.size() - k);
  // The first dropped digit decides, and those after it matter only when it is 5: "251" less two
  // digits gives "3", but "25" less one is a tie and stays at the even "2".
  char first = d[d.size() - k];
  bool restNonZero = d.find_first_not_of('0', d.size() - k + 1) != std::string::npos;
  bool up;
  if (first > '5')
    up = true;
  else if (first < '5')
    up = false;
  else if (restNonZero)
    up = true;
  else
    up = !kept.empty() && ((kept.back() - '0') % 2 == 1);
  if (up) {
    // Carries through trailing nines: "999" less one digit keeps "99", which turns into "00" and
    // then gains a leading 1, "100". An empty kept string becomes "1".
    int pos = static_cast<int>(kept.size()) - 1;
    while (pos >= 0 && kept[pos] == '9') {
      kept[pos] = '0';
      --pos;
    }
    if (pos < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[pos];
  }
  return kept;
}

bool DigitsToU128(const std::string& d, u128* out) {
  // Every 38-digit number is below 2^128, but a 39-digit one may not be. An empty string gives 0.
  if (d.size() > 38) return false;
  u128 v = 0;
  for (char c : d) v = v * 10 + static_cast<unsigned>(c - '0');
  *out = v;
  return true;
}

}  // namespace

HRESULT NumTextToDouble(const NumText& n, double* out) { return NumTextToFloating(n, out); }
HRESULT NumTextToFloat(const NumText& n, float* out) { return NumTextToFloating(n, out); }

// Keeps as many decimals as a DECIMAL can hold and rounds the rest half to even. Losing decimals
// is not an error; only an integer part that is too large is.
HRESULT NumTextToDec(const NumText& n, Dec* out) {
  if (n.digits.empty()) {
    *out = Dec{};
    return S_OK;
  }
  const long count = static_cast<long>(n.digits.size());
  // Integer digits beyond 29 can never fit 96 bits.
  if (count + n.exp > 29) return DISP_E_OVERFLOW;
  long scale = -n.exp;  // may be negative: the digits are then multiplied
  // Drop digits until the scale is at most 28 and the mantissa has at most 29 digits.
  long drop = 0;
  if (scale > kDecMaxScale) drop = scale - kDecMaxScale;
  // A shortcut past rounds that cannot succeed, since more than 29 digits never fit; the loop
  // below settles the exact count.
  if (count - drop > 29 && scale - drop > 0) drop = std::min<long>(count - 29, scale);
  for (;;) {
    std::string kept = RoundOff(n.digits, static_cast<std::size_t>(drop));
    long s = scale - drop;
    if (s < 0) {
      // Zeros folded into exp come back here: "5" with exp 3 becomes "5000" at scale 0.
      kept.append(static_cast<std::size_t>(-s), '0');
      s = 0;
    }
    u128 mant = 0;
    bool fits = kept.empty() || DigitsToU128(kept, &mant);
    if (fits && mant <= kDecMaxMantissa) {
      // A value that rounds away entirely, such as -1e-40, loses its sign and scale, so no
      // negative zero is produced.
      out->neg = n.neg && mant != 0;
      out->mant = mant;
      out->scale = mant == 0 ? 0 : static_cast<int>(s);
      return S_OK;
    }
    if (s == 0) return DISP_E_OVERFLOW;
    // Needed because a 29-digit mantissa can still exceed 96 bits. Restarting from the original
    // digits avoids rounding twice: 1.349 cut to one decimal is 1.3, but by way of 1.35 it would
    // become 1.4.
    ++drop;  // one decimal fewer, rounded again from the original digits
  }
}

NumText DecToNumText(const Dec& d) {
  NumText n;
  if (d.mant == 0) return n;
  n.neg = d.neg;
  std::u16string digits = FormatInt(static_cast<i128>(d.mant));
  n.digits.assign(digits.begin(), digits.end());
  n.exp = -d.scale;
  Normalise(&n);
  return n;
}

HRESULT DoubleToDec(double v, Dec* out) {
  if (!std::isfinite(v)) return DISP_E_OVERFLOW;
  if (v == 0) {
    *out = Dec{};
    return S_OK;
  }
  char buf[64];
  // Fourteen digits after the point and one before it make 15 significant digits, which drops
  // binary noise: 0.1 prints as 1.00000000000000e-01 and ends up as mantissa 1, scale 1.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::u16string text(buf, r.ptr);
  NumText n;
  if (!ParseNumberText(text, &n)) return DISP_E_OVERFLOW;
  return NumTextToDec(n, out);
}

i128 DecToInt(const Dec& d) {
  u128 p = Pow10(d.scale);
  u128 q = d.mant / p;
  u128 rem = d.mant % p;
  // Without this guard a scale of 0 would give half = 0 and rem = 0, a false tie that turns the
  // integer 3 into 4. With it, 2.5 gives 2 and 3.5 gives 4.
  if (d.scale > 0) {
    u128 half = p / 2;
    if (rem > half || (rem == half && (q & 1))) ++q;
  }
  i128 v = static_cast<i128>(q);
  return d.neg ? -v : v;
}

HRESULT DecToCy(const Dec& d, LONGLONG* out) {
  u128 scaled;
  if (d.scale <= 4) {
    scaled = d.mant * Pow10(4 - d.scale);  // < 2^96 * 10^4, fits
  } else {
    Dec shifted = d;
    // Rounding works on the magnitude so that the cast to unsigned holds; the sign returns below.
    // 1.23456 (scale 5) becomes 12345.6 and rounds to 12346, which is 1.2346 as currency.
    shifted.neg = false;
    shifted.scale = d.scale - 4;
    scaled = static_cast<u128>(DecToInt(shifted));
  }
  constexpr u128 kMaxPos = static_cast<u128>(std::numeric_limits<LONGLONG>::max());
  if (d.neg) {
    // The negative range reaches one unit further than the positive one.
    if (scaled > kMaxPos + 1) return DISP_E_OVERFLOW;
    *out = static_cast<LONGLONG>(-static_cast<i128>(scaled));
  } else {
    if (scaled > kMaxPos) return DISP_E_OVERFLOW;
    *out = static_cast<LONGLONG>(scaled);
  }
  return S_OK;
}

Dec CyToDec(LONGLONG cy) {
  Dec d;
  d.neg = cy < 0;
  // Widened before negating, because the lowest LONGLONG has no positive counterpart in 64 bits.
  d.mant = d.neg ? static_cast<u128>(-static_cast<i128>(cy)) : static_cast<u128>(cy);
  d.scale = d.mant == 0 ? 0 : 4;
  return d;
}

Dec IntToDec(i128 v) {
  Dec d;
  d.neg = v < 0;
  d.mant = d.neg ? static_cast<u128>(-v) : static_cast<u128>(v);
  return d;
}

bool DoubleToInt(double v, i128* out) {
  // The bound keeps the final cast within i128 and turns away infinities as well.
  if (std::isnan(v) || std::fabs(v) >= 0x1p100) return false;
  double r = std::floor(v);
  double diff = v - r;  // exact for doubles
  // floor also makes negative ties work: -2.5 floors to -3 with diff 0.5, and as -3 is odd it
  // moves up to the even -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0)) r += 1;
  *out = static_cast<i128>(r);
  return true;
}

double DecToDouble(const Dec& d) {
  double v = 0;
  // Going through digits leaves the rounding to a single from_chars conversion; dividing an
  // already rounded mantissa by a power of ten could round twice.
  NumTextToDouble(DecToNumText(d), &v);  // a DECIMAL always fits a double
  return v;
}

Dec FromDECIMAL(const DECIMAL& d) {
  Dec r;
  r.mant = (static_cast<u128>(d.Hi32) << 64) | d.Lo64;
  r.neg = (d.sign & DECIMAL_NEG) != 0 && r.mant != 0;
  // The scale is taken as it is, and Pow10 later depends on it, so IsValidDECIMAL has to hold for
  // d beforehand.
  r.scale = d.scale;
  return r;
}

DECIMAL ToDECIMAL(const Dec& d) {
  DECIMAL r{};
  r.scale = static_cast<BYTE>(d.scale);
  r.sign = d.neg ? DECIMAL_NEG : 0;
  // The mantissa must be within 96 bits, as this cast drops anything above them.
  r.Hi32 = static_cast<ULONG>(d.mant >> 64);
  r.Lo64 = static_cast<ULONGLONG>(d.mant);
  return r;
}

bool IsValidDECIMAL(const DECIMAL& d) { return d.scale <= kDecMaxScale && (d.sign & ~DECIMAL_NEG) == 0; }

std::u16string FormatInt(i128 v) {
  bool neg = v < 0;
  // Adding 1 before negating and again afterwards avoids overflow for the lowest i128, whose
  // magnitude does not fit the signed type.
  u128 m = neg ? static_cast<u128>(-(v + 1)) + 1 : static_cast<u128>(v);
  char16_t buf[48];
  int pos = 48;
  do {
    buf[--pos] = static_cast<char16_t>(u'0' + static_cast<int>(m % 10));
    m /= 10;
  } while (m);
  if (neg) buf[--pos] = u'-';
  return std::u16string(buf + pos, buf + 48);
}

std::u16string FormatReal(double v, int digits) {
  if (v == 0) return u"0";  // also -0
  if (std::isnan(v)) return u"NaN";
  if (std::isinf(v)) return v < 0 ? u"-1.#INF" : u"1.#INF";
  char buf[64];
  std::to_chars_result r = digits <= 7
      ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::general, digits)
      : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  std::u16string out;
  for (char* p = buf; p != r.ptr; ++p) out.push_back(*p == 'e' ? u'E' : static_cast<char16_t>(*p));
  return out;
}

std::u16string FormatDec(const Dec& d) {
  if (d.mant == 0) return u"0";
  std::u16string digits = FormatInt(static_cast<i128>(d.mant));
  std::u16string out;
  if (d.neg) out.push_back(u'-');
  const std::size_t scale = static_cast<std::size_t>(d.scale);
  // With no integer digits the gap is padded: mantissa 5 at scale 3 gives "0.005". Otherwise the
  // point is put inside, so 12345 at scale 2 gives "123.45".
  if (digits.size() <= scale) {
    out += u"0.";
    out.append(scale - digits.size(), u'0');
    out += digits;
  } else {
    out += digits.substr(0, digits.size() - scale);
    if (scale) {
      out.push_back(u'.');
      out += digits.substr(digits.size() - scale);
    }
  }
  // Trims only after a decimal point: 1.500 becomes "1.5" and 2.00 becomes "2", but an integer 100
  // must keep its zeros.
  if (scale) {
    while (out.back() == u'0') out.pop_back();
    if (out.back() == u'.') out.pop_back();
  }
  return out;
}

}  // namespace qg::com::detail
