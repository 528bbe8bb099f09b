// GUIDs: a compile-time parser for the registry form's digits, and text conversion both ways.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/com/types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

namespace qg::detail {
constexpr int HexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : throw "bad hex digit in GUID literal";
}
constexpr std::uint64_t HexField(const char* s, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v * 16 + static_cast<std::uint64_t>(HexDigit(s[i]));
  return v;
}
}  // namespace qg::detail

// MakeGuid("6F06A380-DD87-4775-B388-AF3017AFC595"): the 36-character form without braces.
// Evaluated at compile time when used in a constexpr context; a malformed literal fails to compile.
constexpr GUID MakeGuid(const char (&s)[37]) {
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "bad GUID literal";
  GUID g{};
  g.Data1 = static_cast<DWORD>(qg::detail::HexField(s, 8));
  g.Data2 = static_cast<WORD>(qg::detail::HexField(s + 9, 4));
  g.Data3 = static_cast<WORD>(qg::detail::HexField(s + 14, 4));
  g.Data4[0] = static_cast<BYTE>(qg::detail::HexField(s + 19, 2));
  g.Data4[1] = static_cast<BYTE>(qg::detail::HexField(s + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<BYTE>(qg::detail::HexField(s + 24 + 2 * i, 2));
  return g;
}

// Formats as the registry does: "{6F06A380-DD87-4775-B388-AF3017AFC595}" (upper case, braces).
std::u16string GuidToString(const GUID& g);

// Parses "{...}" or the bare 36-character form, either case. nullopt when malformed.
std::optional<GUID> GuidFromString(std::u16string_view text);

// Win32 names for the two conversions. StringFromGUID2 returns the characters written including
// the NUL, or 0 when cch is below 39. CLSIDFromString returns CO_E_CLASSSTRING when malformed.
int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cch);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool InlineIsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
