// Theme, styles and shared strings.
#include <cmath>

#include "host/model/excel_constants.h"
#include "host/model/units.h"
#include "host/xlsx/internal/context.h"
#include "host/xlsx/internal/error.h"
#include "host/xlsx/internal/sheet_data.h"
#include "host/xlsx/internal/text.h"

namespace qg::xlsx::detail {

using namespace model;
using namespace model::xlc;

PartReader Context::Open(const std::string& part, bool lenient) {
  PartReader r;
  r.stream = zip.Open(part);
  ZipStream* s = r.stream.get();
  r.xml = std::make_unique<XmlReader>([s](char* b, size_t n) { return s->Read(b, n); }, Shown(part),
                                      limits, lenient);
  return r;
}

pugi::xml_document Context::ReadDoc(const std::string& part, bool lenient) {
  PartReader r = Open(part, lenient);
  return ReadDocument(*r.xml);
}

bool FlagElement(pugi::xml_node n, const char* child) {
  pugi::xml_node c = n.child(child);
  if (!c) return false;
  pugi::xml_attribute v = c.attribute("val");
  return v.empty() ? true : BoolOr(v.value(), true);
}

model::Color Context::ColorOf(bool isAuto, std::string_view indexed, std::string_view rgb,
                              std::string_view theme, std::string_view tint, Color fallback) const {
  Color c = fallback;
  if (isAuto) return Color::Automatic();
  if (!rgb.empty()) {
    uint32_t v = 0;
    int digits = 0;
    for (char ch : rgb) {
      int h = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
      if (h < 0) { digits = -1; break; }
      v = (v << 4) | uint32_t(h);
      ++digits;
    }
    if (digits == 6 || digits == 8) c = Color::FromRgb(RgbFromHex(v & 0xFFFFFF));
  } else if (!theme.empty()) {
    int64_t t = IntOr(theme, -1, 0, 11);
    if (t >= 0) c = Color::FromRgb(wb.ThemeColor(int32_t(t)));
  } else if (!indexed.empty()) {
    int64_t i = IntOr(indexed, -1, 0, 255);
    if (i == 64 || i == 65) return Color::Automatic();  // system foreground / background
    if (i >= 0 && i < 64) {
      c = Color::FromRgb(wb.IndexedColor(int32_t(i)));
      c.paletteIndex = uint8_t(i < 8 ? i + 1 : i - 7);
    }
  }
  if (c.isRgb() && !tint.empty()) {
    double t = DoubleOr(tint, 0);
    if (t != 0) {
      c.rgb = ApplyTint(c.rgb, t);
      c.paletteIndex = 0;
    }
  }
  return c;
}

model::Color Context::ColorOf(pugi::xml_node n, Color fallback) const {
  if (!n) return fallback;
  return ColorOf(BoolOr(AttrOf(n, "auto"), false), AttrOf(n, "indexed"), AttrOf(n, "rgb"),
                 AttrOf(n, "theme"), AttrOf(n, "tint"), fallback);
}

// --- theme ---------------------------------------------------------------------------------------

void ReadTheme(Context& ctx, const std::string& part) {
  pugi::xml_document doc = ctx.ReadDoc(part);
  pugi::xml_node elements = doc.child("a:theme").child("a:themeElements");
  pugi::xml_node scheme = elements.child("a:clrScheme");
  static const char* names[12] = {"a:dk1", "a:lt1", "a:dk2", "a:lt2", "a:accent1", "a:accent2",
                                  "a:accent3", "a:accent4", "a:accent5", "a:accent6", "a:hlink", "a:folHlink"};
  for (size_t i = 0; i < 12; ++i) {
    pugi::xml_node c = scheme.child(names[i]);
    if (!c) continue;
    std::string_view v;
    if (pugi::xml_node s = c.child("a:srgbClr")) v = AttrOf(s, "val");
    else if (pugi::xml_node y = c.child("a:sysClr")) v = AttrOf(y, "lastClr");
    if (v.size() == 6) {
      if (auto n = ParseInt("0")) (void)n;
      uint32_t x = 0;
      bool ok = true;
      for (char ch : v) {
        int h = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
        if (h < 0) ok = false;
        x = (x << 4) | uint32_t(h < 0 ? 0 : h);
      }
      if (ok) ctx.wb.theme.colors[i] = RgbFromHex(x);
    }
  }
  pugi::xml_node fonts = elements.child("a:fontScheme");
  if (auto t = AttrOf(fonts.child("a:majorFont").child("a:latin"), "typeface"); !t.empty())
    ctx.wb.theme.majorFont = Utf8ToUtf16(t);
  if (auto t = AttrOf(fonts.child("a:minorFont").child("a:latin"), "typeface"); !t.empty())
    ctx.wb.theme.minorFont = Utf8ToUtf16(t);
  size_t i = 0;
  for (pugi::xml_node ln : elements.child("a:fmtScheme").child("a:lnStyleLst").children("a:ln")) {
    if (i >= 3) break;
    double w = DoubleOr(AttrOf(ln, "w"), 9525);
    ctx.wb.theme.lineWidths[i++] = w / 12700.0;
  }
}

// --- styles --------------------------------------------------------------------------------------

namespace {

int32_t UnderlineOf(std::string_view v) {
  if (v.empty() || v == "single") return xlUnderlineStyleSingle;
  if (v == "double") return xlUnderlineStyleDouble;
  if (v == "singleAccounting") return xlUnderlineStyleSingleAccounting;
  if (v == "doubleAccounting") return xlUnderlineStyleDoubleAccounting;
  return xlUnderlineStyleNone;
}

int32_t PatternOf(std::string_view p) {
  static const std::pair<std::string_view, int32_t> table[] = {
      {"none", xlPatternNone}, {"solid", xlPatternSolid}, {"mediumGray", xlPatternGray50},
      {"darkGray", xlPatternGray75}, {"lightGray", xlPatternGray25},
      {"darkHorizontal", xlPatternHorizontal}, {"darkVertical", xlPatternVertical},
      {"darkDown", xlPatternDown}, {"darkUp", xlPatternUp}, {"darkGrid", xlPatternChecker},
      {"darkTrellis", xlPatternSemiGray75}, {"lightHorizontal", xlPatternLightHorizontal},
      {"lightVertical", xlPatternLightVertical}, {"lightDown", xlPatternLightDown},
      {"lightUp", xlPatternLightUp}, {"lightGrid", xlPatternGrid},
      {"lightTrellis", xlPatternCrissCross}, {"gray125", xlPatternGray16},
      {"gray0625", xlPatternGray8}};
  for (const auto& [name, v] : table)
    if (p == name) return v;
  return xlPatternNone;
}

BorderStyle BorderStyleOf(std::string_view s) {
  static const std::pair<std::string_view, BorderStyle> table[] = {
      {"thin", BorderStyle::Thin}, {"medium", BorderStyle::Medium}, {"dashed", BorderStyle::Dashed},
      {"dotted", BorderStyle::Dotted}, {"thick", BorderStyle::Thick}, {"double", BorderStyle::Double},
      {"hair", BorderStyle::Hair}, {"mediumDashed", BorderStyle::MediumDashed},
      {"dashDot", BorderStyle::DashDot}, {"mediumDashDot", BorderStyle::MediumDashDot},
      {"dashDotDot", BorderStyle::DashDotDot}, {"mediumDashDotDot", BorderStyle::MediumDashDotDot},
      {"slantDashDot", BorderStyle::SlantDashDot}};
  for (const auto& [name, v] : table)
    if (s == name) return v;
  return BorderStyle::None;
}

int32_t HAlignOf(std::string_view s) {
  if (s == "left") return xlLeft;
  if (s == "center") return xlCenter;
  if (s == "right") return xlRight;
  if (s == "fill") return xlFill;
  if (s == "justify") return xlJustify;
  if (s == "centerContinuous") return xlCenterAcrossSelection;
  if (s == "distributed") return xlDistributed;
  return xlGeneral;
}

int32_t VAlignOf(std::string_view s) {
  if (s == "top") return xlTop;
  if (s == "center") return xlCenter;
  if (s == "justify") return xlJustify;
  if (s == "distributed") return xlDistributed;
  return xlBottom;
}

Fill FillOf(const Context& ctx, pugi::xml_node fill) {
  Fill f;
  if (pugi::xml_node p = fill.child("patternFill")) {
    std::string_view type = AttrOf(p, "patternType");
    f.pattern = PatternOf(type.empty() ? "none" : type);
    Color fg = ctx.ColorOf(p.child("fgColor")), bg = ctx.ColorOf(p.child("bgColor"));
    if (f.pattern == xlPatternNone) {
      f.color = Color::NoColor();
    } else if (f.pattern == xlPatternSolid) {
      f.color = p.child("fgColor") ? fg : Color::Automatic();
      f.patternColor = Color::Automatic();
    } else {
      f.color = p.child("bgColor") ? bg : Color::Automatic();
      f.patternColor = fg;
    }
  } else if (pugi::xml_node g = fill.child("gradientFill")) {
    f.pattern = AttrOf(g, "type") == "path" ? xlPatternRectangularGradient : xlPatternLinearGradient;
    f.gradientDegree = DoubleOr(AttrOf(g, "degree"), 0);
    for (pugi::xml_node s : g.children("stop")) {
      Color c = ctx.ColorOf(s.child("color"));
      f.gradient.push_back({DoubleOr(AttrOf(s, "position"), 0), c.rgbOr(kWhite)});
    }
    f.color = f.gradient.empty() ? Color::FromRgb(kWhite) : Color::FromRgb(f.gradient.front().color);
  }
  return f;
}

BorderLine LineOf(const Context& ctx, pugi::xml_node edge) {
  BorderLine l;
  if (!edge) return l;
  l.style = BorderStyleOf(AttrOf(edge, "style"));
  l.color = ctx.ColorOf(edge.child("color"));
  return l;
}

pugi::xml_node Edge(pugi::xml_node border, const char* a, const char* b) {
  pugi::xml_node n = border.child(a);
  return n ? n : border.child(b);
}

Border BorderOf(const Context& ctx, pugi::xml_node b) {
  Border out;
  out.left = LineOf(ctx, Edge(b, "left", "start"));
  out.right = LineOf(ctx, Edge(b, "right", "end"));
  out.top = LineOf(ctx, b.child("top"));
  out.bottom = LineOf(ctx, b.child("bottom"));
  out.diagonal = LineOf(ctx, b.child("diagonal"));
  out.diagonalUp = BoolOr(AttrOf(b, "diagonalUp"), false);
  out.diagonalDown = BoolOr(AttrOf(b, "diagonalDown"), false);
  return out;
}

DifferentialFormat DxfOf(Context& ctx, pugi::xml_node dxf) {
  DifferentialFormat d;
  if (pugi::xml_node f = dxf.child("font")) {
    if (f.child("b")) d.font.bold = FlagElement(f, "b");
    if (f.child("i")) d.font.italic = FlagElement(f, "i");
    if (f.child("strike")) d.font.strikethrough = FlagElement(f, "strike");
    if (pugi::xml_node u = f.child("u")) d.font.underline = UnderlineOf(AttrOf(u, "val"));
    if (pugi::xml_node c = f.child("color")) d.font.color = ctx.ColorOf(c);
    if (pugi::xml_node n = f.child("name")) d.font.name = Utf8ToUtf16(AttrOf(n, "val"));
    if (pugi::xml_node s = f.child("sz")) {
      if (auto v = ParseDouble(AttrOf(s, "val"))) d.font.size = *v;
    }
    if (pugi::xml_node v = f.child("vertAlign")) {
      std::string_view a = AttrOf(v, "val");
      d.font.script = a == "superscript" ? Script::Superscript : a == "subscript" ? Script::Subscript : Script::Normal;
    }
  }
  if (pugi::xml_node p = dxf.child("fill").child("patternFill")) {
    std::string_view type = AttrOf(p, "patternType");
    pugi::xml_node fg = p.child("fgColor"), bg = p.child("bgColor");
    if (type == "none") {
      d.fill.pattern = xlPatternNone;
    } else if (type.empty() || type == "solid") {
      // Conditional formats keep a solid fill's colour in bgColor.
      if (bg || fg) {
        d.fill.pattern = xlPatternSolid;
        d.fill.color = ctx.ColorOf(bg ? bg : fg);
      }
    } else {
      d.fill.pattern = PatternOf(type);
      if (bg) d.fill.color = ctx.ColorOf(bg);
      if (fg) d.fill.patternColor = ctx.ColorOf(fg);
    }
  } else if (pugi::xml_node g = dxf.child("fill").child("gradientFill")) {
    Fill f = FillOf(ctx, dxf.child("fill"));
    d.fill.pattern = f.pattern;
    d.fill.color = f.color;
  }
  if (pugi::xml_node b = dxf.child("border")) {
    auto edge = [&](pugi::xml_node e) -> std::optional<BorderLine> {
      if (!e || AttrOf(e, "style").empty()) return std::nullopt;
      return LineOf(ctx, e);
    };
    d.border.left = edge(Edge(b, "left", "start"));
    d.border.right = edge(Edge(b, "right", "end"));
    d.border.top = edge(b.child("top"));
    d.border.bottom = edge(b.child("bottom"));
  }
  if (pugi::xml_node n = dxf.child("numFmt")) d.numberFormat = Utf8ToUtf16(AttrOf(n, "formatCode"));
  return d;
}

}  // namespace

Font FontOf(const Context& ctx, pugi::xml_node f, const Font& base) {
  Font font = base;
  if (pugi::xml_node n = f.child("name")) font.name = Utf8ToUtf16(AttrOf(n, "val"));
  else if (pugi::xml_node r = f.child("rFont")) font.name = Utf8ToUtf16(AttrOf(r, "val"));
  if (pugi::xml_node s = f.child("sz")) {
    double v = DoubleOr(AttrOf(s, "val"), base.size);
    if (v > 0 && v <= 409) font.size = v;
  }
  font.bold = FlagElement(f, "b");
  font.italic = FlagElement(f, "i");
  font.strikethrough = FlagElement(f, "strike");
  font.outline = FlagElement(f, "outline");
  font.shadow = FlagElement(f, "shadow");
  font.underline = f.child("u") ? UnderlineOf(AttrOf(f.child("u"), "val")) : xlUnderlineStyleNone;
  std::string_view va = ValOf(f, "vertAlign");
  font.script = va == "superscript" ? Script::Superscript : va == "subscript" ? Script::Subscript : Script::Normal;
  if (pugi::xml_node c = f.child("color")) font.color = ctx.ColorOf(c);
  else font.color = base.color;
  font.family = int32_t(IntOr(ValOf(f, "family"), base.family, 0, 255));
  font.charset = int32_t(IntOr(ValOf(f, "charset"), base.charset, -1, 255));
  return font;
}

void ReadStyles(Context& ctx, const std::string& part) {
  pugi::xml_document doc = ctx.ReadDoc(part);
  pugi::xml_node ss = doc.child("styleSheet");
  if (!ss) throw LoadError(Shown(part), "the root element is not <styleSheet>");
  Workbook& wb = ctx.wb;
  Styles& st = wb.styles;

  // The palette first: indexed colours of everything else refer to it.
  if (pugi::xml_node ic = ss.child("colors").child("indexedColors")) {
    int i = 0;
    for (pugi::xml_node c : ic.children("rgbColor")) {
      if (i >= 8 && i < 64) {
        Color col = ctx.ColorOf(false, "", AttrOf(c, "rgb"), "", "", Color::NoColor());
        if (col.isRgb()) wb.palette[size_t(i - 8)] = col.rgb;
      }
      ++i;
    }
    wb.customPalette = i > 0;
  }

  st.customNumberFormats.clear();
  for (pugi::xml_node n : ss.child("numFmts").children("numFmt")) {
    int64_t id = IntOr(AttrOf(n, "numFmtId"), -1, 0, 0xFFFFFF);
    if (id >= 0) st.customNumberFormats[uint32_t(id)] = Xstring(AttrOf(n, "formatCode"));
  }

  st.fonts.clear();
  Font blank;
  blank.name = u"Calibri";
  blank.size = 11;
  for (pugi::xml_node f : ss.child("fonts").children("font")) st.fonts.push_back(FontOf(ctx, f, blank));
  if (st.fonts.empty()) st.fonts.push_back(blank);

  st.fills.clear();
  for (pugi::xml_node f : ss.child("fills").children("fill")) st.fills.push_back(FillOf(ctx, f));
  if (st.fills.empty()) st.fills.emplace_back();

  st.borders.clear();
  for (pugi::xml_node b : ss.child("borders").children("border")) st.borders.push_back(BorderOf(ctx, b));
  if (st.borders.empty()) st.borders.emplace_back();

  st.formats.clear();
  for (pugi::xml_node x : ss.child("cellXfs").children("xf")) {
    CellFormat f;
    f.font = uint32_t(IntOr(AttrOf(x, "fontId"), 0, 0, int64_t(st.fonts.size()) - 1));
    f.fill = uint32_t(IntOr(AttrOf(x, "fillId"), 0, 0, int64_t(st.fills.size()) - 1));
    f.border = uint32_t(IntOr(AttrOf(x, "borderId"), 0, 0, int64_t(st.borders.size()) - 1));
    f.numberFormat = uint32_t(IntOr(AttrOf(x, "numFmtId"), 0, 0, 0xFFFFFF));
    f.quotePrefix = BoolOr(AttrOf(x, "quotePrefix"), false);
    if (pugi::xml_node a = x.child("alignment")) {
      f.alignment.horizontal = HAlignOf(AttrOf(a, "horizontal"));
      f.alignment.vertical = VAlignOf(AttrOf(a, "vertical"));
      f.alignment.wrapText = BoolOr(AttrOf(a, "wrapText"), false);
      f.alignment.shrinkToFit = BoolOr(AttrOf(a, "shrinkToFit"), false);
      f.alignment.indent = int32_t(IntOr(AttrOf(a, "indent"), 0, 0, 250));
      int32_t rot = int32_t(IntOr(AttrOf(a, "textRotation"), 0, -90, 255));
      if (rot < 0) rot = 90 - rot;  // some writers use -90..90
      if (rot > 180 && rot != 255) rot = 0;
      f.alignment.rotation = rot;
      f.alignment.readingOrder = int32_t(IntOr(AttrOf(a, "readingOrder"), 0, 0, 2));
    }
    if (pugi::xml_node p = x.child("protection")) {
      f.locked = BoolOr(AttrOf(p, "locked"), true);
      f.hidden = BoolOr(AttrOf(p, "hidden"), false);
    }
    st.formats.push_back(f);
  }
  if (st.formats.empty()) st.formats.emplace_back();

  st.dxfs.clear();
  for (pugi::xml_node d : ss.child("dxfs").children("dxf")) st.dxfs.push_back(DxfOf(ctx, d));

  // The Normal style's font is the default; cellStyleXfs[0] names it (fonts[0] otherwise).
  const Font& def = st.fonts[0];
  ctx.defaultFont = def;
  wb.maxDigitWidth = MaxDigitWidth(def.name, def.size);
}

// Differential formats of x14 conditional formats are inline; ReadDifferentialFormat shares the
// code above.
DifferentialFormat ReadDifferentialFormat(Context& ctx, pugi::xml_node dxf) { return DxfOf(ctx, dxf); }

// --- shared strings (read like the rows of a sheet, see sheet_data.h) ---------------------------

void ReadSharedStrings(Context& ctx, const std::string& part) { ReadSharedStringTable(ctx, part); }

}  // namespace qg::xlsx::detail
