#include "companion/dxf_table.h"

#include <algorithm>
#include <cmath>

#include "companion/aci.h"

namespace qg::companion::dxf {
namespace {

// The ACI number of an entity colour: a true colour's nearest.
int Aci(int color) {
  if (IsTrueColor(color)) return NearestAci(ColorRefToRgb(TrueColorRgb(color)));
  return std::clamp(color, 0, 256);
}

// Bits of the cell override flag, one per property a cell sets instead of its style's, in the
// order of the table style's override numbers (cell alignment first).
enum CellOverride : long {
  kAlignment = 1 << 0,
  kFillNone = 1 << 1,
  kFillColor = 1 << 2,
  kContentColor = 1 << 3,
  kTextHeight = 1 << 5,
  kEdgeColors = 0xF << 6,       // top, right, bottom, left
  kEdgeLineweights = 0xF << 10,
  kEdgeVisibility = 0xF << 14,
};

// The cell's sides in the order of their group codes: top, right, bottom, left (a code's last
// digit 9, 5, 6, 8).
struct Side {
  int last;
  TableObjectEdge TableObjectCell::*edge;
};
constexpr Side kSides[] = {{9, &TableObjectCell::top},
                           {5, &TableObjectCell::right},
                           {6, &TableObjectCell::bottom},
                           {8, &TableObjectCell::left}};

void WriteCell(TagWriter& w, const EntityTables& t, const TableObjectCell& c) {
  const int version = t.drawing.dxfVersion;
  long overrides = 0;
  if (!c.covered) {
    overrides = kFillNone | kFillColor | kContentColor | kEdgeColors | kEdgeLineweights |
                kEdgeVisibility;
    if (c.alignmentSet) overrides |= kAlignment;
    if (c.textHeight > 0) overrides |= kTextHeight;
  }
  w.Int(171, 1);  // a text cell
  w.Int(172, 0);
  w.Int(173, c.covered ? 1 : 0);
  w.Int(174, 0);  // no autofit
  w.Int(175, c.covered ? 1 : c.spanColumns);
  w.Int(176, c.covered ? 1 : c.spanRows);
  w.Int(HasUtf8(version) ? 91 : 177, overrides);
  w.Int(178, 0);  // no virtual edge
  w.Real(145, 0);
  const bool unicode = HasUtf8(version);
  if (HasUtf8(version)) {
    w.Int(92, 0);  // extended cell flags
    w.Str(301, "CELL_VALUE");
    w.Int(93, 0);
    w.Int(90, c.text.empty() ? 0 : 4);  // unknown, string
    LongText(w, 2, 1, c.text, unicode);
    w.Int(94, 0);
    w.Str(300, "");
    LongText(w, 303, 302, c.text, unicode);
    w.Str(304, "ACVALUE_END");
  } else {
    LongText(w, 2, 1, c.text, unicode);
  }
  if (c.covered) return;
  if (c.textHeight > 0) w.Real(140, c.textHeight);
  if (c.alignmentSet) w.Int(170, int(c.alignment));
  w.Int(64, Aci(c.textColor));
  w.Int(63, c.filled ? Aci(c.fillColor) : 7);
  for (const Side& s : kSides) w.Int(60 + s.last, Aci((c.*s.edge).color));
  for (const Side& s : kSides) w.Int(270 + s.last, (c.*s.edge).lineweight);
  w.Int(283, c.filled ? 1 : 0);
  for (const Side& s : kSides) w.Int(280 + s.last, (c.*s.edge).visible ? 1 : 0);
}

}  // namespace

void WriteTable(TagWriter& w, const EntityTables& t, EntityPlace at, const InsertEntity& e,
                const TableObject& table) {
  unsigned long blockRecord = 0;
  if (t.blockRecords)
    for (std::size_t i = 0; i < t.drawing.blocks.size() && i < t.blockRecords->size(); ++i)
      if (t.drawing.blocks[i].name == e.block) blockRecord = (*t.blockRecords)[i];
  WriteEntityHead(w, t, "ACAD_TABLE", at, e.style);
  w.Str(100, "AcDbBlockReference");
  WriteName(w, t, 2, e.block);
  w.Point(10, e.at);
  w.Str(100, "AcDbTable");
  w.Int(280, 0);
  w.Hex(342, t.tableStyle);
  w.Hex(343, blockRecord);
  const double r = e.rotation * M_PI / 180;
  w.Point(11, e.rotation == 0 ? Vec2{1, 0} : Vec2{std::cos(r), std::sin(r)});
  w.Int(90, 0);
  w.Int(91, long(table.rowHeights.size()));
  w.Int(92, long(table.columnWidths.size()));
  w.Int(93, 0);  // no table overrides: the style's title and header rows, flow and margins
  w.Int(94, 0);
  w.Int(95, 0);
  w.Int(96, 0);
  for (double h : table.rowHeights) w.Real(141, h);
  for (double v : table.columnWidths) w.Real(142, v);
  for (const TableObjectCell& c : table.cells) WriteCell(w, t, c);
}

void WriteTableStyle(TagWriter& w, unsigned long handle, unsigned long owner,
                     const TableObject& first) {
  w.Str(0, "TABLESTYLE");
  w.Hex(5, handle);
  w.Str(102, "{ACAD_REACTORS");
  w.Hex(330, owner);
  w.Str(102, "}");
  w.Hex(330, owner);
  w.Str(100, "AcDbTableStyle");
  w.Int(280, 0);
  w.Str(3, "Standard");
  w.Int(70, 0);  // rows flow down
  w.Int(71, 0);
  w.Real(40, first.horizontalMargin);
  w.Real(41, first.verticalMargin);
  w.Int(280, first.hasTitle ? 0 : 1);   // title row suppressed
  w.Int(281, first.hasHeader ? 0 : 1);  // header row suppressed
  // The data, title and header cells alike: the sheet's default font, bottom left as Excel puts
  // a text, no fill, borders by block and visible where a cell says so.
  for (int kind = 0; kind < 3; ++kind) {
    w.Str(7, "Standard");
    w.Real(140, first.textHeight);
    w.Int(170, int(Attach::BottomLeft));
    w.Int(62, 0);
    w.Int(63, 7);
    w.Int(283, 0);
    w.Int(90, 0);
    w.Int(91, 0);
    w.Str(1, "");
    for (int code = 274; code <= 279; ++code) w.Int(code, kLineweightByBlock);
    for (int code = 284; code <= 289; ++code) w.Int(code, 1);
    for (int code = 64; code <= 69; ++code) w.Int(code, 0);
  }
}

}  // namespace qg::companion::dxf
