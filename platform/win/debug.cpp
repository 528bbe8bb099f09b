#include "platform/win/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/utf.h"

bool IsDebugOutputEnabled() {
  static const bool enabled = [] {
    const char* v = std::getenv("QUILLGRID_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return enabled;
}

void OutputDebugStringW(LPCWSTR text) {
  if (!text || !IsDebugOutputEnabled()) return;
  std::string s = Utf16ToUtf8(text);
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}
