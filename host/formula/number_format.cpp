/*
 * Turns a double into text under a simple number format, and rounds decimals so that binary noise
 * does not show. BasicNumberFormat splits the format at its semicolons and picks a section by the
 * sign of the number; ParseSection turns that section into a Section and Render writes the digits
 * between its prefix and suffix. Render works on the magnitude, so the minus sign is the caller's
 * job. A format outside the supported set comes back as an empty optional, not as an error value.
 */
#include "host/formula/number_format.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "host/formula/text.h"

namespace qg::formula {

double RoundToDigits(double x, int digits, RoundMode mode) {
  if (!std::isfinite(x) || x == 0) return x;
  // Keeps 10^|digits| finite: 1e308 is still a double, 1e309 is not.
  if (digits > 308) digits = 308;
  if (digits < -308) digits = -308;
  const double p = std::pow(10.0, std::abs(digits));
  double y = digits >= 0 ? x * p : x / p;
  // More decimals than a double holds: nothing to round.
  if (!std::isfinite(y) || (digits > 0 && std::fabs(y) >= 1e15)) return x;
  // 1.005 * 100 is 100.49999999999999; trimmed to 15 digits it is 100.5, so it rounds to 1.01 as
  // written.
  y = RoundTo15Digits(y);
  // Rounding the magnitude makes halves go away from zero: -2.5 becomes -3.
  const double a = std::fabs(y);
  double r;
  switch (mode) {
    case RoundMode::kNearest: r = std::floor(a + 0.5); break;
    case RoundMode::kDown: r = std::floor(a); break;
    default: r = std::ceil(a); break;
  }
  if (y < 0) r = -r;
  const double out = digits >= 0 ? r / p : r * p;
  return out == 0 ? 0.0 : out;
}

namespace {

// The parsed form of one section: "#,##0.0#" gives int_zeros 1, grouping, min_decimals 1 and
// max_decimals 2.
struct Section {
  std::u16string prefix, suffix;
  int int_zeros = 0;      // '0' before the point: minimum integer digits
  bool has_digits = false;
  bool grouping = false;  // ',' among the integer digits
  int min_decimals = 0;   // '0' after the point
  int max_decimals = 0;   // '0' and '#' after the point
  bool percent = false;
  bool has_point = false;
};

bool IsLiteral(char16_t c) {
  return c == u'$' || c == u'-' || c == u'+' || c == u'(' || c == u')' || c == u':' || c == u'/' ||
         c == u' ';
}

std::optional<Section> ParseSection(std::u16string_view f) {
  Section s;
  bool inNumber = false, afterNumber = false, afterPoint = false;
  for (size_t i = 0; i < f.size(); ++i) {
    const char16_t c = f[i];
    // Literals go to the prefix until the number starts and to the suffix from then on; one inside
    // the number ends it, so "0-0" is refused.
    std::u16string* lit = (inNumber || afterNumber) ? &s.suffix : &s.prefix;
    if (c == u'"') {
      const size_t end = f.find(u'"', i + 1);
      if (end == std::u16string_view::npos) return std::nullopt;
      lit->append(f.substr(i + 1, end - i - 1));
      i = end;
      if (inNumber) afterNumber = true, inNumber = false;
      continue;
    }
    if (c == u'\\') {
      if (i + 1 >= f.size()) return std::nullopt;
      lit->push_back(f[++i]);
      if (inNumber) afterNumber = true, inNumber = false;
      continue;
    }
    if (c == u'0' || c == u'#' || (c == u',' && inNumber && !afterPoint) || (c == u'.' && !afterPoint)) {
      if (afterNumber) return std::nullopt;  // a second digit group
      inNumber = true;
      if (c == u'.') {
        afterPoint = true;
        s.has_point = true;
      } else if (c == u',') {
        s.grouping = true;
      } else if (afterPoint) {
        ++s.max_decimals;
        // A '0' also fixes the '#' places before it: "0.#0" has min_decimals 2.
        if (c == u'0') s.min_decimals = s.max_decimals;
      } else {
        s.has_digits = true;
        if (c == u'0') ++s.int_zeros;
      }
      continue;
    }
    if (c == u'%') {
      s.percent = true;
      lit->push_back(c);
      if (inNumber) afterNumber = true, inNumber = false;
      continue;
    }
    if (IsLiteral(c)) {
      lit->push_back(c);
      if (inNumber) afterNumber = true, inNumber = false;
      continue;
    }
    return std::nullopt;
  }
  if (!s.has_digits && s.max_decimals == 0 && !afterPoint) return std::nullopt;
  if (s.max_decimals > 30 || s.int_zeros > 30) return std::nullopt;  // Excel's limits
  return s;
}

std::u16string Render(double x, const Section& s) {
  if (s.percent) x *= 100;
  x = RoundToDigits(std::fabs(x), s.max_decimals, RoundMode::kNearest);
  // Digits of the rounded value with exactly max_decimals decimals.
  const std::string digits = FixedDecimal(x, s.max_decimals);
  const size_t point = digits.find('.');
  std::string ip = digits.substr(0, point);
  std::string fp = point == std::string::npos ? "" : digits.substr(point + 1);
  while (static_cast<int>(fp.size()) > s.min_decimals && !fp.empty() && fp.back() == '0') fp.pop_back();
  // "#.##" shows 0.5 as .5, without a leading zero.
  if (ip == "0" && s.int_zeros == 0) ip.clear();
  while (static_cast<int>(ip.size()) < s.int_zeros) ip.insert(ip.begin(), '0');
  if (s.grouping && ip.size() > 3) {
    std::string g;
    for (size_t i = 0; i < ip.size(); ++i) {
      // A comma goes where the digits left are a multiple of three; zero padding is already in, so
      // "0,000" shows 5 as 0,005.
      if (i > 0 && (ip.size() - i) % 3 == 0) g.push_back(',');
      g.push_back(ip[i]);
    }
    ip = g;
  }
  std::u16string out = s.prefix;
  out.append(ip.begin(), ip.end());
  if (s.has_point) {
    out.push_back(u'.');
    out.append(fp.begin(), fp.end());
  }
  out += s.suffix;
  return out;
}

}  // namespace

std::optional<std::u16string> BasicNumberFormat(double x, std::u16string_view format) {
  if (format.empty()) return std::u16string();
  if (CompareTextNoCase(format, u"General") == 0 || format == u"@") return NumberToText(x);
  std::vector<std::u16string_view> sections;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    // A semicolon inside quotes is text and does not split.
    if (format[i] == u'"') quoted = !quoted;
    if (format[i] == u';' && !quoted) {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  if (sections.size() > 2) return std::nullopt;
  // The second section gets no automatic minus: "0;(0)" shows -5 as (5).
  if (x < 0 && sections.size() == 2) {
    auto s = ParseSection(sections[1]);
    if (!s) return std::nullopt;
    return Render(x, *s);
  }
  auto s = ParseSection(sections[0]);
  if (!s) return std::nullopt;
  std::u16string body = Render(x, *s);
  // A negative number that does not round to zero shows its sign before the first section.
  const double shown = RoundToDigits(std::fabs(s->percent ? x * 100 : x), s->max_decimals, RoundMode::kNearest);
  // With format "0", -0.4 shows as 0 and not -0; "$0" shows -5 as -$5.
  if (x < 0 && shown != 0) body.insert(body.begin(), u'-');
  return body;
}

}  // namespace qg::formula
