#include "platform/win/crt.h"

#include <atomic>
#include <charconv>
#include <string>

#include "base/utf.h"

namespace {
std::atomic<qg_win::StandardOutputText> g_standardOutputText{qg_win::StandardOutputText::Shown};
}  // namespace

int fputws(LPCWSTR text, FILE* stream) {
  if (!text || !stream) return -1;
  if (stream == stdout) {
    const auto where = g_standardOutputText.load();
    if (where == qg_win::StandardOutputText::Dropped) return 0;
    if (where == qg_win::StandardOutputText::ToStandardError) stream = stderr;
  }
  const std::string utf8 = Utf16ToUtf8(text);
  const std::size_t written = std::fwrite(utf8.data(), 1, utf8.size(), stream);
  return written == utf8.size() ? static_cast<int>(written) : -1;
}

void qg_win::SetStandardOutputText(StandardOutputText where) { g_standardOutputText = where; }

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
