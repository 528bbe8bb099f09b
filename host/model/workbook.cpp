#include "host/model/workbook.h"

#include <cwctype>

namespace qg::model {

Theme::Theme() {
  // The default Office theme.
  static constexpr uint32_t hex[12] = {0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31,
                                       0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = RgbFromHex(hex[i]);
}

Workbook::Workbook() : palette(DefaultPalette()) {}

std::u16string Workbook::FullName() const {
  if (path.empty()) return name;
  std::u16string s = path;
  if (s.back() != u'/') s += u'/';
  return s + name;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x == y) continue;
    if (std::towlower(wint_t(x)) != std::towlower(wint_t(y))) return false;
  }
  return true;
}

std::optional<size_t> Workbook::FindSheet(std::u16string_view sheetName) const {
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (NamesEqual(sheets_[i]->name, sheetName)) return i;
  return std::nullopt;
}

const Workbook::UnreadableSheet* Workbook::FindUnreadableSheet(std::u16string_view sheetName) const {
  for (const UnreadableSheet& u : unreadableSheets)
    if (NamesEqual(u.name, sheetName)) return &u;
  return nullptr;
}

Worksheet& Workbook::AddSheet(std::u16string sheetName) {
  sheets_.push_back(std::make_unique<Worksheet>(strings, std::move(sheetName)));
  return *sheets_.back();
}

const DefinedName* Workbook::FindName(std::u16string_view definedName, int32_t sheetIndex) const {
  const DefinedName* global = nullptr;
  for (const DefinedName& n : names) {
    if (!NamesEqual(n.name, definedName)) continue;
    if (n.localSheet == sheetIndex && sheetIndex >= 0) return &n;
    if (n.localSheet < 0 && !global) global = &n;
  }
  return global;
}

std::u16string Workbook::PrintArea(int32_t sheetIndex) const {
  for (const DefinedName& n : names)
    if (n.localSheet == sheetIndex && NamesEqual(n.name, u"_xlnm.Print_Area")) return n.refersTo;
  return {};
}

std::u16string Workbook::PrintAreaAddress(int32_t sheetIndex) const {
  std::u16string refers = PrintArea(sheetIndex);
  std::u16string out;
  size_t i = refers.starts_with(u"=") ? 1 : 0;
  // Split at top-level commas; drop each part's sheet qualifier (up to the last '!').
  bool quoted = false;
  std::u16string part;
  auto flush = [&] {
    size_t bang = std::u16string::npos;
    bool q = false;
    for (size_t k = 0; k < part.size(); ++k) {
      if (part[k] == u'\'') q = !q;
      else if (part[k] == u'!' && !q) bang = k;
    }
    std::u16string addr = bang == std::u16string::npos ? part : part.substr(bang + 1);
    if (!addr.empty()) {
      if (!out.empty()) out += u',';
      out += addr;
    }
    part.clear();
  };
  for (; i < refers.size(); ++i) {
    char16_t c = refers[i];
    if (c == u'\'') quoted = !quoted;
    if (c == u',' && !quoted) {
      flush();
      continue;
    }
    part += c;
  }
  flush();
  return out;
}

Rgb Workbook::IndexedColor(int32_t indexed) const {
  static constexpr uint32_t fixed[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                        0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  if (indexed >= 0 && indexed < 8) return RgbFromHex(fixed[indexed]);
  if (indexed >= 8 && indexed < 64) return palette[size_t(indexed - 8)];
  if (indexed == 65) return kWhite;
  return kBlack;  // 64 (system foreground) and anything else
}

Rgb Workbook::ThemeColor(int32_t themeIndex) const {
  static constexpr int map[12] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
  if (themeIndex < 0 || themeIndex >= 12) return kBlack;
  return theme.colors[size_t(map[themeIndex])];
}

}  // namespace qg::model
