// A number as Range.Formula shows a constant (General, 15 digits), and a scan of the format code
// for a currency, which Range.Value reports as such.
#include <charconv>
#include <cmath>

#include "host/excel/hooks.h"

namespace qg::host {

std::u16string GeneralNumberText(double value) {
  if (std::isnan(value)) return u"#NUM!";
  if (std::isinf(value)) return u"#NUM!";
  if (value == 0) return u"0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::u16string out;
  for (char* p = buf; p < res.ptr; ++p) out.push_back(*p == 'e' ? u'E' : char16_t(*p));
  return out;
}

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool IsCurrencySymbol(char16_t c);

// The first section of a format code with escaped characters and fill/padding marks removed;
// quoted text is dropped, except that a currency symbol inside it (as in "\"$\"#,##0.00") is kept.
std::u16string FirstSection(std::u16string_view code) {
  std::u16string out;
  for (size_t i = 0; i < code.size(); ++i) {
    char16_t c = code[i];
    if (c == u';') break;
    if (c == u'"') {
      size_t j = code.find(u'"', i + 1);
      if (j == std::u16string_view::npos) break;
      for (size_t k = i + 1; k < j; ++k)
        if (IsCurrencySymbol(code[k])) out.push_back(code[k]);
      i = j;
      continue;
    }
    if (c == u'\\') {
      if (i + 1 < code.size() && IsCurrencySymbol(code[i + 1])) out.push_back(code[i + 1]);
      ++i;
      continue;
    }
    if (c == u'_' || c == u'*') {
      ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

bool IsCurrencySymbol(char16_t c) {
  return c == u'$' || c == 0x20AC /* euro */ || c == 0x00A3 /* pound */ || c == 0x00A5 /* yen */ ||
         c == 0xFFE5 /* fullwidth yen */ || c == 0x20A9 /* won */;
}

// The kind of number a format code shows, by a scan of its first section: a date for date and
// time tokens, a currency for a currency symbol, else a plain number.
NumberKind KindOfFormat(std::u16string_view code) {
  if (code.empty() || code == u"General" || code == u"@") return NumberKind::Number;
  std::u16string s = FirstSection(code);
  bool date = false, currency = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'[') {
      size_t j = s.find(u']', i + 1);
      if (j == std::u16string::npos) break;
      std::u16string_view inner(s.data() + i + 1, j - i - 1);
      if (inner.starts_with(u"$")) {
        // [$sym-lcid]: a currency when the part before '-' holds a symbol.
        size_t dash = inner.find(u'-');
        if ((dash == std::u16string_view::npos ? inner.size() : dash) > 1) currency = true;
      } else if (!inner.empty()) {
        // Elapsed time [h], [mm], [ss]; colours ([Red], [Magenta]) and conditions are not dates.
        char16_t k = Lower(inner[0]);
        bool elapsed = k == u'h' || k == u'm' || k == u's';
        for (char16_t x : inner) elapsed = elapsed && Lower(x) == k;
        if (elapsed) date = true;
      }
      i = j;
      continue;
    }
    char16_t k = Lower(c);
    if (k == u'd' || k == u'm' || k == u'y' || k == u'h' || k == u's') date = true;
    if (k == u'e' && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      ++i;  // scientific notation
      continue;
    }
    if (IsCurrencySymbol(c)) currency = true;
  }
  if (date) return NumberKind::Date;
  if (currency) return NumberKind::Currency;
  return NumberKind::Number;
}

}  // namespace

bool IsCurrencyFormat(std::u16string_view code) { return KindOfFormat(code) == NumberKind::Currency; }

}  // namespace qg::host
