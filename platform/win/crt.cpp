#include "platform/win/crt.h"

#include <charconv>
#include <string>

double _wcstod(LPCWSTR text, LPCWSTR* end) {
  if (end) *end = text;
  if (!text) return 0;
  LPCWSTR p = text;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  // Copy the ASCII run that may form a number; anything else ends it.
  std::string ascii;
  for (LPCWSTR q = p; *q && *q < 0x80 && ascii.size() < 512; ++q) ascii += static_cast<char>(*q);
  const char* first = ascii.c_str();
  const char* last = first + ascii.size();
  bool plus = first != last && *first == '+';
  if (plus) ++first;
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ptr == first) return 0;  // no number (or "+" alone)
  if (end) *end = p + (ptr - ascii.c_str());
  (void)ec;  // out of range: from_chars leaves the value; wcstod would give HUGE_VAL (rare here)
  return value;
}
