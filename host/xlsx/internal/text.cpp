#include "host/xlsx/internal/text.h"

#include <charconv>
#include <cmath>

namespace qg::xlsx::detail {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppendXstring(std::u16string& out, std::string_view s) {
  size_t done = 0;  // s[0, done) is in out
  for (size_t i = s.find("_x"); i != std::string_view::npos; i = s.find("_x", i)) {
    if (i + 6 < s.size() && s[i + 6] == '_') {
      int a = Hex(s[i + 2]), b = Hex(s[i + 3]), c = Hex(s[i + 4]), d = Hex(s[i + 5]);
      if (a >= 0 && b >= 0 && c >= 0 && d >= 0) {
        AppendUtf16(out, s.substr(done, i - done));
        out += char16_t((a << 12) | (b << 8) | (c << 4) | d);
        done = i += 7;
        continue;
      }
    }
    ++i;
  }
  AppendUtf16(out, s.substr(done));
}

std::u16string Xstring(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  AppendXstring(out, utf8);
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
