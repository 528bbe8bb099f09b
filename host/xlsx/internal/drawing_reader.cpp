#include "host/xlsx/internal/drawing_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "host/model/excel_constants.h"
#include "host/model/units.h"
#include "host/xlsx/internal/error.h"
#include "host/xlsx/internal/text.h"

namespace qg::xlsx::detail {

using namespace model;
using namespace model::xlc;
using namespace model::mso;

namespace {

// --- DrawingML colours ---------------------------------------------------------------------------

struct DColor {
  bool set = false;
  Rgb rgb = 0;
  double alpha = 1.0;
};

uint32_t HexOr(std::string_view v, uint32_t fallback) {
  if (v.size() != 6) return fallback;
  uint32_t x = 0;
  for (char ch : v) {
    int h = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
    if (h < 0) return fallback;
    x = (x << 4) | uint32_t(h);
  }
  return x;
}

double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double ToSrgb(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

void RgbToHsl(Rgb c, double& h, double& s, double& l) {
  double r = RedOf(c) / 255.0, g = GreenOf(c) / 255.0, b = BlueOf(c) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  h = s = 0;
  if (mx == mn) return;
  double d = mx - mn;
  s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h /= 6;
}

double Hue2(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

Rgb HslToRgb(double h, double s, double l) {
  auto byte = [](double v) { return uint8_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
  if (s <= 0) return MakeRgb(byte(l), byte(l), byte(l));
  double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
  return MakeRgb(byte(Hue2(p, q, h + 1.0 / 3)), byte(Hue2(p, q, h)), byte(Hue2(p, q, h - 1.0 / 3)));
}

Rgb PresetColor(std::string_view n) {
  static const std::pair<std::string_view, uint32_t> table[] = {
      {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000}, {"green", 0x008000},
      {"blue", 0x0000FF}, {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF}, {"aqua", 0x00FFFF},
      {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"gray", 0x808080}, {"grey", 0x808080},
      {"silver", 0xC0C0C0}, {"maroon", 0x800000}, {"navy", 0x000080}, {"olive", 0x808000},
      {"purple", 0x800080}, {"teal", 0x008080}, {"orange", 0xFFA500}, {"lime", 0x00FF00},
      {"darkGray", 0xA9A9A9}, {"lightGray", 0xD3D3D3}, {"darkBlue", 0x00008B}, {"darkRed", 0x8B0000},
      {"darkGreen", 0x006400}, {"brown", 0xA52A2A}, {"pink", 0xFFC0CB}, {"gold", 0xFFD700}};
  for (const auto& [name, v] : table)
    if (n == name) return RgbFromHex(v);
  return 0;
}

// The colour of a DrawingML colour element (srgbClr, schemeClr, ...) with its modifiers.
DColor ColorOfElement(const Context& ctx, pugi::xml_node c, const DColor& placeholder) {
  DColor out;
  std::string_view name = c.name();
  const Theme& th = ctx.wb.theme;
  if (name == "a:srgbClr") {
    out.set = true;
    out.rgb = RgbFromHex(HexOr(AttrOf(c, "val"), 0));
  } else if (name == "a:sysClr") {
    out.set = true;
    out.rgb = RgbFromHex(HexOr(AttrOf(c, "lastClr"), AttrOf(c, "val") == "window" ? 0xFFFFFF : 0));
  } else if (name == "a:schemeClr") {
    std::string_view v = AttrOf(c, "val");
    static const std::pair<std::string_view, int> map[] = {
        {"dk1", 0}, {"tx1", 0}, {"lt1", 1}, {"bg1", 1}, {"dk2", 2}, {"tx2", 2}, {"lt2", 3}, {"bg2", 3},
        {"accent1", 4}, {"accent2", 5}, {"accent3", 6}, {"accent4", 7}, {"accent5", 8},
        {"accent6", 9}, {"hlink", 10}, {"folHlink", 11}};
    if (v == "phClr") {
      out = placeholder;
      out.set = placeholder.set;
    } else {
      for (const auto& [n, i] : map)
        if (v == n) {
          out.set = true;
          out.rgb = th.colors[size_t(i)];
        }
    }
  } else if (name == "a:prstClr") {
    out.set = true;
    out.rgb = PresetColor(AttrOf(c, "val"));
  } else if (name == "a:scrgbClr") {
    auto pct = [&](const char* a) { return std::clamp(DoubleOr(AttrOf(c, a), 0) / 100000.0, 0.0, 1.0); };
    out.set = true;
    out.rgb = MakeRgb(uint8_t(std::lround(ToSrgb(pct("r")) * 255)), uint8_t(std::lround(ToSrgb(pct("g")) * 255)),
                      uint8_t(std::lround(ToSrgb(pct("b")) * 255)));
  } else if (name == "a:hslClr") {
    out.set = true;
    out.rgb = HslToRgb(DoubleOr(AttrOf(c, "hue"), 0) / 21600000.0, DoubleOr(AttrOf(c, "sat"), 0) / 100000.0,
                       DoubleOr(AttrOf(c, "lum"), 0) / 100000.0);
  } else {
    return out;
  }
  if (!out.set) return out;
  for (pugi::xml_node m : c.children()) {
    std::string_view mn = m.name();
    double v = DoubleOr(AttrOf(m, "val"), 100000) / 100000.0;
    if (mn == "a:alpha") {
      out.alpha = std::clamp(v, 0.0, 1.0);
    } else if (mn == "a:lumMod" || mn == "a:lumOff" || mn == "a:satMod") {
      double h, s, l;
      RgbToHsl(out.rgb, h, s, l);
      if (mn == "a:lumMod") l *= v;
      else if (mn == "a:lumOff") l += DoubleOr(AttrOf(m, "val"), 0) / 100000.0;
      else s *= v;
      out.rgb = HslToRgb(h, std::clamp(s, 0.0, 1.0), std::clamp(l, 0.0, 1.0));
    } else if (mn == "a:tint" || mn == "a:shade") {
      double ch[3] = {RedOf(out.rgb) / 255.0, GreenOf(out.rgb) / 255.0, BlueOf(out.rgb) / 255.0};
      for (double& x : ch) {
        double lin = ToLinear(x);
        lin = mn == "a:tint" ? lin * v + (1 - v) : lin * v;
        x = ToSrgb(lin);
      }
      out.rgb = MakeRgb(uint8_t(std::lround(ch[0] * 255)), uint8_t(std::lround(ch[1] * 255)), uint8_t(std::lround(ch[2] * 255)));
    }
  }
  return out;
}

// The first colour element among n's children.
DColor ColorIn(const Context& ctx, pugi::xml_node n, const DColor& placeholder = {}) {
  for (pugi::xml_node c : n.children()) {
    DColor d = ColorOfElement(ctx, c, placeholder);
    if (d.set) return d;
  }
  return {};
}

Color ToColor(const DColor& d) { return d.set ? Color::FromRgb(d.rgb) : Color::Automatic(); }

// --- shape properties ----------------------------------------------------------------------------

struct StyleRefs {
  int fillIdx = -1, lineIdx = -1;
  DColor fillColor, lineColor, fontColor;
  std::string fontIdx;  // "minor" / "major"
};

StyleRefs ReadStyleRefs(const Context& ctx, pugi::xml_node style) {
  StyleRefs s;
  if (!style) return s;
  if (pugi::xml_node f = style.child("a:fillRef")) {
    s.fillIdx = int(IntOr(AttrOf(f, "idx"), 0, 0, 2000));
    s.fillColor = ColorIn(ctx, f);
  }
  if (pugi::xml_node l = style.child("a:lnRef")) {
    s.lineIdx = int(IntOr(AttrOf(l, "idx"), 0, 0, 2000));
    s.lineColor = ColorIn(ctx, l);
  }
  if (pugi::xml_node f = style.child("a:fontRef")) {
    s.fontIdx = AttrOf(f, "idx");
    s.fontColor = ColorIn(ctx, f);
  }
  return s;
}

void ReadFill(const Context& ctx, pugi::xml_node spPr, const StyleRefs& refs, FillFormat& fill,
              const FillFormat* groupFill) {
  fill = FillFormat{};
  if (spPr.child("a:noFill")) {
    fill.visible = false;
    return;
  }
  if (pugi::xml_node s = spPr.child("a:solidFill")) {
    DColor c = ColorIn(ctx, s);
    fill.color = ToColor(c);
    fill.transparency = 1 - c.alpha;
    fill.type = msoFillSolid;
    return;
  }
  if (pugi::xml_node g = spPr.child("a:gradFill")) {
    fill.type = msoFillGradient;
    pugi::xml_node gs = g.child("a:gsLst").child("a:gs");
    DColor c = ColorIn(ctx, gs, refs.fillColor);
    fill.color = ToColor(c);
    fill.transparency = 1 - c.alpha;
    return;
  }
  if (pugi::xml_node p = spPr.child("a:pattFill")) {
    fill.type = msoFillPatterned;
    fill.color = ToColor(ColorIn(ctx, p.child("a:fgClr")));
    return;
  }
  if (spPr.child("a:blipFill")) {
    fill.type = msoFillPicture;
    return;
  }
  if (spPr.child("a:grpFill") && groupFill) {
    fill = *groupFill;
    return;
  }
  if (refs.fillIdx > 0) {
    fill.color = ToColor(refs.fillColor);
    fill.transparency = 1 - refs.fillColor.alpha;
    return;
  }
  fill.visible = false;
}

int32_t DashOf(std::string_view d, std::string_view cap) {
  if (d.empty() || d == "solid") return msoLineSolid;
  if (d == "sysDot") return cap == "rnd" ? msoLineRoundDot : msoLineSquareDot;
  if (d == "dot") return msoLineRoundDot;
  if (d == "dash") return msoLineDash;
  if (d == "sysDash") return msoLineSysDash;
  if (d == "dashDot") return msoLineDashDot;
  if (d == "sysDashDot") return msoLineSysDashDot;
  if (d == "sysDashDotDot") return msoLineDashDotDot;
  if (d == "lgDash") return msoLineLongDash;
  if (d == "lgDashDot") return msoLineLongDashDot;
  if (d == "lgDashDotDot") return msoLineLongDashDotDot;
  return msoLineSolid;
}

void ReadArrow(pugi::xml_node end, int32_t& style, int32_t& length, int32_t& width) {
  if (!end) return;
  std::string_view t = AttrOf(end, "type"), w = AttrOf(end, "w"), l = AttrOf(end, "len");
  style = t == "triangle" ? msoArrowheadTriangle : t == "stealth" ? msoArrowheadStealth
          : t == "diamond" ? msoArrowheadDiamond : t == "oval" ? msoArrowheadOval
          : t == "arrow" ? msoArrowheadOpen : msoArrowheadNone;
  width = w == "sm" ? msoArrowheadNarrow : w == "lg" ? msoArrowheadWide : msoArrowheadWidthMedium;
  length = l == "sm" ? msoArrowheadShort : l == "lg" ? msoArrowheadLong : msoArrowheadLengthMedium;
}

void ReadLine(const Context& ctx, pugi::xml_node spPr, const StyleRefs& refs, LineFormat& line) {
  line = LineFormat{};
  pugi::xml_node ln = spPr.child("a:ln");
  bool styled = refs.lineIdx > 0;
  line.visible = styled;
  if (styled) {
    line.color = ToColor(refs.lineColor);
    line.transparency = 1 - refs.lineColor.alpha;
    line.weight = ctx.wb.theme.lineWidths[size_t(std::min(refs.lineIdx, 3) - 1)];
  }
  if (!ln) return;
  if (auto w = ParseDouble(AttrOf(ln, "w")); w && *w >= 0) line.weight = *w / kEmuPerPoint;
  if (ln.child("a:noFill")) {
    line.visible = false;
  } else if (pugi::xml_node s = ln.child("a:solidFill")) {
    DColor c = ColorIn(ctx, s, refs.lineColor);
    line.visible = true;
    line.color = ToColor(c);
    line.transparency = 1 - c.alpha;
  } else if (pugi::xml_node g = ln.child("a:gradFill")) {
    line.visible = true;
    line.color = ToColor(ColorIn(ctx, g.child("a:gsLst").child("a:gs")));
  }
  line.dashStyle = DashOf(AttrOf(ln.child("a:prstDash"), "val"), AttrOf(ln, "cap"));
  ReadArrow(ln.child("a:headEnd"), line.beginArrowheadStyle, line.beginArrowheadLength, line.beginArrowheadWidth);
  ReadArrow(ln.child("a:tailEnd"), line.endArrowheadStyle, line.endArrowheadLength, line.endArrowheadWidth);
}

bool IsAnglePreset(std::string_view p, size_t index) {
  if (p == "arc" || p == "pie" || p == "chord") return index < 2;
  if (p == "blockArc") return index < 2;
  return false;
}

std::vector<double> ReadAdjustments(pugi::xml_node prstGeom, const std::string& preset) {
  std::vector<double> adj = DefaultAdjustments(preset);
  for (pugi::xml_node gd : prstGeom.child("a:avLst").children("a:gd")) {
    std::string_view name = AttrOf(gd, "name");
    if (!name.starts_with("adj")) continue;
    size_t index = 0;
    if (name.size() > 3) {
      int64_t k = IntOr(name.substr(3), 0, 1, 16);
      if (!k) continue;
      index = size_t(k - 1);
    }
    std::string_view fmla = AttrOf(gd, "fmla");
    if (!fmla.starts_with("val ")) continue;
    auto v = ParseDouble(fmla.substr(4));
    if (!v) continue;
    double value;
    if (IsAnglePreset(preset, index)) {
      value = std::fmod(*v / 60000.0, 360.0);
      if (value > 180) value -= 360;
      if (value <= -180) value += 360;
    } else {
      value = *v / 100000.0;
    }
    if (adj.size() <= index) adj.resize(index + 1, 0.0);
    adj[index] = value;
  }
  return adj;
}

// --- text ----------------------------------------------------------------------------------------

int32_t UnderlineOf(std::string_view u) {
  if (u.empty() || u == "none") return xlUnderlineStyleNone;
  if (u == "dbl" || u == "dblHeavy" || u == "wavyDbl") return xlUnderlineStyleDouble;
  return xlUnderlineStyleSingle;
}

std::u16string Typeface(const Context& ctx, std::string_view t) {
  if (t == "+mn-lt" || t == "+mn-ea" || t == "+mn-cs") return ctx.wb.theme.minorFont;
  if (t == "+mj-lt" || t == "+mj-ea" || t == "+mj-cs") return ctx.wb.theme.majorFont;
  return Utf8ToUtf16(t);
}

void ApplyRunProps(const Context& ctx, pugi::xml_node rPr, Font& f) {
  if (!rPr) return;
  if (auto sz = ParseDouble(AttrOf(rPr, "sz")); sz && *sz >= 100 && *sz <= 400000) f.size = *sz / 100.0;
  if (HasAttr(rPr, "b")) f.bold = BoolOr(AttrOf(rPr, "b"), false);
  if (HasAttr(rPr, "i")) f.italic = BoolOr(AttrOf(rPr, "i"), false);
  if (HasAttr(rPr, "u")) f.underline = UnderlineOf(AttrOf(rPr, "u"));
  if (HasAttr(rPr, "strike")) f.strikethrough = AttrOf(rPr, "strike") != "noStrike";
  if (HasAttr(rPr, "baseline")) {
    double b = DoubleOr(AttrOf(rPr, "baseline"), 0);
    f.script = b > 0 ? Script::Superscript : b < 0 ? Script::Subscript : Script::Normal;
  }
  if (pugi::xml_node s = rPr.child("a:solidFill")) f.color = ToColor(ColorIn(ctx, s));
  if (pugi::xml_node l = rPr.child("a:latin"); l && HasAttr(l, "typeface")) f.name = Typeface(ctx, AttrOf(l, "typeface"));
  else if (pugi::xml_node e = rPr.child("a:ea"); e && HasAttr(e, "typeface") && f.name.empty()) f.name = Typeface(ctx, AttrOf(e, "typeface"));
}

int32_t HAlignOfParagraph(std::string_view a) {
  if (a == "ctr") return xlCenter;
  if (a == "r") return xlRight;
  if (a == "just" || a == "justLow") return xlJustify;
  if (a == "dist" || a == "thaiDist") return xlDistributed;
  return xlLeft;
}

void ReadText(const Context& ctx, pugi::xml_node txBody, const StyleRefs& refs, Shape& shape, const LoadLimits& limits) {
  if (!txBody) return;
  shape.hasText = true;
  ShapeText& t = shape.text;
  Font base;
  base.name = refs.fontIdx == "major" ? ctx.wb.theme.majorFont : ctx.wb.theme.minorFont;
  base.size = 11;
  base.color = refs.fontColor.set ? ToColor(refs.fontColor) : Color::Automatic();
  ApplyRunProps(ctx, txBody.child("a:lstStyle").child("a:lvl1pPr").child("a:defRPr"), base);
  pugi::xml_node body = txBody.child("a:bodyPr");
  std::string_view anchor = AttrOf(body, "anchor");
  t.verticalAlignment = anchor == "ctr" ? xlCenter : anchor == "b" ? xlBottom : anchor == "just" ? xlJustify
                        : anchor == "dist" ? xlDistributed : xlTop;
  std::string_view vert = AttrOf(body, "vert");
  t.orientation = vert == "vert" ? msoTextOrientationDownward : vert == "vert270" ? msoTextOrientationUpward
                  : vert == "eaVert" || vert == "mongolianVert" ? msoTextOrientationVerticalFarEast
                  : vert == "wordArtVert" || vert == "wordArtVertRtl" ? msoTextOrientationVertical
                  : msoTextOrientationHorizontal;
  t.wrap = AttrOf(body, "wrap") != "none";
  t.autoSize = body.child("a:spAutoFit") != nullptr;
  t.defaultFont = base;
  bool firstParagraph = true;
  for (pugi::xml_node p : txBody.children("a:p")) {
    if (!firstParagraph) {
      t.text += u'\n';
      if (!t.runs.empty()) t.runs.back().length += 1;  // the break belongs to the run before it
    }
    pugi::xml_node pPr = p.child("a:pPr");
    if (firstParagraph) t.horizontalAlignment = HAlignOfParagraph(AttrOf(pPr, "algn"));
    Font pfont = base;
    ApplyRunProps(ctx, pPr.child("a:defRPr"), pfont);
    for (pugi::xml_node r : p.children()) {
      std::string_view rn = r.name();
      if (rn != "a:r" && rn != "a:fld" && rn != "a:br") continue;
      Font f = pfont;
      ApplyRunProps(ctx, r.child("a:rPr"), f);
      std::u16string piece = rn == "a:br" ? std::u16string(u"\n") : Utf8ToUtf16(r.child("a:t").child_value());
      if (piece.empty()) continue;
      ShapeTextRun run;
      run.start = uint32_t(t.text.size());
      run.length = uint32_t(piece.size());
      run.font = f;
      t.text += piece;
      if (!t.runs.empty() && t.runs.back().font == run.font) t.runs.back().length += run.length;
      else t.runs.push_back(std::move(run));
      if (t.text.size() > limits.maxTextBytes) throw LoadError("", "a shape's text is longer than the limit");
    }
    if (firstParagraph && t.runs.empty()) {
      // An empty first paragraph still gives the frame its font.
      ApplyRunProps(ctx, p.child("a:endParaRPr"), t.defaultFont);
    }
    firstParagraph = false;
  }
  // Trailing empty paragraphs add nothing visible.
  while (!t.text.empty() && t.text.back() == u'\n') {
    t.text.pop_back();
    if (!t.runs.empty()) {
      if (t.runs.back().length > 1) t.runs.back().length -= 1;
      else t.runs.pop_back();
    }
  }
  if (t.runs.empty()) t.text.clear();
}

// --- geometry ------------------------------------------------------------------------------------

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// Maps child EMU coordinates of a group to sheet points.
struct Transform {
  double ox = 0, oy = 0;      // sheet points of the child origin
  double chx = 0, chy = 0;    // child offset (EMU)
  double sx = 1 / kEmuPerPoint, sy = 1 / kEmuPerPoint;  // points per EMU
  Rect Map(double x, double y, double w, double h) const {
    return {ox + (x - chx) * sx, oy + (y - chy) * sy, w * sx, h * sy};
  }
};

struct Xfrm {
  bool present = false;
  double x = 0, y = 0, w = 0, h = 0;  // EMU
  double chx = 0, chy = 0, chw = 0, chh = 0;
  double rot = 0;
  bool flipH = false, flipV = false;
};

Xfrm ReadXfrm(pugi::xml_node x) {
  Xfrm f;
  if (!x) return f;
  f.present = true;
  f.x = DoubleOr(AttrOf(x.child("a:off"), "x"), 0);
  f.y = DoubleOr(AttrOf(x.child("a:off"), "y"), 0);
  f.w = std::max(0.0, DoubleOr(AttrOf(x.child("a:ext"), "cx"), 0));
  f.h = std::max(0.0, DoubleOr(AttrOf(x.child("a:ext"), "cy"), 0));
  f.chx = DoubleOr(AttrOf(x.child("a:chOff"), "x"), 0);
  f.chy = DoubleOr(AttrOf(x.child("a:chOff"), "y"), 0);
  f.chw = DoubleOr(AttrOf(x.child("a:chExt"), "cx"), 0);
  f.chh = DoubleOr(AttrOf(x.child("a:chExt"), "cy"), 0);
  f.rot = DoubleOr(AttrOf(x, "rot"), 0) / 60000.0;
  f.flipH = BoolOr(AttrOf(x, "flipH"), false);
  f.flipV = BoolOr(AttrOf(x, "flipV"), false);
  return f;
}

double NormalizeRotation(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360;
  return r;
}

// --- the drawing part ------------------------------------------------------------------------------

std::string FormatOfPart(const Context& ctx, const std::string& part) {
  std::string type = ctx.contentTypes.TypeOf(part);
  std::string ext = AsciiLower(part.substr(part.rfind('.') + 1));
  if (type == "image/png" || ext == "png") return "png";
  if (type == "image/jpeg" || ext == "jpeg" || ext == "jpg") return "jpeg";
  if (type == "image/gif" || ext == "gif") return "gif";
  if (type == "image/bmp" || type == "image/x-bmp" || ext == "bmp") return "bmp";
  if (type == "image/tiff" || ext == "tif" || ext == "tiff") return "tiff";
  if (type == "image/x-emf" || ext == "emf") return "emf";
  if (type == "image/x-wmf" || ext == "wmf") return "wmf";
  if (type == "image/svg+xml" || ext == "svg") return "svg";
  return "";
}

struct VmlShape {
  uint32_t id = 0;
  std::string objectType;  // ClientData ObjectType
  std::u16string name;
  bool hidden = false;
  bool hasStyleRect = false;
  Rect styleRect;         // from the style's margins (points)
  bool hasAnchor = false;
  int32_t anchor[8] = {};  // col, dx px, row, dy px, col, dx, row, dy
  pugi::xml_node clientData;
  std::u16string text;
  std::string imageRelId;  // <v:imagedata o:relid>: an image of the legacy drawing's relationships
  std::optional<Font> font;  // the caption's font as its <font> (and <b>, <i>, <u>) give it
  bool consumed = false;
};

class DrawingReader {
 public:
  DrawingReader(Context& ctx, Worksheet& ws, const std::string& sheetPart, const Relationships& sheetRels,
                const SheetLinks& links)
      : ctx_(ctx), ws_(ws), sheetPart_(sheetPart), sheetRels_(sheetRels), links_(links) {}

  void Run() {
    ReadVml();
    for (const ControlRef& c : links_.controls) controls_[c.shapeId] = &c;
    for (const OleObjectRef& o : links_.oleObjects) oleObjects_.emplace(o.shapeId, &o);
    if (!links_.drawingRelId.empty()) {
      const Relationship* rel = sheetRels_.ById(links_.drawingRelId);
      if (rel && !rel->external && ctx_.zip.Has(rel->target)) ReadDrawing(rel->target);
    }
    // Controls and VML objects the drawing part did not place, in their own order.
    for (const ControlRef& c : links_.controls) {
      if (placed_.count(c.shapeId)) continue;
      Shape s;
      if (MakeControl(c.shapeId, nullptr, s)) ws_.shapes.push_back(std::move(s));
    }
    for (VmlShape& v : vml_) {
      if (placed_.count(v.id) || v.objectType.empty()) continue;
      Shape s;
      if (MakeControl(v.id, nullptr, s)) ws_.shapes.push_back(std::move(s));
    }
  }

 private:
  // --- VML ---
  void ReadVml() {
    if (links_.legacyDrawingRelId.empty()) return;
    const Relationship* rel = sheetRels_.ById(links_.legacyDrawingRelId);
    if (!rel || rel->external || !ctx_.zip.Has(rel->target)) return;
    vmlDoc_ = ctx_.ReadDoc(rel->target, true);
    vmlRels_ = ReadRelationships(ctx_.zip, rel->target);
    Walk(vmlDoc_, 0);
    for (size_t i = vml_.size(); i-- > 0;) vmlById_[vml_[i].id] = i;  // the first of an id wins
  }

  void Walk(pugi::xml_node n, int depth) {
    if (depth > int(ctx_.limits.maxXmlDepth)) return;
    for (pugi::xml_node c : n.children()) {
      std::string_view name = c.name();
      if (name.starts_with("v:") && c.child("x:ClientData")) {
        VmlShape v = ReadVmlShape(c);
        vml_.push_back(std::move(v));
      } else {
        Walk(c, depth + 1);
      }
    }
  }

  static uint32_t ShapeIdOf(std::string_view spid) {
    size_t s = spid.rfind("_s");
    if (s == std::string_view::npos) return 0;
    return uint32_t(IntOr(spid.substr(s + 2), 0, 0, INT32_MAX));
  }

  static double LengthPt(std::string_view v) {
    double n = DoubleOr(v.substr(0, v.find_first_not_of("-+.0123456789eE")), 0);
    if (v.ends_with("px")) return n * 0.75;
    if (v.ends_with("in")) return n * 72;
    if (v.ends_with("cm")) return n * 72 / 2.54;
    if (v.ends_with("mm")) return n * 72 / 25.4;
    return n;  // pt, or unitless
  }

  static void CollectText(pugi::xml_node n, std::u16string& out, int depth) {
    if (depth > 64) return;
    for (pugi::xml_node c : n.children()) {
      if (c.type() == pugi::node_pcdata) {
        std::string_view v = c.value();
        // VML text boxes hold HTML: whitespace between tags is layout, not text, and a run of
        // white space inside a text is one space ("Check\n   Box 1" is "Check Box 1").
        bool blank = v.find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (!blank) {
          std::string collapsed;
          for (char ch : v) {
            const bool space = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
            if (!space) collapsed += ch;
            else if (collapsed.empty() || collapsed.back() != ' ') collapsed += ' ';
          }
          AppendUtf16(out, collapsed);
        }
      } else if (std::string_view(c.name()) == "br") {
        out += u'\n';
        CollectText(c, out, depth + 1);  // an unclosed <br> holds what follows it
      } else {
        if ((std::string_view(c.name()) == "div" || std::string_view(c.name()) == "p") && !out.empty() && out.back() != u'\n') out += u'\n';
        CollectText(c, out, depth + 1);
      }
    }
  }

  VmlShape ReadVmlShape(pugi::xml_node s) {
    VmlShape v;
    std::string_view spid = AttrOf(s, "o:spid");
    v.id = ShapeIdOf(spid.empty() ? AttrOf(s, "id") : spid);
    v.clientData = s.child("x:ClientData");
    v.objectType = AttrOf(v.clientData, "ObjectType");
    std::string_view style = AttrOf(s, "style");
    size_t i = 0;
    double ml = 0, mt = 0, w = 0, h = 0;
    bool haveW = false, haveH = false;
    while (i < style.size()) {
      size_t semi = style.find(';', i);
      if (semi == std::string_view::npos) semi = style.size();
      std::string_view item = style.substr(i, semi - i);
      size_t colon = item.find(':');
      if (colon != std::string_view::npos) {
        auto trim = [](std::string_view x) {
          while (!x.empty() && (x.front() == ' ' || x.front() == '\n' || x.front() == '\r' || x.front() == '\t')) x.remove_prefix(1);
          while (!x.empty() && (x.back() == ' ' || x.back() == '\n' || x.back() == '\r' || x.back() == '\t')) x.remove_suffix(1);
          return x;
        };
        std::string_view k = trim(item.substr(0, colon)), val = trim(item.substr(colon + 1));
        if (k == "margin-left" || k == "left") ml = LengthPt(val);
        else if (k == "margin-top" || k == "top") mt = LengthPt(val);
        else if (k == "width") { w = LengthPt(val); haveW = true; }
        else if (k == "height") { h = LengthPt(val); haveH = true; }
        else if (k == "visibility") v.hidden = val == "hidden";
      }
      i = semi + 1;
    }
    if (haveW && haveH) {
      v.hasStyleRect = true;
      v.styleRect = {ml, mt, w, h};
    }
    std::string_view anchor = v.clientData.child("x:Anchor").child_value();
    int k = 0;
    size_t p = 0;
    while (k < 8 && p < anchor.size()) {
      size_t comma = anchor.find(',', p);
      if (comma == std::string_view::npos) comma = anchor.size();
      auto n = ParseInt(anchor.substr(p, comma - p));
      if (!n || *n < 0 || *n > kMaxRows) break;
      v.anchor[k++] = int32_t(*n);
      p = comma + 1;
    }
    v.hasAnchor = k == 8;
    if (v.objectType == "Note") v.hidden = !v.clientData.child("x:Visible");
    CollectText(s.child("v:textbox"), v.text, 0);
    v.imageRelId = AttrOf(s.child("v:imagedata"), "o:relid");
    v.font = CaptionFont(s.child("v:textbox"));
    return v;
  }

  static pugi::xml_node FirstFont(pugi::xml_node n, int depth) {
    if (depth > 64) return {};
    for (pugi::xml_node c : n.children()) {
      if (std::string_view(c.name()) == "font") return c;
      if (pugi::xml_node f = FirstFont(c, depth + 1)) return f;
    }
    return {};
  }

  // The font of a control's caption: the first <font> of its text box, size in twentieths of a
  // point ("160" is 8 pt), colour "#RRGGBB" or a name, bold, italic and underline from the <b>,
  // <i>, <u> around or inside it. Nullopt when the text box has no <font>.
  std::optional<Font> CaptionFont(pugi::xml_node box) const {
    pugi::xml_node font = FirstFont(box, 0);
    if (!font) return std::nullopt;
    Font f;
    f.name = ctx_.wb.theme.minorFont;
    if (std::string_view face = AttrOf(font, "face"); !face.empty()) f.name = Utf8ToUtf16(face);
    if (auto size = ParseInt(AttrOf(font, "size")); size && *size > 0 && *size <= 409 * 20) f.size = double(*size) / 20;
    std::string_view color = AttrOf(font, "color");
    if (color.size() == 7 && color[0] == '#') f.color = Color::FromRgb(RgbFromHex(HexOr(color.substr(1), 0)));
    auto within = [&](const char* tag) {
      for (pugi::xml_node p = font; p && p != box; p = p.parent())
        if (std::string_view(p.name()) == tag) return true;
      return bool(font.find_child([&](pugi::xml_node c) { return std::string_view(c.name()) == tag; }));
    };
    f.bold = within("b");
    f.italic = within("i");
    if (within("u")) f.underline = xlUnderlineStyleSingle;
    return f;
  }

  VmlShape* Vml(uint32_t id) {
    auto it = vmlById_.find(id);
    return it == vmlById_.end() ? nullptr : &vml_[it->second];
  }

  // --- controls ---
  static int32_t ControlTypeOf(std::string_view t) {
    static const std::pair<std::string_view, int32_t> table[] = {
        {"button", xlButtonControl}, {"checkbox", xlCheckBox}, {"drop", xlDropDown},
        {"edit", xlEditBox}, {"editbox", xlEditBox}, {"gbox", xlGroupBox}, {"label", xlLabel},
        {"list", xlListBox}, {"radio", xlOptionButton}, {"scroll", xlScrollBar}, {"spin", xlSpinner}};
    std::string l = AsciiLower(t);
    for (const auto& [n, v] : table)
      if (l == n) return v;
    return -1;
  }

  // Builds a control shape (form control, ActiveX, or a VML comment); `drawingShape` gives the
  // geometry and text when the drawing part placed it. False when the id is not a control.
  bool MakeControl(uint32_t id, const Shape* drawingShape, Shape& s) {
    const ControlRef* ref = controls_.count(id) ? controls_[id] : nullptr;
    VmlShape* v = Vml(id);
    if (!ref && !v) return false;
    placed_.insert(id);
    if (v) v->consumed = true;
    if (drawingShape) s = *drawingShape;
    if (auto ole = oleObjects_.find(id); ole != oleObjects_.end()) return MakeEmbeddedObject(*ole->second, v, drawingShape, s);
    s.id = id;
    s.children.clear();
    if (ref && !ref->name.empty()) s.name = ref->name;
    if (v) s.visible = !v->hidden;
    else if (drawingShape) s.visible = true;

    // Geometry when the drawing part did not give it.
    if (!drawingShape) {
      if (ref && ref->hasAnchor) {
        s.left = AnchorX(ws_, ref->from);
        s.top = AnchorY(ws_, ref->from);
        s.width = std::max(0.0, AnchorX(ws_, ref->to) - s.left);
        s.height = std::max(0.0, AnchorY(ws_, ref->to) - s.top);
      } else if (v && v->hasAnchor) {
        s.left = ws_.ColumnLeft(v->anchor[0] + 1) + v->anchor[1] * kPointsPerPixel;
        s.top = ws_.RowTop(v->anchor[2] + 1) + v->anchor[3] * kPointsPerPixel;
        s.width = std::max(0.0, ws_.ColumnLeft(v->anchor[4] + 1) + v->anchor[5] * kPointsPerPixel - s.left);
        s.height = std::max(0.0, ws_.RowTop(v->anchor[6] + 1) + v->anchor[7] * kPointsPerPixel - s.top);
      } else if (v && v->hasStyleRect) {
        s.left = v->styleRect.x;
        s.top = v->styleRect.y;
        s.width = v->styleRect.w;
        s.height = v->styleRect.h;
      }
      s.line.visible = false;
      s.fill.visible = false;
    }
    s.autoShapeType = msoShapeMixed;
    s.preset.clear();

    // ActiveX?
    const Relationship* rel = ref ? sheetRels_.ById(ref->relId) : nullptr;
    if (rel && !rel->external && IsKind(rel->type, "control")) {
      s.kind = ShapeKind::ActiveXControl;
      s.type = msoOLEControlObject;
      s.activeX = ReadActiveX(rel->target);
      if (v) s.visible = !v->hidden;
      return true;
    }
    std::string objectType;
    pugi::xml_node prop;
    pugi::xml_document propDoc;
    if (rel && !rel->external && IsKind(rel->type, "ctrlProp") && ctx_.zip.Has(rel->target)) {
      propDoc = ctx_.ReadDoc(rel->target);
      prop = propDoc.child("x14:formControlPr");
      if (!prop) prop = propDoc.first_child();
      objectType = AttrOf(prop, "objectType");
    }
    if (objectType.empty() && v) objectType = v->objectType;
    if (AsciiLower(objectType) == "note") {
      s.kind = ShapeKind::Comment;
      s.type = msoComment;
      s.hasText = v && !v->text.empty();
      if (s.hasText) SetPlainText(s, v->text, v->font);
      return true;
    }
    int32_t ct = ControlTypeOf(objectType);
    if (ct < 0) {
      if (AsciiLower(objectType) == "pict" && ref) {
        s.kind = ShapeKind::ActiveXControl;  // an ActiveX control without its part
        s.type = msoOLEControlObject;
        s.activeX = ActiveXControl{};
        return true;
      }
      s.kind = ShapeKind::Other;
      s.type = msoFormControl;
      return objectType.size() > 0 || drawingShape != nullptr;
    }
    s.kind = ShapeKind::FormControl;
    s.type = msoFormControl;
    FormControl fc;
    fc.controlType = ct;
    if (prop) {
      std::string_view checked = AttrOf(prop, "checked");
      if (ct == xlCheckBox || ct == xlOptionButton)
        fc.value = checked == "Checked" ? xlOn : checked == "Mixed" ? xlMixed : xlOff;
      fc.min = int32_t(IntOr(AttrOf(prop, "min"), 0, 0, 30000));
      fc.max = int32_t(IntOr(AttrOf(prop, "max"), 100, 0, 30000));
      fc.smallChange = int32_t(IntOr(AttrOf(prop, "inc"), 1, 0, 30000));
      fc.largeChange = int32_t(IntOr(AttrOf(prop, "page"), 10, 0, 30000));
      int32_t val = int32_t(IntOr(AttrOf(prop, "val"), 0, 0, 30000));
      if (ct == xlScrollBar || ct == xlSpinner) fc.value = val;
      fc.listIndex = int32_t(IntOr(AttrOf(prop, "sel"), 0, 0, 32767));
      if (ct == xlListBox || ct == xlDropDown) fc.value = fc.listIndex;
      fc.listFillRange = Utf8ToUtf16(AttrOf(prop, "fmlaRange"));
      fc.linkedCell = Utf8ToUtf16(AttrOf(prop, "fmlaLink"));
      fc.dropDownLines = int32_t(IntOr(AttrOf(prop, "dropLines"), 8, 0, 32767));
      fc.multiSelect = AttrOf(prop, "selType") == "multi" || AttrOf(prop, "selType") == "extended";
    } else if (v) {
      pugi::xml_node cd = v->clientData;
      auto text = [&](const char* n) { return std::string_view(cd.child(n).child_value()); };
      int64_t checked = IntOr(text("x:Checked"), 0, 0, 2);
      if (ct == xlCheckBox || ct == xlOptionButton)
        fc.value = checked == 1 ? xlOn : checked == 2 ? xlMixed : xlOff;
      fc.min = int32_t(IntOr(text("x:Min"), 0, 0, 30000));
      fc.max = int32_t(IntOr(text("x:Max"), 100, 0, 30000));
      fc.smallChange = int32_t(IntOr(text("x:Inc"), 1, 0, 30000));
      fc.largeChange = int32_t(IntOr(text("x:Page"), 10, 0, 30000));
      if (ct == xlScrollBar || ct == xlSpinner) fc.value = int32_t(IntOr(text("x:Val"), 0, 0, 30000));
      fc.listIndex = int32_t(IntOr(text("x:Sel"), 0, 0, 32767));
      if (ct == xlListBox || ct == xlDropDown) fc.value = fc.listIndex;
      fc.listFillRange = Utf8ToUtf16(text("x:FmlaRange"));
      fc.linkedCell = Utf8ToUtf16(text("x:FmlaLink"));
      fc.dropDownLines = int32_t(IntOr(text("x:DropLines"), 8, 0, 32767));
      std::string_view sel = text("x:SelType");
      fc.multiSelect = sel == "Multi" || sel == "Extend";
    }
    s.control = fc;
    if ((!s.hasText || s.text.text.empty()) && v && !v->text.empty()) SetPlainText(s, v->text, v->font);
    return true;
  }

  // An embedded object: an unconverted shape that Copy draws as its preview image (the sheet's
  // objectPr image, else the legacy drawing's imagedata), placed where the drawing or the legacy
  // drawing puts it.
  bool MakeEmbeddedObject(const OleObjectRef& ref, const VmlShape* v, const Shape* drawingShape, Shape& s) {
    s.id = ref.shapeId;
    s.children.clear();
    s.kind = ShapeKind::Other;
    s.type = msoEmbeddedOLEObject;
    s.autoShapeType = msoShapeMixed;
    s.preset.clear();
    s.visible = true;  // the placeholder of the drawing is hidden; the object is shown
    if (v) s.visible = !v->hidden;
    if (!drawingShape && v && v->hasStyleRect) {
      s.left = v->styleRect.x;
      s.top = v->styleRect.y;
      s.width = v->styleRect.w;
      s.height = v->styleRect.h;
    }
    if (s.name.empty()) s.name = u"Object " + Utf8ToUtf16(std::to_string(ref.shapeId));
    s.line.visible = false;
    s.fill.visible = false;
    const Relationship* rel = sheetRels_.ById(ref.previewRelId);
    if (rel && !rel->external && ctx_.zip.Has(rel->target)) s.picture = PictureOf(rel->target);
    if (!s.picture && v) {
      const Relationship* img = vmlRels_.ById(v->imageRelId);
      if (img && !img->external && ctx_.zip.Has(img->target)) s.picture = PictureOf(img->target);
    }
    return true;
  }

  // The text in one font: the one the legacy drawing gives, else the theme's minor font at 11 pt.
  void SetPlainText(Shape& s, const std::u16string& text, const std::optional<Font>& font) {
    s.hasText = true;
    s.text.text = text;
    s.text.runs.clear();
    Font f;
    f.name = ctx_.wb.theme.minorFont;
    f.size = 11;
    if (font) f = *font;
    ShapeTextRun run;
    run.start = 0;
    run.length = uint32_t(text.size());
    run.font = f;
    s.text.runs.push_back(run);
    s.text.defaultFont = f;
  }

  ActiveXControl ReadActiveX(const std::string& part) {
    ActiveXControl ax;
    if (!ctx_.zip.Has(part)) return ax;
    pugi::xml_document doc = ctx_.ReadDoc(part);
    pugi::xml_node ocx = doc.child("ax:ocx");
    ax.classId = Utf8ToUtf16(AttrOf(ocx, "ax:classid"));
    static const struct { const char* clsid; const char16_t* progId; const char16_t* typeName; } known[] = {
        {"{8BD21D40-EC42-11CE-9E0D-00AA006002F3}", u"Forms.CheckBox.1", u"IMdcCheckBox"},
        {"{8BD21D50-EC42-11CE-9E0D-00AA006002F3}", u"Forms.OptionButton.1", u"IMdcOptionButton"},
        {"{8BD21D60-EC42-11CE-9E0D-00AA006002F3}", u"Forms.ToggleButton.1", u"IMdcToggleButton"},
        {"{8BD21D10-EC42-11CE-9E0D-00AA006002F3}", u"Forms.TextBox.1", u"IMdcText"},
        {"{8BD21D20-EC42-11CE-9E0D-00AA006002F3}", u"Forms.ListBox.1", u"IMdcList"},
        {"{8BD21D30-EC42-11CE-9E0D-00AA006002F3}", u"Forms.ComboBox.1", u"IMdcCombo"},
        {"{D7053240-CE69-11CD-A777-00DD01143C57}", u"Forms.CommandButton.1", u"ICommandButton"},
        {"{978C9E23-D4B0-11CE-BF2D-00AA003F40D0}", u"Forms.Label.1", u"ILabelControl"},
        {"{79176FB0-B7F2-11CE-97EF-00AA006D2776}", u"Forms.SpinButton.1", u"ISpinbutton"},
        {"{DFD181E0-5E2F-11CE-A449-00AA004A803D}", u"Forms.ScrollBar.1", u"IScrollbar"},
        {"{4C599241-6926-101B-9992-00000B65C6F9}", u"Forms.Image.1", u"IImage"}};
    std::string upper(AttrOf(ocx, "ax:classid"));
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const auto& k : known)
      if (upper == k.clsid) {
        ax.progId = k.progId;
        ax.typeName = k.typeName;
      }
    for (pugi::xml_node p : ocx.children("ax:ocxPr")) {
      std::string_view n = AttrOf(p, "ax:name");
      if (n == "Value") ax.value = Utf8ToUtf16(AttrOf(p, "ax:value"));
      else if (n == "Caption") ax.caption = Utf8ToUtf16(AttrOf(p, "ax:value"));
    }
    std::string_view persistence = AttrOf(ocx, "ax:persistence");
    if (ax.value.empty() && (persistence == "persistStream" || persistence == "persistStreamInit")) {
      Relationships rels = ReadRelationships(ctx_.zip, part);
      const Relationship* bin = rels.ById(AttrOf(ocx, "r:id"));
      if (bin && !bin->external && ctx_.zip.Has(bin->target)) {
        std::string data = ctx_.zip.Read(bin->target);
        ParseMorphData(data, ax);
      }
    }
    return ax;
  }

  // The persisted properties of a Forms control (the MorphData layout of check boxes, option
  // buttons, text boxes, ...): Value and Caption when present. Malformed data leaves them empty.
  static void ParseMorphData(std::string_view d, ActiveXControl& ax) {
    if (d.size() < 16 + 12) return;
    size_t base = 16;  // the class id comes first
    auto u8 = [&](size_t o) { return uint8_t(d[o]); };
    auto u16 = [&](size_t o) { return uint32_t(u8(o)) | uint32_t(u8(o + 1)) << 8; };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    if (u8(base + 1) != 2) return;  // major version
    size_t cb = u16(base + 2);
    uint64_t mask = uint64_t(u32(base + 4)) | uint64_t(u32(base + 8)) << 32;
    size_t dataStart = base + 12, end = std::min(d.size(), base + 4 + cb);
    size_t o = dataStart;
    auto align = [&](size_t n) { o = dataStart + ((o - dataStart + n - 1) / n) * n; };
    struct F { int bit; int size; };
    // DataBlock fields in order with their sizes; 0 marks the 4-byte string counts we want.
    static const F fields[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 1}, {5, 1}, {6, 1}, {7, 1},
                               {9, 2}, {10, 4}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2},
                               {16, 1}, {17, 1}, {18, 1}, {20, 1}, {21, 1}, {22, 4}, {23, 4},
                               {24, 4}, {25, 4}, {26, 4}, {27, 2}, {28, 2}, {29, 2}, {32, 4}};
    uint32_t valueCount = 0, captionCount = 0, groupCount = 0;
    for (const F& f : fields) {
      if (!(mask >> f.bit & 1)) continue;
      align(size_t(f.size));
      if (o + size_t(f.size) > end) return;
      if (f.bit == 22) valueCount = u32(o);
      if (f.bit == 23) captionCount = u32(o);
      if (f.bit == 32) groupCount = u32(o);
      o += size_t(f.size);
    }
    align(4);
    // ExtraDataBlock: Size (8 bytes) first, then the strings in order.
    if (mask >> 8 & 1) o += 8;
    auto readString = [&](uint32_t count, std::u16string& out) {
      bool compressed = count & 0x80000000u;
      size_t n = count & 0x7FFFFFFFu;
      if (n > 65536 || o + n > d.size()) return false;
      out.clear();
      if (compressed) {
        for (size_t k = 0; k < n; ++k) out += char16_t(u8(o + k));
      } else {
        for (size_t k = 0; k + 1 < n; k += 2) out += char16_t(u16(o + k));
      }
      o += n;
      align(4);
      return true;
    };
    std::u16string tmp;
    if (mask >> 22 & 1) {
      if (!readString(valueCount, tmp)) return;
      ax.value = tmp;
    }
    if (mask >> 23 & 1) {
      if (!readString(captionCount, tmp)) return;
      ax.caption = tmp;
    }
    (void)groupCount;
  }

  // --- DrawingML ---
  void ReadDrawing(const std::string& part) {
    drawingPart_ = part;
    drawingRels_ = ReadRelationships(ctx_.zip, part);
    pugi::xml_document doc = ctx_.ReadDoc(part);
    pugi::xml_node root = doc.child("xdr:wsDr");
    if (!root) throw LoadError(Shown(part), "the root element is not <xdr:wsDr>");
    for (pugi::xml_node a : root.children()) {
      std::string_view n = a.name();
      Rect r;
      if (n == "xdr:twoCellAnchor") {
        CellAnchor f = ReadCellAnchor(a.child("xdr:from")), t = ReadCellAnchor(a.child("xdr:to"));
        r.x = AnchorX(ws_, f);
        r.y = AnchorY(ws_, f);
        r.w = std::max(0.0, AnchorX(ws_, t) - r.x);
        r.h = std::max(0.0, AnchorY(ws_, t) - r.y);
      } else if (n == "xdr:oneCellAnchor") {
        CellAnchor f = ReadCellAnchor(a.child("xdr:from"));
        r.x = AnchorX(ws_, f);
        r.y = AnchorY(ws_, f);
        r.w = std::max(0.0, DoubleOr(AttrOf(a.child("xdr:ext"), "cx"), 0)) / kEmuPerPoint;
        r.h = std::max(0.0, DoubleOr(AttrOf(a.child("xdr:ext"), "cy"), 0)) / kEmuPerPoint;
      } else if (n == "xdr:absoluteAnchor") {
        r.x = DoubleOr(AttrOf(a.child("xdr:pos"), "x"), 0) / kEmuPerPoint;
        r.y = DoubleOr(AttrOf(a.child("xdr:pos"), "y"), 0) / kEmuPerPoint;
        r.w = std::max(0.0, DoubleOr(AttrOf(a.child("xdr:ext"), "cx"), 0)) / kEmuPerPoint;
        r.h = std::max(0.0, DoubleOr(AttrOf(a.child("xdr:ext"), "cy"), 0)) / kEmuPerPoint;
      } else {
        continue;
      }
      ShapeAnchor anchor;
      anchor.type = n == "xdr:twoCellAnchor" ? ShapeAnchor::Type::TwoCell : n == "xdr:oneCellAnchor" ? ShapeAnchor::Type::OneCell : ShapeAnchor::Type::Absolute;
      if (anchor.type != ShapeAnchor::Type::Absolute) {
        CellAnchor f = ReadCellAnchor(a.child("xdr:from"));
        anchor.from = {f.row + 1, f.col + 1};
        anchor.fromDx = double(f.colOff) / kEmuPerPoint;
        anchor.fromDy = double(f.rowOff) / kEmuPerPoint;
        if (anchor.type == ShapeAnchor::Type::TwoCell) {
          CellAnchor t = ReadCellAnchor(a.child("xdr:to"));
          anchor.to = {t.row + 1, t.col + 1};
          anchor.toDx = double(t.colOff) / kEmuPerPoint;
          anchor.toDy = double(t.rowOff) / kEmuPerPoint;
        }
      }
      for (pugi::xml_node obj : a.children()) {
        std::string_view on = obj.name();
        if (on != "xdr:sp" && on != "xdr:grpSp" && on != "xdr:graphicFrame" && on != "xdr:cxnSp" && on != "xdr:pic")
          continue;
        Shape s;
        if (ReadObject(obj, &r, nullptr, nullptr, 0, s)) {
          s.anchor = anchor;
          ws_.shapes.push_back(std::move(s));
        }
        break;  // one object per anchor
      }
    }
  }

  // Reads one object. Top-level objects take `anchorRect`; group children are placed through
  // `tf`. False when the object yields no shape (an unknown control placeholder).
  bool ReadObject(pugi::xml_node obj, const Rect* anchorRect, const Transform* tf, const FillFormat* groupFill,
                  uint32_t depth, Shape& s) {
    if (depth > ctx_.limits.maxShapeDepth) throw LoadError(Shown(drawingPart_), "groups nested deeper than the limit");
    std::string_view on = obj.name();
    pugi::xml_node nv = obj.first_child();  // nvSpPr / nvGrpSpPr / nvPicPr / nvCxnSpPr / nvGraphicFramePr
    pugi::xml_node cNvPr = nv.child("xdr:cNvPr");
    s.id = uint32_t(IntOr(AttrOf(cNvPr, "id"), 0, 0, INT32_MAX));
    s.name = Utf8ToUtf16(AttrOf(cNvPr, "name"));
    s.alternativeText = Utf8ToUtf16(AttrOf(cNvPr, "descr"));
    s.visible = !BoolOr(AttrOf(cNvPr, "hidden"), false);

    pugi::xml_node spPr = on == "xdr:grpSp" ? obj.child("xdr:grpSpPr") : on == "xdr:graphicFrame" ? pugi::xml_node() : obj.child("xdr:spPr");
    Xfrm xf = ReadXfrm(on == "xdr:graphicFrame" ? obj.child("xdr:xfrm") : spPr.child("a:xfrm"));
    Rect r;
    if (tf && xf.present) {
      r = tf->Map(xf.x, xf.y, xf.w, xf.h);
    } else if (anchorRect) {
      r = *anchorRect;
      // Excel anchors a shape turned by 45..135 or 225..315 degrees by its turned box: the
      // shape's own frame has the same centre with width and height swapped.
      double rot = NormalizeRotation(xf.rot);
      if ((rot >= 45 && rot < 135) || (rot >= 225 && rot < 315)) {
        double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        std::swap(r.w, r.h);
        r.x = cx - r.w / 2;
        r.y = cy - r.h / 2;
      }
    } else if (xf.present) {
      r = {xf.x / kEmuPerPoint, xf.y / kEmuPerPoint, xf.w / kEmuPerPoint, xf.h / kEmuPerPoint};
    }
    s.left = r.x;
    s.top = r.y;
    s.width = r.w;
    s.height = r.h;
    s.rotation = NormalizeRotation(xf.rot);
    s.flipH = xf.flipH;
    s.flipV = xf.flipV;

    StyleRefs refs = ReadStyleRefs(ctx_, obj.child("xdr:style"));
    // A placeholder of a form or ActiveX control kept in the legacy drawing.
    for (pugi::xml_node ext : cNvPr.child("a:extLst").children("a:ext"))
      if (pugi::xml_node compat = ext.child("a14:compatExt")) {
        uint32_t id = ShapeIdOf(AttrOf(compat, "spid"));
        Shape base = s;
        ReadFill(ctx_, spPr, refs, base.fill, groupFill);
        ReadLine(ctx_, spPr, refs, base.line);
        ReadText(ctx_, obj.child("xdr:txBody"), refs, base, ctx_.limits);
        return MakeControl(id, &base, s);
      }

    if (on == "xdr:grpSp") {
      s.kind = ShapeKind::Group;
      s.type = msoGroup;
      s.autoShapeType = msoShapeMixed;
      ReadFill(ctx_, spPr, refs, s.fill, groupFill);
      s.line.visible = false;
      Transform child;
      child.ox = r.x;
      child.oy = r.y;
      child.chx = xf.chx;
      child.chy = xf.chy;
      child.sx = xf.chw > 0 ? r.w / xf.chw : 1 / kEmuPerPoint;
      child.sy = xf.chh > 0 ? r.h / xf.chh : 1 / kEmuPerPoint;
      for (pugi::xml_node c : obj.children()) {
        std::string_view cn = c.name();
        if (cn != "xdr:sp" && cn != "xdr:grpSp" && cn != "xdr:graphicFrame" && cn != "xdr:cxnSp" && cn != "xdr:pic") continue;
        Shape cs;
        if (ReadObject(c, nullptr, &child, &s.fill, depth + 1, cs)) s.children.push_back(std::move(cs));
      }
      return true;
    }
    if (on == "xdr:graphicFrame") {
      pugi::xml_node data = obj.child("a:graphic").child("a:graphicData");
      s.autoShapeType = msoShapeMixed;
      s.line.visible = false;
      s.fill.visible = false;
      if (pugi::xml_node c = data.child("c:chart")) {
        s.kind = ShapeKind::Chart;
        s.type = msoChart;
        const Relationship* rel = drawingRels_.ById(AttrOf(c, "r:id"));
        if (rel && !rel->external && ctx_.zip.Has(rel->target)) s.chart = ReadChart(ctx_, rel->target);
        else s.chart = std::make_shared<Chart>();
      } else {
        s.kind = ShapeKind::Other;
        s.type = std::string_view(AttrOf(data, "uri")).find("diagram") != std::string_view::npos ? 24 : msoEmbeddedOLEObject;
      }
      return true;
    }

    pugi::xml_node geom = spPr.child("a:prstGeom");
    s.preset = AttrOf(geom, "prst");
    ReadFill(ctx_, spPr, refs, s.fill, groupFill);
    ReadLine(ctx_, spPr, refs, s.line);
    if (on == "xdr:pic") {
      s.kind = ShapeKind::Picture;
      s.type = msoPicture;
      s.autoShapeType = (s.preset.empty() || s.preset == "rect") ? msoShapeMixed : PresetToAutoShapeType(s.preset);
      s.picture = BlipPicture(obj.child("xdr:blipFill").child("a:blip"));
      // a:srcRect: thousandths of a percent cut off each side.
      pugi::xml_node src = obj.child("xdr:blipFill").child("a:srcRect");
      auto part = [&](const char* a) { return std::clamp(DoubleOr(AttrOf(src, a), 0) / 100000.0, -1.0, 1.0); };
      s.crop = {part("l"), part("t"), part("r"), part("b")};
      return true;
    }
    s.adjustments = ReadAdjustments(geom, s.preset);
    if (on == "xdr:cxnSp") {
      s.kind = ShapeKind::Connector;
      s.type = msoAutoShape;
      s.autoShapeType = msoShapeMixed;
      s.connector = true;
      s.connectorType = s.preset.starts_with("bentConnector") ? msoConnectorElbow
                        : s.preset.starts_with("curvedConnector") ? msoConnectorCurve : msoConnectorStraight;
      return true;
    }
    // xdr:sp
    bool txBox = BoolOr(AttrOf(nv.child("xdr:cNvSpPr"), "txBox"), false);
    if (txBox) {
      s.kind = ShapeKind::TextBox;
      s.type = msoTextBox;
      s.autoShapeType = s.preset.empty() ? msoShapeRectangle : PresetToAutoShapeType(s.preset);
    } else if (s.preset == "line" || s.preset == "straightConnector1") {
      s.kind = ShapeKind::Line;
      s.type = msoLine;
      s.autoShapeType = msoShapeMixed;
    } else if (s.preset.starts_with("bentConnector") || s.preset.starts_with("curvedConnector")) {
      s.kind = ShapeKind::Connector;
      s.type = msoAutoShape;
      s.autoShapeType = msoShapeMixed;
      s.connector = true;
      s.connectorType = s.preset.starts_with("bent") ? msoConnectorElbow : msoConnectorCurve;
    } else if (spPr.child("a:custGeom")) {
      s.kind = ShapeKind::Freeform;
      s.type = msoFreeform;
      s.autoShapeType = msoShapeNotPrimitive;
    } else {
      s.kind = ShapeKind::AutoShape;
      s.type = msoAutoShape;
      s.autoShapeType = PresetToAutoShapeType(s.preset);
    }
    ReadText(ctx_, obj.child("xdr:txBody"), refs, s, ctx_.limits);
    return true;
  }

  // The picture of a blip: its embedded image, or the SVG of its extension with that image as
  // the fallback (an SVG picture may come without one). An empty picture when neither is there.
  std::shared_ptr<const Picture> BlipPicture(pugi::xml_node blip) {
    auto part = [&](std::string_view id) -> std::shared_ptr<const Picture> {
      const Relationship* rel = drawingRels_.ById(id);
      if (rel && !rel->external && ctx_.zip.Has(rel->target)) return PictureOf(rel->target);
      return nullptr;
    };
    std::shared_ptr<const Picture> image = part(AttrOf(blip, "r:embed"));
    for (pugi::xml_node ext : blip.child("a:extLst").children("a:ext"))
      if (pugi::xml_node svg = ext.child("asvg:svgBlip")) {
        std::shared_ptr<const Picture> vector = part(AttrOf(svg, "r:embed"));
        if (!vector || vector->format != "svg") continue;
        if (image && image->format == "svg") return image;
        auto withFallback = std::make_shared<Picture>(*vector);
        withFallback->fallback = image;
        return withFallback;
      }
    return image ? image : std::make_shared<Picture>();
  }

  std::shared_ptr<const Picture> PictureOf(const std::string& part) {
    auto it = pictures_.find(part);
    if (it != pictures_.end()) return it->second;
    auto pic = std::make_shared<Picture>();
    std::string data = ctx_.zip.Read(part);
    pic->bytes = std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end());
    pic->format = FormatOfPart(ctx_, part);
    pic->partName = part;
    pictures_[part] = pic;
    return pic;
  }

  Context& ctx_;
  Worksheet& ws_;
  std::string sheetPart_;
  const Relationships& sheetRels_;
  const SheetLinks& links_;
  std::string drawingPart_;
  Relationships drawingRels_;
  pugi::xml_document vmlDoc_;
  std::vector<VmlShape> vml_;
  std::unordered_map<uint32_t, size_t> vmlById_;
  std::unordered_map<uint32_t, const ControlRef*> controls_;
  std::unordered_map<uint32_t, const OleObjectRef*> oleObjects_;  // the first of a shape id wins
  Relationships vmlRels_;
  std::unordered_set<uint32_t> placed_;
  std::map<std::string, std::shared_ptr<const Picture>> pictures_;
};

}  // namespace

void ReadSheetDrawings(Context& ctx, Worksheet& ws, const std::string& sheetPart, const Relationships& sheetRels,
                       const SheetLinks& links) {
  DrawingReader r(ctx, ws, sheetPart, sheetRels, links);
  r.Run();
}

// --- charts ------------------------------------------------------------------------------------------

namespace {

std::u16string RichText(pugi::xml_node rich) {
  std::u16string out;
  bool first = true;
  for (pugi::xml_node p : rich.children("a:p")) {
    if (!first) out += u'\n';
    first = false;
    for (pugi::xml_node r : p.children("a:r")) AppendUtf16(out, r.child("a:t").child_value());
  }
  return out;
}

void ReadCache(pugi::xml_node cache, std::vector<std::u16string>* texts, std::vector<double>* numbers) {
  size_t count = size_t(IntOr(AttrOf(cache.child("c:ptCount"), "val"), 0, 0, 1'000'000));
  if (texts) texts->assign(count, u"");
  if (numbers) numbers->assign(count, NAN);
  for (pugi::xml_node pt : cache.children("c:pt")) {
    int64_t idx = IntOr(AttrOf(pt, "idx"), -1, 0, 999'999);
    if (idx < 0) continue;
    size_t i = size_t(idx);
    std::string_view v = pt.child("c:v").child_value();
    if (texts) {
      if (texts->size() <= i) texts->resize(i + 1);
      (*texts)[i] = Utf8ToUtf16(v);
    }
    if (numbers) {
      if (numbers->size() <= i) numbers->resize(i + 1, NAN);
      (*numbers)[i] = DoubleOr(v, NAN);
    }
  }
}

// Category or value data: a reference with its cache, or literal values.
void ReadData(pugi::xml_node d, std::u16string& formula, std::vector<std::u16string>* texts, std::vector<double>* numbers) {
  for (pugi::xml_node c : d.children()) {
    std::string_view n = c.name();
    if (n == "c:numRef" || n == "c:strRef" || n == "c:multiLvlStrRef") {
      formula = Utf8ToUtf16(c.child("c:f").child_value());
      pugi::xml_node cache = n == "c:numRef" ? c.child("c:numCache") : n == "c:strRef" ? c.child("c:strCache") : c.child("c:multiLvlStrCache").child("c:lvl");
      ReadCache(cache, texts, numbers);
      return;
    }
    if (n == "c:numLit" || n == "c:strLit") {
      ReadCache(c, texts, numbers);
      return;
    }
  }
}

int32_t ChartTypeOf(pugi::xml_node group) {
  std::string_view n = group.name();
  std::string_view grouping = ValOf(group, "c:grouping");
  bool stacked = grouping == "stacked", percent = grouping == "percentStacked";
  if (n == "c:barChart" || n == "c:bar3DChart") {
    bool bar = ValOf(group, "c:barDir") == "bar";
    if (n == "c:bar3DChart") {
      if (bar) return percent ? 62 : stacked ? 61 : 60;  // xl3DBarClustered 60, Stacked 61, Stacked100 62
      return percent ? 56 : stacked ? 55 : 54;  // xl3DColumnClustered 54, Stacked 55, Stacked100 56
    }
    if (bar) return percent ? xlBarStacked100 : stacked ? xlBarStacked : xlBarClustered;
    return percent ? xlColumnStacked100 : stacked ? xlColumnStacked : xlColumnClustered;
  }
  if (n == "c:lineChart" || n == "c:line3DChart") {
    if (n == "c:line3DChart") return -4101;  // xl3DLine
    bool markers = ValOf(group, "c:marker") == "1" || ValOf(group, "c:marker") == "true";
    if (percent) return markers ? 67 : xlLineStacked100;
    if (stacked) return markers ? 66 : xlLineStacked;
    return markers ? xlLineMarkers : xlLine;
  }
  if (n == "c:pieChart") return xlPie;
  if (n == "c:pie3DChart") return -4102;  // xl3DPie
  if (n == "c:ofPieChart") return ValOf(group, "c:ofPieType") == "bar" ? 71 : 68;
  if (n == "c:doughnutChart") return xlDoughnut;
  if (n == "c:scatterChart") {
    std::string_view st = ValOf(group, "c:scatterStyle");
    if (st == "lineMarker") return xlXYScatterLines;
    if (st == "line") return 75;          // xlXYScatterLinesNoMarkers
    if (st == "smoothMarker") return 72;  // xlXYScatterSmooth
    if (st == "smooth") return 73;        // xlXYScatterSmoothNoMarkers
    return xlXYScatter;
  }
  if (n == "c:areaChart") return percent ? xlAreaStacked100 : stacked ? xlAreaStacked : xlArea;
  if (n == "c:area3DChart") return -4098;  // xl3DArea
  if (n == "c:radarChart") return xlRadar;
  if (n == "c:bubbleChart") return xlBubble;
  if (n == "c:stockChart") return 88;     // xlStockHLC
  if (n == "c:surfaceChart" || n == "c:surface3DChart") return 83;  // xlSurface
  return 0;
}

}  // namespace

// The automatic colour of series (or pie point) i as Excel gives it: the theme's accents 1 to 6,
// then again darker (lumMod 60%), lighter (lumMod 80%, lumOff 20%), darker still (80%), lighter
// (60%, lumOff 40%) and darkest (50%).
Rgb AutomaticChartColor(const Theme& theme, int32_t i) {
  static const double kMod[6][2] = {{1, 0}, {0.6, 0}, {0.8, 0.2}, {0.8, 0}, {0.6, 0.4}, {0.5, 0}};
  const int32_t k = std::max(i, 0);
  const Rgb accent = theme.colors[size_t(4 + k % 6)];
  const double* m = kMod[(k / 6) % 6];
  if (m[0] == 1 && m[1] == 0) return accent;
  double h, s, l;
  RgbToHsl(accent, h, s, l);
  return HslToRgb(h, s, std::clamp(l * m[0] + m[1], 0.0, 1.0));
}

// What a dLbls element shows, over what its chart group's shows (inherited).
ChartDataLabels ReadDataLabels(pugi::xml_node d, const ChartDataLabels& inherited) {
  if (!d) return inherited;
  ChartDataLabels l = inherited;
  if (ValOf(d, "c:delete") == "1") return {};
  auto flag = [&](const char* name, bool& out) {
    if (pugi::xml_node n = d.child(name)) out = AttrOf(n, "val") != "0" && AttrOf(n, "val") != "false";
  };
  flag("c:showVal", l.showValue);
  flag("c:showCatName", l.showCategory);
  flag("c:showSerName", l.showSeriesName);
  flag("c:showPercent", l.showPercent);
  if (std::string_view pos = ValOf(d, "c:dLblPos"); !pos.empty()) l.position = pos;
  pugi::xml_node fmt = d.child("c:numFmt");
  if (fmt && AttrOf(fmt, "sourceLinked") != "1") l.formatCode = Utf8ToUtf16(AttrOf(fmt, "formatCode"));
  return l;
}

std::shared_ptr<Chart> ReadChart(Context& ctx, const std::string& part) {
  auto chart = std::make_shared<Chart>();
  chart->partName = part;
  pugi::xml_document doc = ctx.ReadDoc(part);
  pugi::xml_node space = doc.child("c:chartSpace");
  if (!space) throw LoadError(Shown(part), "the root element is not <c:chartSpace>");
  pugi::xml_node c = space.child("c:chart");
  if (pugi::xml_node t = c.child("c:title")) {
    chart->hasTitle = true;
    pugi::xml_node tx = t.child("c:tx");
    if (pugi::xml_node rich = tx.child("c:rich")) chart->title = RichText(rich);
    else if (pugi::xml_node ref = tx.child("c:strRef")) {
      std::vector<std::u16string> texts;
      ReadCache(ref.child("c:strCache"), &texts, nullptr);
      if (!texts.empty()) chart->title = texts[0];
    }
  }
  if (ValOf(c, "c:autoTitleDeleted") == "1") chart->hasTitle = chart->hasTitle && !chart->title.empty();
  chart->hasLegend = c.child("c:legend") != nullptr;
  if (std::string_view pos = ValOf(c.child("c:legend"), "c:legendPos"); !pos.empty()) chart->legendPosition = pos;
  pugi::xml_node plot = c.child("c:plotArea");
  // Axes: the category (or date) axis, the value axis; a scatter chart's two value axes, the one
  // at the bottom or top being its x axis.
  for (pugi::xml_node ax : plot.children()) {
    std::string_view n = ax.name();
    if (n != "c:catAx" && n != "c:dateAx" && n != "c:valAx") continue;
    std::string_view pos = ValOf(ax, "c:axPos");
    const bool horizontal = pos == "b" || pos == "t";
    ChartAxis* target = n != "c:valAx" ? &chart->categoryAxis : &chart->valueAxis;
    if (n == "c:valAx" && horizontal && !chart->categoryAxis.present) target = &chart->categoryAxis;
    if (target->present) continue;  // a secondary axis
    target->present = true;
    target->deleted = ValOf(ax, "c:delete") == "1";
    if (pugi::xml_node rich = ax.child("c:title").child("c:tx").child("c:rich")) target->title = RichText(rich);
    pugi::xml_node fmt = ax.child("c:numFmt");
    if (AttrOf(fmt, "sourceLinked") != "1") target->formatCode = Utf8ToUtf16(AttrOf(fmt, "formatCode"));
  }
  const Theme& theme = ctx.wb.theme;
  for (pugi::xml_node group : plot.children()) {
    int32_t type = ChartTypeOf(group);
    if (!type) continue;
    if (!chart->chartType) chart->chartType = type;
    const std::string_view groupName = group.name();
    const bool varyColors = ValOf(group, "c:varyColors") == "1" &&
                            (groupName.find("pie") != std::string_view::npos || groupName == "c:doughnutChart");
    const ChartDataLabels groupLabels = ReadDataLabels(group.child("c:dLbls"), {});
    for (pugi::xml_node ser : group.children("c:ser")) {
      ChartSeries s;
      s.chartType = type;
      s.index = int32_t(IntOr(ValOf(ser, "c:idx"), int64_t(chart->series.size()), 0, 65535));
      s.labels = ReadDataLabels(ser.child("c:dLbls"), groupLabels);
      pugi::xml_node tx = ser.child("c:tx");
      if (pugi::xml_node ref = tx.child("c:strRef")) {
        s.nameFormula = Utf8ToUtf16(ref.child("c:f").child_value());
        std::vector<std::u16string> texts;
        ReadCache(ref.child("c:strCache"), &texts, nullptr);
        if (!texts.empty()) s.name = texts[0];
      } else if (pugi::xml_node v = tx.child("c:v")) {
        s.name = Utf8ToUtf16(v.child_value());
      }
      if (s.name.empty()) s.name = u"Series" + Utf8ToUtf16(std::to_string(chart->series.size() + 1));
      pugi::xml_node cat = ser.child("c:cat") ? ser.child("c:cat") : ser.child("c:xVal");
      if (cat) {
        std::vector<double> nums;
        ReadData(cat, s.categoriesFormula, &s.categories, ser.child("c:xVal") ? &s.xValues : nullptr);
      }
      pugi::xml_node val = ser.child("c:val") ? ser.child("c:val") : ser.child("c:yVal");
      if (val) ReadData(val, s.valuesFormula, nullptr, &s.values);
      if (val) s.formatCode = Utf8ToUtf16(val.child("c:numRef").child("c:numCache").child("c:formatCode").child_value());
      pugi::xml_node spPr = ser.child("c:spPr");
      const bool lines = std::string_view(group.name()).find("line") != std::string_view::npos ||
                         std::string_view(group.name()).find("scatter") != std::string_view::npos ||
                         std::string_view(group.name()).find("radar") != std::string_view::npos;
      DColor col = lines ? ColorIn(ctx, spPr.child("a:ln").child("a:solidFill")) : ColorIn(ctx, spPr.child("a:solidFill"));
      if (!col.set) col = lines ? ColorIn(ctx, spPr.child("a:solidFill")) : ColorIn(ctx, spPr.child("a:ln").child("a:solidFill"));
      s.color = Color::FromRgb(col.set ? col.rgb : AutomaticChartColor(theme, s.index));
      if (varyColors) {
        // Each point its own colour: the file's data point, else the automatic colour of its
        // index.
        s.pointColors.resize(s.values.size());
        for (size_t i = 0; i < s.pointColors.size(); ++i) s.pointColors[i] = Color::FromRgb(AutomaticChartColor(theme, int32_t(i)));
        for (pugi::xml_node dpt : ser.children("c:dPt")) {
          const int64_t i = IntOr(ValOf(dpt, "c:idx"), -1, 0, 999'999);
          DColor pc = ColorIn(ctx, dpt.child("c:spPr").child("a:solidFill"));
          if (i >= 0 && size_t(i) < s.pointColors.size() && pc.set) s.pointColors[size_t(i)] = Color::FromRgb(pc.rgb);
        }
      }
      chart->series.push_back(std::move(s));
    }
  }
  if (DColor a = ColorIn(ctx, space.child("c:spPr").child("a:solidFill")); a.set) chart->chartAreaColor = Color::FromRgb(a.rgb);
  if (DColor p = ColorIn(ctx, plot.child("c:spPr").child("a:solidFill")); p.set) chart->plotAreaColor = Color::FromRgb(p.rgb);
  return chart;
}

}  // namespace qg::xlsx::detail
