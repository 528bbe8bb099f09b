#include "platform/win/registry_fold.h"

namespace qg_win {

char16_t FoldChar(char16_t c) {
  if (c < 0x80) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  }
  if (c < 0x100) {
    if (c == 0xB5) return 0x039C;                             // micro sign -> Greek capital mu
    if (c == 0xFF) return 0x0178;                             // y diaeresis
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    return c;
  }
  if (c < 0x180) {
    if (c == 0x131) return u'I';  // dotless i
    // Latin Extended-A: pairs of capital (even) and small (odd), with a shifted run in the middle.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
      return static_cast<char16_t>(c & ~1u);
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
      return (c & 1u) ? c : static_cast<char16_t>(c - 1);
    }
    if (c == 0x17F) return u'S';  // long s
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 0x20);  // Greek
  if (c == 0x3C2) return 0x3A3;                                                         // final sigma
  if (c >= 0x3AC && c <= 0x3AF) {                                                       // Greek tonos
    static const char16_t kUpper[] = {0x386, 0x388, 0x389, 0x38A};
    return kUpper[c - 0x3AC];
  }
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD) return 0x38E;
  if (c == 0x3CE) return 0x38F;
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);  // fullwidth Latin
  return c;
}

std::u16string FoldCase(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = FoldChar(c);
  return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

}  // namespace qg_win
