#include "host/model/styles.h"

#include <functional>

namespace qg::model {

using namespace xlc;

int32_t ExcelLineStyle(BorderStyle style) {
  switch (style) {
    case BorderStyle::None: return xlLineStyleNone;
    case BorderStyle::Thin:
    case BorderStyle::Medium:
    case BorderStyle::Thick:
    case BorderStyle::Hair: return xlContinuous;
    case BorderStyle::Dashed:
    case BorderStyle::MediumDashed: return xlDash;
    case BorderStyle::Dotted: return xlDot;
    case BorderStyle::Double: return xlDouble;
    case BorderStyle::DashDot:
    case BorderStyle::MediumDashDot: return xlDashDot;
    case BorderStyle::DashDotDot:
    case BorderStyle::MediumDashDotDot: return xlDashDotDot;
    case BorderStyle::SlantDashDot: return xlSlantDashDot;
  }
  return xlLineStyleNone;
}

int32_t ExcelBorderWeight(BorderStyle style) {
  switch (style) {
    case BorderStyle::Hair: return xlHairline;
    case BorderStyle::Medium:
    case BorderStyle::MediumDashed:
    case BorderStyle::MediumDashDot:
    case BorderStyle::MediumDashDotDot:
    case BorderStyle::SlantDashDot: return xlMedium;
    case BorderStyle::Thick:
    case BorderStyle::Double: return xlThick;
    default: return xlThin;
  }
}

BorderStyle BorderStyleFromExcel(int32_t lineStyle, int32_t weight) {
  switch (lineStyle) {
    case xlContinuous:
      if (weight == xlHairline) return BorderStyle::Hair;
      if (weight == xlMedium) return BorderStyle::Medium;
      if (weight == xlThick) return BorderStyle::Thick;
      return BorderStyle::Thin;
    case xlDash: return weight == xlMedium ? BorderStyle::MediumDashed : BorderStyle::Dashed;
    case xlDot: return BorderStyle::Dotted;
    case xlDouble: return BorderStyle::Double;
    case xlDashDot: return weight == xlMedium ? BorderStyle::MediumDashDot : BorderStyle::DashDot;
    case xlDashDotDot:
      return weight == xlMedium ? BorderStyle::MediumDashDotDot : BorderStyle::DashDotDot;
    case xlSlantDashDot: return BorderStyle::SlantDashDot;
    default: return BorderStyle::None;
  }
}

int32_t Alignment::ExcelOrientation() const {
  if (rotation == 0) return xlHorizontal;
  if (rotation == 255) return xlVertical;
  if (rotation == 90) return xlUpward;
  if (rotation == 180) return xlDownward;
  if (rotation > 0 && rotation < 90) return rotation;
  if (rotation > 90 && rotation < 180) return -(rotation - 90);
  return xlHorizontal;
}

std::u16string_view BuiltinNumberFormat(uint32_t id) {
  switch (id) {
    case 0: return u"General";
    case 1: return u"0";
    case 2: return u"0.00";
    case 3: return u"#,##0";
    case 4: return u"#,##0.00";
    case 5: return u"$#,##0_);($#,##0)";
    case 6: return u"$#,##0_);[Red]($#,##0)";
    case 7: return u"$#,##0.00_);($#,##0.00)";
    case 8: return u"$#,##0.00_);[Red]($#,##0.00)";
    case 9: return u"0%";
    case 10: return u"0.00%";
    case 11: return u"0.00E+00";
    case 12: return u"# ?/?";
    case 13: return u"# ?\?/??";
    case 14: return u"m/d/yyyy";
    case 15: return u"d-mmm-yy";
    case 16: return u"d-mmm";
    case 17: return u"mmm-yy";
    case 18: return u"h:mm AM/PM";
    case 19: return u"h:mm:ss AM/PM";
    case 20: return u"h:mm";
    case 21: return u"h:mm:ss";
    case 22: return u"m/d/yyyy h:mm";
    case 37: return u"#,##0 ;(#,##0)";
    case 38: return u"#,##0 ;[Red](#,##0)";
    case 39: return u"#,##0.00;(#,##0.00)";
    case 40: return u"#,##0.00;[Red](#,##0.00)";
    case 41: return u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42: return u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43: return u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)";
    case 44: return u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)";
    case 45: return u"mm:ss";
    case 46: return u"[h]:mm:ss";
    case 47: return u"mmss.0";
    case 48: return u"##0.0E+0";
    case 49: return u"@";
    default: return u"";
  }
}

Styles::Styles() {
  fonts.emplace_back();
  fills.emplace_back();
  Fill gray;  // every package has gray125 as fill 1; kept so that fill indexes line up
  gray.pattern = xlPatternGray16;
  gray.color = Color::NoColor();
  fills.push_back(gray);
  borders.emplace_back();
  formats.emplace_back();
}

std::u16string_view Styles::NumberFormatCode(uint32_t id) const {
  auto it = customNumberFormats.find(id);
  if (it != customNumberFormats.end()) return it->second;
  std::u16string_view b = BuiltinNumberFormat(id);
  return b.empty() ? std::u16string_view(u"General") : b;
}

namespace {

inline void Mix(size_t& h, size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
inline size_t HashColor(const Color& c) {
  return (size_t(c.kind) << 40) ^ (size_t(c.paletteIndex) << 32) ^ c.rgb;
}
size_t HashOf(const Font& f) {
  size_t h = std::hash<std::u16string>()(f.name);
  Mix(h, std::hash<double>()(f.size));
  Mix(h, size_t(f.bold) | size_t(f.italic) << 1 | size_t(f.strikethrough) << 2 |
             size_t(f.outline) << 3 | size_t(f.shadow) << 4 | size_t(f.script) << 5);
  Mix(h, size_t(uint32_t(f.underline)));
  Mix(h, HashColor(f.color));
  Mix(h, size_t(uint32_t(f.family)) << 8 ^ size_t(uint32_t(f.charset)));
  return h;
}
size_t HashOf(const Fill& f) {
  size_t h = size_t(uint32_t(f.pattern));
  Mix(h, HashColor(f.color));
  Mix(h, HashColor(f.patternColor));
  Mix(h, f.gradient.size());
  for (const auto& s : f.gradient) Mix(h, std::hash<double>()(s.position) ^ s.color);
  return h;
}
size_t HashLine(const BorderLine& l) { return size_t(l.style) << 48 ^ HashColor(l.color); }
size_t HashOf(const Border& b) {
  size_t h = HashLine(b.left);
  Mix(h, HashLine(b.right));
  Mix(h, HashLine(b.top));
  Mix(h, HashLine(b.bottom));
  Mix(h, HashLine(b.diagonal));
  Mix(h, size_t(b.diagonalUp) | size_t(b.diagonalDown) << 1);
  return h;
}
size_t HashOf(const CellFormat& f) {
  size_t h = f.font;
  Mix(h, f.fill);
  Mix(h, f.border);
  Mix(h, f.numberFormat);
  const Alignment& a = f.alignment;
  Mix(h, size_t(uint32_t(a.horizontal)) << 32 ^ uint32_t(a.vertical));
  Mix(h, size_t(a.wrapText) | size_t(a.shrinkToFit) << 1 | size_t(f.locked) << 2 |
             size_t(f.hidden) << 3 | size_t(f.quotePrefix) << 4);
  Mix(h, size_t(uint32_t(a.indent)) << 32 ^ uint32_t(a.rotation) ^ size_t(a.readingOrder) << 20);
  return h;
}

template <class T>
uint32_t AddDedup(std::vector<T>& table, std::unordered_multimap<size_t, uint32_t>& index,
                  size_t& indexed, const T& value) {
  if (indexed > table.size()) {  // entries were removed: start over
    index.clear();
    indexed = 0;
  }
  for (; indexed < table.size(); ++indexed) index.emplace(HashOf(table[indexed]), uint32_t(indexed));
  size_t h = HashOf(value);
  auto range = index.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second < table.size() && table[it->second] == value) return it->second;
  }
  table.push_back(value);
  index.emplace(h, uint32_t(table.size() - 1));
  indexed = table.size();
  return uint32_t(table.size() - 1);
}

}  // namespace

uint32_t Styles::AddFont(const Font& f) { return AddDedup(fonts, fontIndex_, fontsIndexed_, f); }
uint32_t Styles::AddFill(const Fill& f) { return AddDedup(fills, fillIndex_, fillsIndexed_, f); }
uint32_t Styles::AddBorder(const Border& b) {
  return AddDedup(borders, borderIndex_, bordersIndexed_, b);
}
uint32_t Styles::AddFormat(const CellFormat& f) {
  return AddDedup(formats, formatIndex_, formatsIndexed_, f);
}

uint32_t Styles::AddNumberFormat(std::u16string_view code) {
  for (uint32_t id = 0; id < 50; ++id) {
    if (BuiltinNumberFormat(id) == code && !customNumberFormats.count(id)) return id;
  }
  uint32_t next = 164;
  for (const auto& [id, c] : customNumberFormats) {
    if (c == code) return id;
    if (id >= next) next = id + 1;
  }
  customNumberFormats.emplace(next, std::u16string(code));
  return next;
}

}  // namespace qg::model
