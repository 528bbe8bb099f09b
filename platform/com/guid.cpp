/*
 * Converts GUIDs to and from UTF-16 text. The Win32-named functions are thin layers over
 * GuidToString and GuidFromString, adding the buffer, null and HRESULT handling.
 */
#include "platform/com/guid.h"

#include <cstdio>

std::u16string GuidToString(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  // 32 hex digits, 4 dashes and 2 braces make 38; the terminating NUL is left behind.
  return std::u16string(buf, buf + 38);
}

std::optional<GUID> GuidFromString(std::u16string_view text) {
  if (text.size() == 38) {
    if (text.front() != u'{' || text.back() != u'}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  char s[37];
  for (int i = 0; i < 36; ++i) {
    char16_t c = text[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (dash ? c != u'-' : !hex) return std::nullopt;
    s[i] = static_cast<char>(c);
  }
  s[36] = 0;
  // MakeGuid throws on bad input at run time, so the loop has already rejected anything it would
  // refuse.
  return MakeGuid(s);
}

int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cch) {
  if (!buffer || cch < 39) return 0;
  std::u16string s = GuidToString(g);
  for (size_t i = 0; i < s.size(); ++i) buffer[i] = s[i];
  buffer[s.size()] = 0;
  return 39;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  // Null text succeeds with GUID_NULL, while malformed text leaves *clsid untouched.
  if (!text) {
    *clsid = GUID_NULL;
    return S_OK;
  }
  auto g = GuidFromString(text);
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return S_OK;
}
