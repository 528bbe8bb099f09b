// Texts of a table: one MTEXT per cell with text (TEXT per line with TextObjOpt 1 and the
// drawing's font), placed in the cell's (or merge area's) box inside Excel's margins, attachment
// from the alignment, width from wrap text, rotation from the orientation.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "companion/aci.h"
#include "companion/build_grid.h"
#include "companion/build_internal.h"
#include "base/excel_constants.h"
#include "companion/text.h"
#include "companion/text_layout.h"
#include "fonts/font_metrics.h"

namespace qg::companion::detail {
namespace {

double RotationFor(int orientation) {
  switch (orientation) {
    case excel::xlUpward: return 90;
    case excel::xlDownward: return -90;
    case excel::xlHorizontal:
    case excel::xlVertical: return 0;
    default: return orientation;
  }
}

bool HasDescender(std::u16string_view text, std::u16string_view set) {
  return !set.empty() && text.find_first_of(set) != std::u16string_view::npos;
}

// A mask behind a text: a solid hatch over the text's estimated extent.
void AddMask(BuildContext& ctx, const MTextEntity& m, std::u16string_view text, int color,
             EntityList& out) {
  double lineUnits = 0, maxUnits = 0;
  int lines = 1;
  for (char16_t ch : text) {
    if (ch == u'\n') {
      ++lines;
      lineUnits = 0;
      continue;
    }
    lineUnits += ch >= 0x2E80 ? 1.0 : 0.6;
    maxUnits = std::max(maxUnits, lineUnits);
  }
  const double w = m.width > 0 ? m.width : maxUnits * m.height;
  const double h = lines * m.height * kMTextLineStep * m.lineSpacing;
  const int a = int(m.attach) - 1, row = a / 3, col = a % 3;
  const double x0 = col == 0 ? 0 : col == 1 ? -w / 2 : -w;
  const double y1 = row == 0 ? 0 : row == 1 ? h / 2 : h;
  HatchEntity hatch;
  hatch.style = ctx.ColorStyle(ctx.textLayer, color);
  Vec2 loop[4];
  int n = 0;
  for (Vec2 p : {Vec2{x0, y1}, Vec2{x0, y1 - h}, Vec2{x0 + w, y1 - h}, Vec2{x0 + w, y1}})
    loop[n++] = m.insert + Rotate(p, m.rotation);
  hatch.loops = ctx.d.AddLoop(loop);
  out.Add(hatch);
}

// True when nothing in the cell stops a neighbour's text: no value (an empty string is one), no
// text, not part of a merge area.
bool Empty(const Grid& g, const ImportedTable& t, int i, int j) {
  const TableCell* n = g.At(i, j);
  return n && n->text == 0 && !t.Look(*n).hasValue && g.Group(i, j) < 0;
}

// Widens `b` (the cell's box, row i, column j) over the empty cells a text `need` points wide
// overflows into: rightwards for left-aligned text, leftwards for right-aligned, both ways for
// centred (about the cell's middle). Returns the width left for the text inside the margins. Past
// the table's edge nothing is known to stop it: it runs on, as on the sheet.
double Overflow(const Grid& g, const ImportedTable& t, int i, int j, HPos h, double need, double indent, Box& b) {
  const double mid = b.left + b.width / 2;
  // Whether the text runs past the table's edge on the side it overflows to.
  const auto pastEdge = [&](int col) { return col < 0 || col >= t.columns; };
  auto room = [&] {
    if (h == HPos::Center) return 2 * (std::min(mid - b.left, b.right() - mid) - kCellMarginX);
    return b.width - 2 * kCellMarginX - indent;
  };
  int left = j, right = j;
  while (room() + kEps < need) {
    bool grew = false;
    if (h != HPos::Right && (h != HPos::Center || b.right() - mid <= mid - b.left + kEps) &&
        Empty(g, t, i, right + 1)) {
      ++right;
      b.width = g.At(i, right)->right() - b.left;
      grew = true;
    }
    if (!grew && h != HPos::Left && Empty(g, t, i, left - 1)) {
      --left;
      const double r = b.right();
      b.left = g.At(i, left)->left;
      b.width = r - b.left;
      grew = true;
    }
    if (!grew && h == HPos::Center && Empty(g, t, i, right + 1)) {
      ++right;
      b.width = g.At(i, right)->right() - b.left;
      grew = true;
    }
    if (!grew) {
      const bool openRight = h != HPos::Right && pastEdge(right + 1);
      const bool openLeft = h != HPos::Left && pastEdge(left - 1);
      if (h == HPos::Center ? openLeft && openRight : openLeft || openRight) return need;
      break;
    }
  }
  return room();
}

}  // namespace

// The add-in resolves general alignment from the value's type; what still arrives as general is
// text, which Excel aligns left however it reads ("0.00" typed as text stays left).
HPos HPosFor(int hAlign) {
  switch (hAlign) {
    case excel::xlCenter:
    case excel::xlCenterAcrossSelection: return HPos::Center;
    case excel::xlRight: return HPos::Right;
    default: return HPos::Left;  // left, fill, justify, distributed
  }
}

VPos VPosFor(int vAlign) {
  switch (vAlign) {
    // Justify and distributed spread several lines over the height; one line stands at the top.
    case excel::xlTop:
    case excel::xlJustify:
    case excel::xlDistributed: return VPos::Top;
    case excel::xlCenter: return VPos::Middle;
    default: return VPos::Bottom;
  }
}

void BuildTexts(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out) {
  if (!ctx.o.Has(kImportText)) return;
  const bool useFonts = ctx.o.UseFontOpt == 1;
  const bool asText = ctx.o.TextObjOpt == 1 && !useFonts;
  const std::u16string descenders = ctx.o.HasShiftChar ? Utf8ToUtf16(ctx.o.ShiftChar) : u"";
  // The font switch and the measuring face of each look, made when a cell of the look first
  // needs them.
  std::vector<std::string> fontSwitches(t.looks.size());
  std::vector<bool> haveSwitch(t.looks.size(), false);
  std::vector<TextFace> faces(t.looks.size());
  std::vector<bool> haveFace(t.looks.size(), false);
  // Text points are font points times th, cell points r: a pixel of the font in cell points.
  const double pointsPerPixel = 0.75 * ctx.th / ctx.r;
  std::u16string laidOut;
  std::vector<int> unitMap;
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.columns; ++j) {
      const TableCell* c = g.At(i, j);
      if (!c || c->text == 0 || !g.OwnsBox(i, j)) continue;
      const TableLook& k = t.Look(*c);
      std::u16string_view text = t.Text(*c);
      Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      const bool merged = g.Group(i, j) >= 0;
      // Centre across selection spans the empty cells to the right that are aligned so too.
      bool across = false;
      if (k.hAlign == excel::xlCenterAcrossSelection && !merged) {
        for (int j2 = j + 1; j2 < t.columns; ++j2) {
          const TableCell* n = g.At(i, j2);
          if (!n || n->text != 0 || t.Look(*n).hAlign != excel::xlCenterAcrossSelection ||
              g.Group(i, j2) >= 0)
            break;
          b.width = n->right() - b.left;
          across = true;
        }
      }
      const HPos h = HPosFor(k.hAlign);
      const VPos v = VPosFor(k.vAlign);
      const bool vertical = k.orientation == excel::xlVertical;
      const double rot = RotationFor(k.orientation);
      const double indent = h == HPos::Center ? 0 : k.indentLevel * kIndentPoints;
      const double fontSize = k.fontSize > 0 ? k.fontSize : 11;
      if (!haveFace[c->look]) {
        faces[c->look] = TextFace(fonts::FontMetrics::Default().Resolve(fonts::FontSpec{
                                      std::u16string(t.FontName(*c)), fontSize, k.bold, k.italic}),
                                  pointsPerPixel);
        haveFace[c->look] = true;
      }
      const TextFace& face = faces[c->look];

      // Lay the text out in the box, as Excel does. Most texts fit as they are: only those that
      // do not are measured glyph by glyph.
      const double widest = WidestLine(text, face);
      std::optional<MeasuredText> measured;
      const auto mt = [&]() -> MeasuredText& {
        if (!measured) measured.emplace(text, face);
        return *measured;
      };
      double shrink = 1;
      const double x0 = b.left, x1 = b.right();  // the cell's own sides, before any overflow
      const double availW = b.width - 2 * kCellMarginX - indent;
      const double availH = b.height - 2 * kCellMarginY;
      const bool level = std::fabs(rot) < kEps && !vertical;
      // The attachment in the text's own frame: turned texts take it from the other alignment.
      HPos lh = h;
      VPos lv = v;
      double wrap = 0;
      if (std::fabs(rot - 90) < kEps) {
        lh = v == VPos::Bottom ? HPos::Left : v == VPos::Middle ? HPos::Center : HPos::Right;
        lv = h == HPos::Left ? VPos::Top : h == HPos::Center ? VPos::Middle : VPos::Bottom;
        wrap = b.height - 2 * kCellMarginY;
      } else if (std::fabs(rot + 90) < kEps) {
        lh = v == VPos::Top ? HPos::Left : v == VPos::Middle ? HPos::Center : HPos::Right;
        lv = h == HPos::Right ? VPos::Top : h == HPos::Center ? VPos::Middle : VPos::Bottom;
        wrap = b.height - 2 * kCellMarginY;
      } else if (std::fabs(rot) < kEps) {
        wrap = availW;
      }
      if (level) {
        if (k.wrapText) {
          if (widest > availW + kEps) mt().Wrap(std::max(availW, 0.0));
        } else if (k.shrinkToFit && widest > availW && availW > 0) {
          shrink = availW / widest;
        } else if (widest > availW + kEps) {
          // Only a plainly aligned, unmerged text overflows; it is cut where it is stopped.
          const bool overflows = !merged && !across &&
                                 (k.hAlign == excel::xlLeft || k.hAlign == excel::xlRight ||
                                  k.hAlign == excel::xlCenter || k.hAlign == excel::xlGeneral);
          const double room = overflows ? Overflow(g, t, i, j, h, widest, indent, b) : availW;
          if (widest > room + kEps) mt().Clip(std::max(room, 0.0), h);
        }
      } else if (vertical) {
        const double line = face.Ascent() + face.Descent();
        const double fit = line > 0 ? std::max(1.0, std::floor((availH + kEps) / line)) : 1e9;
        if (double(text.size()) > fit && double(mt().GlyphCount()) > fit) mt().KeepGlyphs(std::size_t(fit));
      } else {
        // A turned text stays inside its cell along its own direction.
        const double cs = std::fabs(std::cos(rot * M_PI / 180)), sn = std::fabs(std::sin(rot * M_PI / 180));
        double along = 1e300;
        if (cs > kEps) along = std::min(along, availW / cs);
        if (sn > kEps) along = std::min(along, availH / sn);
        if (!k.wrapText && widest > along + kEps) mt().Clip(std::max(along, 0.0), lh);
      }
      // Lines Excel lays out one line height apart (the face's ascent and descent).
      const double ascent = face.Ascent() * shrink;
      const double descent = face.Descent() * shrink;
      const double lineStep = ascent + descent;
      std::size_t lineCount = measured ? measured->LineCount() : LineCount(text);
      if (level && k.wrapText && lineStep > 0) {
        const double fit = std::max(1.0, std::floor((availH + kEps) / lineStep));
        if (double(lineCount) > fit) {
          mt().KeepLines(std::size_t(fit), v);
          lineCount = std::size_t(fit);
        }
      }
      CellTexts parts{text, t.FontRuns(*c), t.FontName(*c), nullptr};
      if (measured && measured->Changed()) {
        measured->Build(&laidOut, &unitMap);
        if (laidOut.empty()) continue;
        text = laidOut;
        parts.text = text;
        parts.unitMap = &unitMap;
      }

      const double capHeight = fontSize * kTextHeightPerFontPoint * ctx.th / ctx.r * shrink;
      const double height = capHeight * ctx.r;
      double x = h == HPos::Left ? x0 + kCellMarginX + indent
                 : h == HPos::Center ? (x0 + x1) / 2
                                     : x1 - kCellMarginX - indent;
      double y;
      double step = lineStep;
      const double lines = double(level ? lineCount : 1);
      if (level) {
        // The lines' block sits at the top, middle or bottom inside the margins; justify and
        // distributed spread several lines over the height. The MTEXT is placed by the cap top
        // of its first line (top), the baseline of its last (bottom) or their middle.
        const bool spread = (k.vAlign == excel::xlJustify || k.vAlign == excel::xlDistributed) && lines > 1;
        double blockTop;
        if (spread) {
          step = std::max(lineStep, (availH - lineStep) / (lines - 1));
          blockTop = b.top + kCellMarginY;
        } else if (k.vAlign == excel::xlTop || k.vAlign == excel::xlJustify || k.vAlign == excel::xlDistributed) {
          blockTop = b.top + kCellMarginY;
        } else if (k.vAlign == excel::xlBottom) {
          blockTop = b.bottom() - kCellMarginY - lines * lineStep;
        } else {
          blockTop = b.top + (b.height - lines * lineStep) / 2;
        }
        const double firstBase = blockTop + ascent, lastBase = firstBase + (lines - 1) * step;
        const double capTop = firstBase - capHeight;
        y = v == VPos::Top ? capTop : v == VPos::Bottom ? lastBase : (capTop + lastBase) / 2;
      } else {
        y = v == VPos::Top ? b.top + kCellMarginY
            : v == VPos::Middle ? b.top + b.height / 2
                                : b.bottom() - kCellMarginY;
      }
      if (ctx.o.HasShiftChar && HasDescender(text, descenders)) y -= ctx.o.ShiftPoints;
      const StyleId st = ctx.ColorStyle(ctx.textLayer, ctx.TextColor(k.fontColor, k.bold));
      // Several lines go Excel's line height apart unless the options set the spacing.
      double spacing = ctx.o.Paragraph() ? ctx.o.LineSpacing : 1.0;
      if (!ctx.o.Paragraph() && level && lines > 1 && capHeight > 0)
        spacing = std::clamp(step / (kMTextLineStep * capHeight), 0.25, 4.0);
      ++ctx.stats.texts;

      if (asText) {
        const auto plain = PlainLines(text);
        const double stepUnits = height * kMTextLineStep * spacing;
        const double n = double(plain.size());
        for (std::size_t n2 = 0; n2 < plain.size(); ++n2) {
          // Offset of line n2 from the anchor in the text's frame (y up).
          double dy = lv == VPos::Top ? -double(n2) * stepUnits
                      : lv == VPos::Middle ? ((n - 1) / 2 - double(n2)) * stepUnits
                                           : (n - 1 - double(n2)) * stepUnits;
          TextEntity te;
          te.style = st;
          te.height = height;
          te.rotation = rot;
          te.text = ctx.d.AddText(plain[n2]);
          te.hjust = lh == HPos::Left ? 0 : lh == HPos::Center ? 1 : 2;
          te.vjust = lv == VPos::Top ? 3 : lv == VPos::Middle ? 2 : level ? 0 : 1;
          te.insert = ctx.P(x, y) + Rotate(Vec2{0, dy}, rot);
          te.align = te.insert;
          out.Add(te);
        }
        continue;
      }
      MTextEntity m;
      m.style = st;
      m.insert = ctx.P(x, y);
      m.height = height;
      m.rotation = rot;
      m.attach = AttachFor(lh, lv);
      m.width = k.wrapText && !vertical && wrap > 0 ? wrap * ctx.r : 0;
      ctx.scratch.clear();
      if (useFonts && !haveSwitch[c->look]) {
        fontSwitches[c->look] = FontSwitch(t.FontName(*c), k.bold, k.italic);
        haveSwitch[c->look] = true;
      }
      parts.fontSwitch = &fontSwitches[c->look];
      AppendCellMTextContent(parts, k, CellTextFormat{useFonts, vertical}, ctx.scratch);
      m.content = ctx.d.AddText(ctx.scratch);
      m.lineSpacing = spacing;
      if (ctx.o.Has(kImportMaskText)) {
        const int maskColor = k.fillColorIndex != excel::xlNone ? ctx.ExcelColor(k.fillColor) : kAciWhite;
        AddMask(ctx, m, text, maskColor, out);
      }
      out.Add(m);
    }
  }
}

}  // namespace qg::companion::detail
