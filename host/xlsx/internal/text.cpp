#include "host/xlsx/internal/text.h"

#include <charconv>
#include <cmath>

namespace qg::xlsx::detail {

namespace {

// Decodes one UTF-8 sequence at s[i]; advances i. U+FFFD for invalid input.
uint32_t DecodeOne(std::string_view s, size_t& i) {
  uint8_t c = uint8_t(s[i++]);
  if (c < 0x80) return c;
  int extra;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
  else return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
  }
  static constexpr uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

void Put(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += char16_t(cp);
  } else {
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
  }
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppendUtf16(std::u16string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // ASCII runs are the common case.
    if (uint8_t(s[i]) < 0x80) {
      out += char16_t(s[i++]);
      continue;
    }
    Put(out, DecodeOne(s, i));
  }
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  AppendUtf16(out, s);
  return out;
}

void AppendXstring(std::u16string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      int a = Hex(s[i + 2]), b = Hex(s[i + 3]), c = Hex(s[i + 4]), d = Hex(s[i + 5]);
      if (a >= 0 && b >= 0 && c >= 0 && d >= 0) {
        out += char16_t((a << 12) | (b << 8) | (c << 4) | d);
        i += 7;
        continue;
      }
    }
    if (uint8_t(s[i]) < 0x80) {
      out += char16_t(s[i++]);
      continue;
    }
    Put(out, DecodeOne(s, i));
  }
}

std::u16string Xstring(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  AppendXstring(out, utf8);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    else { out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
  }
  return out;
}

namespace {
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}
}  // namespace

std::optional<double> ParseDouble(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) {
    if (s == "INF" || s == "-INF" || s == "NaN") return std::nullopt;
    return std::nullopt;
  }
  return v;
}

std::optional<int64_t> ParseInt(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) {
    // Integers written as decimals ("3.0").
    if (auto d = ParseDouble(s); d && std::fabs(*d) < 9e15) return int64_t(std::trunc(*d));
    return std::nullopt;
  }
  return v;
}

int64_t IntOr(std::string_view s, int64_t fallback, int64_t lo, int64_t hi) {
  auto v = ParseInt(s);
  if (!v || *v < lo || *v > hi) return fallback;
  return *v;
}

double DoubleOr(std::string_view s, double fallback) {
  auto v = ParseDouble(s);
  return v ? *v : fallback;
}

bool BoolOr(std::string_view s, bool fallback) {
  s = Trim(s);
  if (s == "1" || s == "true" || s == "on" || s == "t" || s == "True") return true;
  if (s == "0" || s == "false" || s == "off" || s == "f" || s == "False") return false;
  return fallback;
}

}  // namespace qg::xlsx::detail
