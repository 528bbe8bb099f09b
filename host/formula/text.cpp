/*
 * Folds the case of UTF-16 text, compares and matches it, and converts between numbers and text.
 * Number output starts from std::to_chars at 15 significant digits, so the layout code places
 * digits without rounding them itself. Number input trims spaces, tries a plain number, then a
 * time, then a date with an optional time; these parsers walk a shared kind of cursor and report
 * failure as nullopt. Comparison and wildcard matching put both sides through the same upper-case
 * folding, which is why they agree on what counts as the same letter.
 */
#include "host/formula/text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/formula/dates.h"

namespace qg::formula {

char16_t FoldUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  // 0xF7 is the division sign, which sits among the lower-case letters without being one. 0xDF
  // stays outside the range because the unit 32 below it is not its capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: even upper/odd lower, except 0x139..0x148 and 0x179..0x17E.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // These units are not half of an adjacent upper/lower pair, so they leave before the parity
    // test; 0x131, for one, is odd and would become 0x130.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F) return c;
    if (oddUpper) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  }
  // Final sigma 0x3C2 has no capital of its own, and subtracting 32 would give the unassigned
  // 0x3A2, so it shares 0x3A3 with the ordinary sigma and the two compare equal.
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32);
  return c;
}

char16_t FoldLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  // Must come before the Latin Extended-A block, whose parity rule would turn 0x178 into 0x179.
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
    return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
  }
  // 0x3A2 is an unassigned gap in the capitals. Final sigma does not survive a round trip: 0x3C2
  // folds up to 0x3A3, which comes down as 0x3C3.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
  return c;
}

std::u16string ToUpper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = FoldUpper(c);
  return out;
}

std::u16string ToLower(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = FoldLower(c);
  return out;
}

// Orders by the numeric value of the folded units, not by any language's alphabet; when one text
// is a prefix of the other, the shorter sorts first.
int CompareTextNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldUpper(a[i]);
    const char16_t y = FoldUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// The 15 significant digits of |d| (trailing zeros removed) and the decimal exponent of the
// first digit: 1234.5 gives "12345" and 3.
void SignificantDigits(double d, std::string* digits, int* exponent) {
  char buf[64];
  // Precision 14 gives one digit before the point and 14 after it. The rounding happens here and
  // can raise the exponent: 999999999999999.9 becomes 1.00000000000000e+15.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = s.find('e');
  digits->clear();
  for (size_t i = 0; i < e; ++i) {
    if (s[i] != '.') digits->push_back(s[i]);
  }
  while (digits->size() > 1 && digits->back() == '0') digits->pop_back();
  int exp = 0;
  // std::from_chars takes a minus sign but no plus, so a '+' after the 'e' is stepped over.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
  *exponent = exp;
}

}  // namespace

std::string FixedDecimal(double d, int decimals) {
  std::string digits;
  int exp = 0;
  // Infinity and NaN are written without an exponent part for SignificantDigits to find, so they
  // are laid out as zero.
  if (d == 0 || !std::isfinite(d)) {
    digits = "0";
  } else {
    SignificantDigits(d, &digits, &exp);
  }
  std::string ip, fp;
  // Here pos is the power of ten being written, and any index outside digits yields '0'. For
  // 1234.5 with 2 decimals exp is 3, so k runs 0 to 3 for "1234", then 4 for '5' and 5 for a
  // padding zero: "1234.50". For 0.05 exp is -2, so the units digit and first decimal have
  // negative k and become zeros.
  for (int pos = std::max(exp, 0); pos >= 0; --pos) {
    const int k = exp - pos;  // index into digits
    ip.push_back(k >= 0 && k < static_cast<int>(digits.size()) && d != 0 ? digits[static_cast<size_t>(k)] : '0');
  }
  for (int i = 1; i <= decimals; ++i) {
    const int k = exp + i;
    fp.push_back(k >= 0 && k < static_cast<int>(digits.size()) && d != 0 ? digits[static_cast<size_t>(k)] : '0');
  }
  return decimals > 0 ? ip + "." + fp : ip;
}

std::u16string NumberToText(double d) {
  if (std::isnan(d) || std::isinf(d)) return u"#NUM!";
  if (d == 0) return u"0";
  std::string digits;
  int exp = 0;
  SignificantDigits(d, &digits, &exp);
  std::string out;
  if (d < 0) out.push_back('-');
  // The test uses the exponent after rounding, so a value just under 1E+15 that rounds up to it is
  // written as "1E+15". 1E-9 itself has exponent -9 and stays in decimal form.
  if (exp >= 15 || exp < -9) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.push_back(exp < 0 ? '-' : '+');
    const int a = std::abs(exp);
    if (a < 10) out.push_back('0');
    out += std::to_string(a);
  } else if (exp >= 0) {
    const size_t intLen = static_cast<size_t>(exp) + 1;
    // Trailing zeros were stripped from digits, so whole numbers need them back: 1200 arrives as
    // "12" with exponent 3 and gets two zeros.
    if (digits.size() <= intLen) {
      out += digits;
      out.append(intLen - digits.size(), '0');
    } else {
      out.append(digits, 0, intLen);
      out.push_back('.');
      out.append(digits, intLen, std::string::npos);
    }
  } else {
    out += "0.";
    // 0.05 has exponent -2, so one zero goes between the point and the digits.
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  }
  return std::u16string(out.begin(), out.end());
}

double RoundTo15Digits(double d) {
  if (d == 0 || std::isnan(d) || std::isinf(d)) return d;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
  // Starting from d matters near the largest double: rounding up can give text that is out of
  // range, and std::from_chars then leaves out untouched, so d comes back unrounded.
  double out = d;
  std::from_chars(buf, res.ptr, out);
  return out;
}

bool NumbersEqual(double a, double b) {
  if (a == b) return true;
  const double scale = std::max(std::fabs(a), std::fabs(b));
  // A cheap filter ahead of the two text round trips. It only rejects; pairs this close are still
  // decided by the rounding. NaN passes the filter but fails the last comparison.
  if (std::fabs(a - b) > scale * 1e-14) return false;
  return RoundTo15Digits(a) == RoundTo15Digits(b);
}

namespace {

// A cursor over ASCII-ish text for the number and date parsers.
struct Scan {
  std::u16string_view s;
  size_t i = 0;

  bool done() const { return i >= s.size(); }
  // Past the end this gives 0 instead of failing, so callers can look ahead without checking the
  // length. Use done() to test for the end, since the text may itself contain a zero unit.
  char16_t peek(size_t k = 0) const { return i + k < s.size() ? s[i + k] : 0; }
  bool eat(char16_t c) {
    if (peek() == c) {
      ++i;
      return true;
    }
    return false;
  }
  void spaces() {
    while (peek() == u' ') ++i;
  }
  // Reads up to `maxDigits` decimal digits; false when there is none.
  bool integer(long long* out, int* count, int maxDigits = 9) {
    long long v = 0;
    int n = 0;
    // The digit cap keeps v from overflowing. Further digits stay unread, so the caller's next
    // eat() or done() check rejects a number that is too long.
    while (n < maxDigits && peek() >= u'0' && peek() <= u'9') {
      v = v * 10 + (peek() - u'0');
      ++i;
      ++n;
    }
    *out = v;
    if (count) *count = n;
    return n > 0;
  }
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A plain number: [(] [sign] [$] digits[,ddd]* [.digits] [e[sign]digits] [%] [)].
std::optional<double> ParsePlainNumber(std::u16string_view s) {
  Scan sc{s};
  const bool paren = sc.eat(u'(');
  bool neg = false;
  if (sc.eat(u'-')) {
    neg = true;
  } else {
    sc.eat(u'+');
  }
  sc.eat(u'$');
  std::string text;
  size_t intDigits = 0;
  size_t group = 0;
  bool grouped = false;
  while (!sc.done()) {
    const char16_t c = sc.peek();
    if (IsDigit(c)) {
      text.push_back(static_cast<char>(c));
      ++intDigits;
      ++group;
      ++sc.i;
    } else if (c == u',' && intDigits > 0 && IsDigit(sc.peek(1))) {
      // The first group may have one to three digits and each later one exactly three. "1,234,567"
      // passes; "1234,567" fails because group is 4 at the first comma. The last group has no
      // comma after it and is checked after the loop.
      if (grouped ? group != 3 : group > 3) return std::nullopt;
      grouped = true;
      group = 0;
      ++sc.i;
    } else {
      break;
    }
  }
  if (grouped && group != 3) return std::nullopt;
  size_t fracDigits = 0;
  if (sc.eat(u'.')) {
    text.push_back('.');
    while (IsDigit(sc.peek())) {
      text.push_back(static_cast<char>(sc.peek()));
      ++sc.i;
      ++fracDigits;
    }
  }
  if (intDigits + fracDigits == 0) return std::nullopt;
  // The 'e' is taken only when digits really follow, so in "1e" or "1e+" it stays unread and the
  // final done() check rejects the text.
  if ((sc.peek() == u'e' || sc.peek() == u'E') &&
      (IsDigit(sc.peek(1)) || ((sc.peek(1) == u'+' || sc.peek(1) == u'-') && IsDigit(sc.peek(2))))) {
    text.push_back('e');
    ++sc.i;
    if (sc.peek() == u'+' || sc.peek() == u'-') {
      text.push_back(static_cast<char>(sc.peek()));
      ++sc.i;
    }
    while (IsDigit(sc.peek())) {
      text.push_back(static_cast<char>(sc.peek()));
      ++sc.i;
    }
  }
  // The percent sign belongs inside the parentheses: "(5%)" is -0.05, while "(5)%" leaves a unit
  // unread and fails.
  const bool percent = sc.eat(u'%');
  if (paren && !sc.eat(u')')) return std::nullopt;
  if (!sc.done()) return std::nullopt;
  double v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (text[0] == '.') {
    text.insert(text.begin(), '0');
    // The insertion may move the string's buffer, so both pointers are taken again.
    first = text.data();
    last = text.data() + text.size();
  }
  auto res = std::from_chars(first, last, v);
  // Exponents outside the range of a double, such as "1e400", make the text no number rather than
  // infinity.
  if (res.ec != std::errc() || res.ptr != last || std::isinf(v)) return std::nullopt;
  if (percent) v /= 100;
  if (neg && paren) return std::nullopt;  // "(-5)" is no number
  if (neg || paren) v = -v;
  return v;
}

// A time of day: h:mm[:ss[.fff]] [AM|PM]; the fraction of a day.
std::optional<double> ParseTime(Scan& sc) {
  long long h = 0, m = 0;
  int n = 0;
  // Up to four hour digits are read, and without AM or PM there is no upper limit of 24: "30:00"
  // gives 1.25 days.
  if (!sc.integer(&h, &n, 4) || !sc.eat(u':')) return std::nullopt;
  if (!sc.integer(&m, &n, 2)) return std::nullopt;
  double sec = 0;
  if (sc.eat(u':')) {
    long long si = 0;
    if (!sc.integer(&si, &n, 2)) return std::nullopt;
    sec = static_cast<double>(si);
    if (sc.eat(u'.')) {
      double scale = 0.1;
      while (IsDigit(sc.peek())) {
        sec += (sc.peek() - u'0') * scale;
        scale /= 10;
        ++sc.i;
      }
    }
  }
  if (m > 59 || sec >= 60) return std::nullopt;
  // Spaces are skipped only to look for AM or PM. If neither follows, the cursor goes back, so the
  // spaces count as unread text for the caller.
  const size_t save = sc.i;
  sc.spaces();
  const char16_t a = FoldUpper(sc.peek());
  if ((a == u'A' || a == u'P') && FoldUpper(sc.peek(1)) == u'M') {
    if (h < 1 || h > 12) return std::nullopt;
    // Maps 12 AM to hour 0 and, with the 12 added below, 12 PM to hour 12.
    h %= 12;
    if (a == u'P') h += 12;
    sc.i += 2;
  } else {
    sc.i = save;
  }
  return (static_cast<double>(h) * 3600 + static_cast<double>(m) * 60 + sec) / 86400;
}

// A date: yyyy-mm-dd, yyyy/mm/dd or m/d/yyyy (m/d/yy: 00-29 are 2000s).
std::optional<double> ParseDate(Scan& sc, DateSystem dates) {
  long long a = 0, b = 0, c = 0;
  int na = 0, nb = 0, nc = 0;
  if (!sc.integer(&a, &na, 4)) return std::nullopt;
  // The first separator is remembered because the second must be the same; "2024-01/31" is
  // rejected.
  const char16_t sep = sc.peek();
  if (sep != u'-' && sep != u'/') return std::nullopt;
  ++sc.i;
  if (!sc.integer(&b, &nb, 2) || !sc.eat(sep) || !sc.integer(&c, &nc, 4)) return std::nullopt;
  long long y, m, d;
  // The digit count of the first field picks the form: four digits mean the year comes first, one
  // or two mean month/day/year.
  if (na == 4) {
    y = a, m = b, d = c;
    if (nc > 2) return std::nullopt;
  } else {
    if (na > 2 || (nc != 2 && nc != 4)) return std::nullopt;
    m = a, d = b, y = c;
    if (nc == 2) y += (y < 30 ? 2000 : 1900);
  }
  if (y < 1900 || m < 1 || m > 12 || d < 1) return std::nullopt;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > kDays[m - 1]) return std::nullopt;
  // February is 29 days in the table and narrowed afterwards. 1900 counts as a leap year because
  // Excel's 1900 date system has a 29 February 1900.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 || y == 1900;
  if (m == 2 && d == 29 && !leap) return std::nullopt;
  auto serial = DateToSerial(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), dates);
  if (!serial) return std::nullopt;
  return *serial;
}

std::optional<double> ParseDateTime(std::u16string_view s, DateSystem dates) {
  {
    // The time attempt gets its own cursor because a failed ParseTime may already have read
    // digits: in "1/31/2024" it takes the "1" before missing the ':'.
    Scan sc{s};
    if (auto t = ParseTime(sc); t && sc.done()) return *t;
  }
  Scan sc{s};
  auto d = ParseDate(sc, dates);
  if (!d) return std::nullopt;
  if (sc.done()) return *d;
  if (sc.peek() != u' ') return std::nullopt;
  sc.spaces();
  auto t = ParseTime(sc);
  if (!t || !sc.done()) return std::nullopt;
  // The date is whole days and the time a fraction, so noon on a date is its serial plus 0.5.
  return *d + *t;
}

}  // namespace

std::optional<double> TextToNumber(std::u16string_view s, DateSystem dates) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  s = s.substr(b, e - b);
  // The 255-unit limit applies after trimming, so surrounding spaces do not count towards it.
  if (s.empty() || s.size() > 255) return std::nullopt;
  if (auto v = ParsePlainNumber(s)) return v;
  return ParseDateTime(s, dates);
}

namespace {

struct PatternUnit {
  enum Kind : uint8_t { Literal, AnyOne, AnyRun } kind;
  // Holds the folded unit of a Literal; the other kinds set it to 0 and it is not compared.
  char16_t c;
};

std::vector<PatternUnit> CompilePattern(std::u16string_view p) {
  std::vector<PatternUnit> out;
  out.reserve(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    // A '~' escapes only '*', '?' or another '~'; before anything else, or at the end, it is an
    // ordinary literal. "a~*b**" compiles to the literals A, * and B and a single AnyRun.
    if (c == u'~' && i + 1 < p.size() && (p[i + 1] == u'*' || p[i + 1] == u'?' || p[i + 1] == u'~')) {
      out.push_back({PatternUnit::Literal, FoldUpper(p[++i])});
    } else if (c == u'*') {
      // Adjacent stars mean the same as one, so they are merged.
      if (out.empty() || out.back().kind != PatternUnit::AnyRun) out.push_back({PatternUnit::AnyRun, 0});
    } else if (c == u'?') {
      out.push_back({PatternUnit::AnyOne, 0});
    } else {
      out.push_back({PatternUnit::Literal, FoldUpper(c)});
    }
  }
  return out;
}

}  // namespace

bool WildcardMatch(std::u16string_view pattern, std::u16string_view text, bool whole) {
  const std::vector<PatternUnit> p = CompilePattern(pattern);
  size_t pi = 0, ti = 0;
  // Position of the last AnyRun seen and the text index where its run currently ends. Remembering
  // just the last one is enough: giving an earlier run more text cannot achieve anything the later
  // run could not.
  size_t starP = SIZE_MAX, starT = 0;
  while (true) {
    if (!whole && pi == p.size()) return true;
    if (ti >= text.size()) break;
    if (pi < p.size() && (p[pi].kind == PatternUnit::AnyOne ||
                          (p[pi].kind == PatternUnit::Literal && p[pi].c == FoldUpper(text[ti])))) {
      ++pi;
      ++ti;
    } else if (pi < p.size() && p[pi].kind == PatternUnit::AnyRun) {
      starP = pi++;
      starT = ti;
    } else if (starP != SIZE_MAX) {
      // Mismatch after a run: let the run swallow one more unit and retry what follows it. For
      // "a*bc" on "abxbc", c fails against x, so the run grows from empty to "b", then "bx", after
      // which "bc" matches.
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == PatternUnit::AnyRun) ++pi;
  return pi == p.size();
}

// A lone '~' counts too, even where CompilePattern would treat it as a literal, so true means the
// pattern needs compiling, not that it can match several texts.
bool HasWildcards(std::u16string_view pattern) {
  return pattern.find_first_of(u"*?~") != std::u16string_view::npos;
}

}  // namespace qg::formula
