#include "app/insertion_point.h"

#include <charconv>
#include <cmath>

namespace qg_app {
namespace {

// Farther out, the drawing's coordinates lose the precision its geometry needs (1e12 drawing
// units leave about a ten-thousandth of a unit) and its extents and preview mean nothing.
constexpr double kMaxCoordinate = 1e12;

bool ParseNumber(std::string_view s, double* out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(*out) && std::fabs(*out) <= kMaxCoordinate;
}

}  // namespace

bool ParseInsertionPoint(const std::string& text, qg::companion::Vec2* point, std::string* error) {
  *point = {};
  if (text.empty()) return true;
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos ||
      !ParseNumber(std::string_view(text).substr(0, comma), &point->x) ||
      !ParseNumber(std::string_view(text).substr(comma + 1), &point->y)) {
    if (error) *error = "--at: expected X,Y (two numbers from -1e12 to 1e12), got '" + text + "'";
    *point = {};
    return false;
  }
  return true;
}

}  // namespace qg_app
