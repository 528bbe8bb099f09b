// Texts of a table: one MTEXT per cell with text (TEXT per line with TextObjOpt 1 and the
// drawing's font), placed in the cell's (or merge area's) box inside Excel's margins, attachment
// from the alignment, width from wrap text, rotation from the orientation.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "companion/aci.h"
#include "companion/build_grid.h"
#include "companion/build_internal.h"
#include "base/excel_constants.h"
#include "companion/text.h"

namespace qg::companion::detail {
namespace {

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
    case excel::xlTop:
    case excel::xlJustify: return VPos::Top;
    case excel::xlCenter:
    case excel::xlDistributed: return VPos::Middle;
    default: return VPos::Bottom;
  }
}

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
  const double h = lines * m.height * 1.667 * m.lineSpacing;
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

}  // namespace

void BuildTexts(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out) {
  if (!ctx.o.Has(kImportText)) return;
  const bool useFonts = ctx.o.UseFontOpt == 1;
  const bool asText = ctx.o.TextObjOpt == 1 && !useFonts;
  const std::u16string descenders = ctx.o.HasShiftChar ? Utf8ToUtf16(ctx.o.ShiftChar) : u"";
  // The font switch of each look, made when a cell of the look first needs it.
  std::vector<std::string> fontSwitches(t.looks.size());
  std::vector<bool> haveSwitch(t.looks.size(), false);
  for (int i = 0; i < t.rows; ++i) {
    for (int j = 0; j < t.columns; ++j) {
      const TableCell* c = g.At(i, j);
      if (!c || c->text == 0 || !g.OwnsBox(i, j)) continue;
      const TableLook& k = t.Look(*c);
      const std::u16string_view text = t.Text(*c);
      Box b = g.BoxOf(i, j);
      if (b.width < kEps || b.height < kEps) continue;
      // Centre across selection spans the empty cells to the right that are aligned so too.
      if (k.hAlign == excel::xlCenterAcrossSelection && g.Group(i, j) < 0) {
        for (int j2 = j + 1; j2 < t.columns; ++j2) {
          const TableCell* n = g.At(i, j2);
          if (!n || n->text != 0 || t.Look(*n).hAlign != excel::xlCenterAcrossSelection ||
              g.Group(i, j2) >= 0)
            break;
          b.width = n->right() - b.left;
        }
      }
      const HPos h = HPosFor(k.hAlign);
      const VPos v = VPosFor(k.vAlign);
      const bool vertical = k.orientation == excel::xlVertical;
      const double rot = RotationFor(k.orientation);
      const double indent = k.indentLevel * kIndentPoints;
      double x = h == HPos::Left ? b.left + kCellMarginX + indent
                 : h == HPos::Center ? b.left + b.width / 2
                                     : b.right() - kCellMarginX - indent;
      double y = v == VPos::Top ? b.top + kCellMarginY
                 : v == VPos::Middle ? b.top + b.height / 2
                                     : b.bottom() - kCellMarginY;
      if (ctx.o.HasShiftChar && HasDescender(text, descenders)) y -= ctx.o.ShiftPoints;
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
        wrap = b.width - 2 * kCellMarginX - indent;
      }
      const double height = (k.fontSize > 0 ? k.fontSize : 11) * ctx.th * kTextHeightPerFontPoint;
      const StyleId st = ctx.ColorStyle(ctx.textLayer, ctx.TextColor(k.fontColor, k.bold));
      const double spacing = ctx.o.Paragraph() ? ctx.o.LineSpacing : 1.0;
      ++ctx.stats.texts;

      if (asText) {
        const auto lines = PlainLines(text);
        const double step = height * 1.667 * spacing;
        const double n = double(lines.size());
        for (std::size_t n2 = 0; n2 < lines.size(); ++n2) {
          // Offset of line n2 from the anchor in the text's frame (y up).
          double dy = lv == VPos::Top ? -double(n2) * step
                      : lv == VPos::Middle ? ((n - 1) / 2 - double(n2)) * step
                                           : (n - 1 - double(n2)) * step;
          TextEntity te;
          te.style = st;
          te.height = height;
          te.rotation = rot;
          te.text = ctx.d.AddText(lines[n2]);
          te.hjust = lh == HPos::Left ? 0 : lh == HPos::Center ? 1 : 2;
          te.vjust = lv == VPos::Top ? 3 : lv == VPos::Middle ? 2 : 1;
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
      AppendCellMTextContent({text, t.FontRuns(*c), t.FontName(*c), &fontSwitches[c->look]}, k,
                             CellTextFormat{useFonts, vertical}, ctx.scratch);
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
