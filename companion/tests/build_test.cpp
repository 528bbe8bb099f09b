#include <algorithm>
#include <cmath>
#include <type_traits>

#include <gtest/gtest.h>

#include "companion/aci.h"
#include "companion/build.h"
#include "companion/text.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;

using Cells = std::vector<std::unique_ptr<CellRecord>>;

Drawing Build(int rows, int cols, const Cells& cells, const DrawingOptions& o = {},
              Vec2 at = {}, const std::vector<std::unique_ptr<ShapeRecord>>& shapes = {}) {
  CompanionSession s;
  Feed(s, rows, cols, cells, shapes);
  return BuildDrawing(s, o, at);
}

template <typename T>
std::vector<const T*> All(const Drawing& d) {
  std::vector<const T*> out;
  for (const Block& b : d.blocks) b.entities.All<T>().ForEach([&](const T& x) { out.push_back(&x); });
  return out;
}

// Temporaries would leave dangling pointers.
template <typename T>
std::vector<const T*> All(const Drawing&& d) = delete;
template <typename T>
std::size_t Count(const Drawing& d) {
  return All<T>(d).size();
}

// Border pieces as (a, b) pairs in points (x right, y down), whatever entity carries them.
struct Seg {
  Vec2 a, b;
  EntityStyle style;
};
std::vector<Seg> Borders(const Drawing& d, double r = 1.0 / 72) {
  std::vector<Seg> out;
  const auto pt = [r](Vec2 p) { return Vec2{p.x / r, -p.y / r}; };
  for (const auto* l : All<LineEntity>(d))
    out.push_back({pt(l->a), pt(l->b), d.StyleOf(l->style)});
  for (const auto* p : All<PolylineEntity>(d)) {
    const auto pts = d.Points(p->points);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
      out.push_back({pt(pts[i]), pt(pts[i + 1]), d.StyleOf(p->style)});
  }
  return out;
}

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// Segments lying on the horizontal line y (points), as total covered length.
double LengthOnY(const std::vector<Seg>& segs, double y) {
  double len = 0;
  for (const Seg& s : segs)
    if (Near(s.a.y, y) && Near(s.b.y, y)) len += std::fabs(s.b.x - s.a.x);
  return len;
}
double LengthOnX(const std::vector<Seg>& segs, double x) {
  double len = 0;
  for (const Seg& s : segs)
    if (Near(s.a.x, x) && Near(s.b.x, x)) len += std::fabs(s.b.y - s.a.y);
  return len;
}

void BoxAll(Cells& cells, BorderEdge e = {1, 2, 0, 0, {}}) {
  for (auto& c : cells)
    for (BorderEdge* x : {&c->edgeLeft, &c->edgeTop, &c->edgeRight, &c->edgeBottom}) *x = e;
}

TEST(BuildBorders, SharedEdgeIsDrawnOnce) {
  Cells cells = Grid({15}, {48, 48});
  BoxAll(cells);
  DrawingOptions lines;
  lines.BorderObjOpt = 1;
  const auto segs = Borders(Build(1, 2, cells, lines));
  EXPECT_EQ(Count<LineEntity>(Build(1, 2, cells, lines)), 7u);
  EXPECT_DOUBLE_EQ(LengthOnX(segs, 48), 15);  // not 30
  EXPECT_DOUBLE_EQ(LengthOnY(segs, 0), 96);
  // Polylines: top and bottom joined across both cells.
  const Drawing d = Build(1, 2, cells);
  EXPECT_EQ(All<LineEntity>(d).size(), 0u);
  EXPECT_EQ(All<PolylineEntity>(d).size(), 5u);
  EXPECT_DOUBLE_EQ(LengthOnX(Borders(d), 48), 15);
}

TEST(BuildBorders, ConditionEdgeWinsThenHeavierWeight) {
  struct Case {
    BorderEdge right, left;  // cell A's right edge, cell B's left edge
    int color, exact, lineweight;  // ACI (DXF 2000), the colour from 2004 on
  };
  const int red = TrueColor(0xFF0000), green = TrueColor(0x00FF00);
  const Case cases[] = {
      {{1, 4, 0x000000, 0, {}}, {1, 2, 0x0000FF, 1, {}}, 1, red, 25},    // condition beats thick
      {{1, 2, 0x0000FF, 1, {}}, {1, 4, 0x000000, 0, {}}, 1, red, 25},    // whichever side it is on
      {{1, 2, 0x0000FF, 0, {}}, {1, -4138, 0x00FF00, 0, {}}, 3, green, 50},  // medium beats thin
      {{1, 4, 0x0000FF, 0, {}}, {1, -4138, 0x00FF00, 0, {}}, 1, red, 80},  // thick beats medium
      {{-4142, 2, 0, 0, {}}, {1, 1, 0x0000FF, 0, {}}, 1, red, 0},         // a line beats none
  };
  for (const Case& c : cases) {
    for (int version : {2000, 2013}) {
      Cells cells = Grid({15}, {48, 48});
      cells[0]->edgeRight = c.right;
      cells[1]->edgeLeft = c.left;
      DrawingOptions o;
      o.BorderObjOpt = 1;
      o.DxfVersion = version;
      const auto segs = Borders(Build(1, 2, cells, o));
      ASSERT_EQ(segs.size(), 1u);
      EXPECT_EQ(segs[0].style.color, version == 2000 ? c.color : c.exact);
      EXPECT_EQ(segs[0].style.lineweight, c.lineweight);
    }
  }
}

TEST(BuildBorders, EdgesInsideMergeAreasAreNotDrawn) {
  Cells cells = Grid({15, 15, 15}, {48, 48, 48});
  BoxAll(cells);
  // B1:C2 merged: cells 1, 2, 4, 5.
  for (int i : {1, 2, 4, 5}) {
    cells[i]->dMergeWidth = 96;
    cells[i]->dMergeHeight = 30;
  }
  DrawingOptions o;
  o.BorderObjOpt = 1;
  const auto segs = Borders(Build(3, 3, cells, o));
  // The vertical line x = 96 runs only through row 3; the line y = 15 only through column A.
  EXPECT_DOUBLE_EQ(LengthOnX(segs, 96), 15);
  EXPECT_DOUBLE_EQ(LengthOnY(segs, 15), 48);
  EXPECT_DOUBLE_EQ(LengthOnX(segs, 48), 45);  // the merge's left side and column A's right
  EXPECT_DOUBLE_EQ(LengthOnY(segs, 30), 144);
}

TEST(BuildBorders, TouchingCollinearSegmentsJoinWhenTheyLookAlike) {
  Cells cells = Grid({15}, {48, 48, 48});
  for (auto& c : cells) c->edgeTop = BorderEdge{1, 2, 0, 0, {}};
  auto count = [](const Drawing& d) { return All<PolylineEntity>(d).size(); };
  const Drawing same = Build(1, 3, cells);
  ASSERT_EQ(count(same), 1u);
  const auto* pl = All<PolylineEntity>(same)[0];
  const auto pts = same.Points(pl->points);
  EXPECT_TRUE(Near(pts.front().x, 0) && Near(pts.back().x, 144.0 / 72));
  cells[1]->edgeTop = BorderEdge{-4115, 2, 0, 0, {}};  // dashed in the middle
  EXPECT_EQ(count(Build(1, 3, cells)), 3u);
  cells[1]->edgeTop = BorderEdge{1, 2, 0x0000FF, 0, {}};  // red in the middle
  EXPECT_EQ(count(Build(1, 3, cells)), 3u);
  cells[1]->edgeTop = BorderEdge{-4142, 2, 0, 0, {}};  // a gap
  EXPECT_EQ(count(Build(1, 3, cells)), 2u);
  const Drawing dashed = [&] {
    cells[1]->edgeTop = BorderEdge{-4115, 2, 0, 0, {}};
    return Build(1, 3, cells);
  }();
  bool hasDash = false;
  for (const auto* p : All<PolylineEntity>(dashed)) hasDash |= dashed.StyleOf(p->style).linetype == "DASHED";
  EXPECT_TRUE(hasDash);
  ASSERT_EQ(dashed.linetypes.size(), 1u);
  EXPECT_EQ(dashed.linetypes[0].name, "DASHED");
}

TEST(BuildBorders, WhiteBordersNeedTheirBit) {
  Cells cells = Grid({15}, {48});
  BoxAll(cells, BorderEdge{1, 2, 0xFFFFFF, 0, {}});
  cells[0]->diagonalUp = BorderLine{1, 2, 0xFFFFFF};
  EXPECT_TRUE(Borders(Build(1, 1, cells)).empty());
  DrawingOptions o;
  o.ImportObj |= kImportWhiteBorder;
  EXPECT_EQ(Borders(Build(1, 1, cells, o)).size(), 5u);
  o.ImportObj &= ~kImportBorder;
  EXPECT_TRUE(Borders(Build(1, 1, cells, o)).empty());
}

TEST(BuildBorders, DoubleLinesAndDiagonals) {
  Cells cells = Grid({15}, {48});
  cells[0]->edgeBottom = BorderEdge{-4119, 4, 0, 0, {}};
  cells[0]->diagonalDown = BorderLine{1, -4138, 0};
  DrawingOptions o;
  o.BorderObjOpt = 1;
  const auto segs = Borders(Build(1, 1, cells, o));
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_DOUBLE_EQ(LengthOnY(segs, 15 - 0.75), 48);
  EXPECT_DOUBLE_EQ(LengthOnY(segs, 15 + 0.75), 48);
  const Seg& diag = segs[2];
  EXPECT_TRUE(Near(diag.a.x, 0) && Near(diag.a.y, 0) && Near(diag.b.x, 48) && Near(diag.b.y, 15));
  EXPECT_EQ(diag.style.lineweight, 50);
}

TEST(BuildDrawing, HiddenRowsDrawNothing) {
  Cells cells = Grid({15, 0, 15}, {48});
  BoxAll(cells);
  SetField(cells[1]->szText, u"hidden");
  cells[1]->nFillColorIndex = 3;
  cells[1]->crFillColor = 0x0000FF;
  DrawingOptions o;
  o.BorderObjOpt = 1;
  const Drawing d = Build(3, 1, cells, o);
  EXPECT_TRUE(All<MTextEntity>(d).empty());
  EXPECT_TRUE(All<HatchEntity>(d).empty());
  const auto segs = Borders(d);
  // Row 1's bottom and row 3's top meet at y = 15 and are one line; no zero-length pieces.
  EXPECT_DOUBLE_EQ(LengthOnY(segs, 15), 48);
  EXPECT_EQ(segs.size(), 7u);
  for (const Seg& s : segs) EXPECT_GT(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y), 1e-9);
}

TEST(BuildDrawing, InsertionPointTypesAndRotation) {
  Cells cells = Grid({15, 15}, {48, 48});
  const double W = 96.0 / 72, H = 30.0 / 72;
  const Vec2 expected[] = {{0, 0}, {W, 0}, {0, -H}, {W, -H}};
  for (int type = 0; type < 4; ++type) {
    DrawingOptions o;
    o.InsertionPointType = type;
    o.RotationDegree = 30;
    const Drawing d = Build(2, 2, cells, o, {5, 6});
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_TRUE(Near(d.blocks[0].base.x, expected[type].x)) << type;
    EXPECT_TRUE(Near(d.blocks[0].base.y, expected[type].y)) << type;
    ASSERT_EQ(d.modelSpace.size(), 1u);
    ASSERT_EQ(d.modelSpace.All<InsertEntity>().size(), 1u);
    const auto& ins = d.modelSpace.All<InsertEntity>()[0];
    EXPECT_EQ(ins.block, d.blocks[0].name);
    EXPECT_DOUBLE_EQ(ins.at.x, 5);
    EXPECT_DOUBLE_EQ(ins.at.y, 6);
    EXPECT_DOUBLE_EQ(ins.rotation, 30);
  }
  // The named corner lands on the insertion point: with type 3 the extents' right bottom is it.
  DrawingOptions o;
  o.InsertionPointType = 3;
  cells[3]->edgeBottom = BorderEdge{1, 2, 0, 0, {}};
  Vec2 lo, hi;
  ASSERT_TRUE(DrawingExtents(Build(2, 2, cells, o, {5, 6}), &lo, &hi));
  EXPECT_TRUE(Near(hi.x, 5) && Near(lo.y, 6));
}

TEST(BuildDrawing, ScaleRules) {
  struct Case {
    const char* name;
    DrawingOptions o;
    double cellRatio, textHeight, insUnits;
  };
  auto opt = [](auto f) {
    DrawingOptions o;
    f(o);
    return o;
  };
  const Case cases[] = {
      {"defaults", {}, 1.0 / 72, 11.0 / 72, 1},
      {"scale row 1:10", opt([](auto& o) { o.CellScaleIndex = 5; }), 0.1, 1.1, 0},
      {"text follows its own ratio",
       opt([](auto& o) { o.FontScaleOpt = 1; o.FontExcelPoints = 36; }), 1.0 / 72, 11.0 / 36, 1},
      {"cells follow the text ratio",
       opt([](auto& o) { o.CellScaleOpt = 0; o.FontScaleOpt = 1; o.FontExcelPoints = 36; }),
       1.0 / 36, 11.0 / 36, 0},
      {"millimetres", opt([](auto& o) { o.CellDrawingUnits = 25.4; }), 25.4 / 72, 11 * 25.4 / 72, 4},
      {"text row 1:2", opt([](auto& o) { o.FontScaleOpt = 1; o.FontScaleIndex = 2; }), 1.0 / 72, 5.5, 1},
      {"bad ratio falls back", opt([](auto& o) { o.CellExcelPoints = 0; }), 1.0 / 72, 11.0 / 72, 1},
  };
  for (const Case& c : cases) {
    Cells cells = Grid({15}, {48});
    cells[0]->edgeTop = BorderEdge{1, 2, 0, 0, {}};
    SetField(cells[0]->szText, u"x");
    // LoadDrawingOptions is where ratios are checked: go through it as the companion does.
    MapOptionSource active;
    active.Set("CellScaleOpt", std::to_string(c.o.CellScaleOpt));
    active.Set("CellScaleIndex", std::to_string(c.o.CellScaleIndex));
    active.Set("CellDrawingUnits", std::to_string(c.o.CellDrawingUnits));
    active.Set("CellExcelPoints", std::to_string(c.o.CellExcelPoints));
    active.Set("FontScaleOpt", std::to_string(c.o.FontScaleOpt));
    active.Set("FontScaleIndex", std::to_string(c.o.FontScaleIndex));
    active.Set("FontDrawingUnits", std::to_string(c.o.FontDrawingUnits));
    active.Set("FontExcelPoints", std::to_string(c.o.FontExcelPoints));
    const DrawingOptions o = LoadDrawingOptions(active, MapOptionSource{});
    const Drawing d = Build(1, 1, cells, o);
    const auto pls = All<PolylineEntity>(d);
    ASSERT_EQ(pls.size(), 1u) << c.name;
    const auto pts = d.Points(pls[0]->points);
    EXPECT_NEAR(std::fabs(pts[1].x - pts[0].x), 48 * c.cellRatio, 1e-9)
        << c.name;
    const auto texts = All<MTextEntity>(d);
    ASSERT_EQ(texts.size(), 1u);
    // MTEXT heights are cap heights: 0.7 of the font's em.
    EXPECT_NEAR(texts[0]->height, 0.7 * c.textHeight, 1e-9) << c.name;
    EXPECT_EQ(d.insUnits, c.insUnits) << c.name;
  }
}

TEST(Colors, NearestAci) {
  struct Case {
    std::uint32_t colorref;
    int aci;
  };
  const Case cases[] = {
      {0x000000FF, 1},   // red
      {0x0000FFFF, 2},   // yellow
      {0x0000FF00, 3},   // green
      {0x00FF0000, 5},   // blue
      {0x00FFFFFF, 255},  // white: ACI 7 would print black
      {0x00000000, 7},    // black prints as ACI 7
      {0x00F2F2F2, 255},  // a light fill stays light on paper
      {0x00F3E3DA, 255},  // light blue: the nearest light colour, never ACI 7
      {0x00808080, 8},
      {0x00C0C0C0, 9},
      {0x000080FF, 30},  // orange RGB(255,128,0) -> FF7F00
      {0x000101FE, 1},   // nearly red
      {0x00080808, 7},   // nearly black
      {0xFF0000FF, 1},   // the high byte is ignored
      {0x00333333, 250},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestAci(c.colorref), c.aci) << std::hex << c.colorref;
  EXPECT_EQ(AciToRgb(30), 0xFF7F00u);
  EXPECT_EQ(AciToRgb(256, 0x123456), 0x123456u);
}

TEST(Colors, ColourModes) {
  Cells cells = Grid({15}, {48, 48});
  cells[0]->edgeTop = BorderEdge{1, 2, 0x0000FF, 0, {}};
  cells[1]->edgeTop = BorderEdge{1, 4, 0x0000FF, 0, {}};
  SetField(cells[0]->szText, u"plain");
  SetField(cells[1]->szText, u"bold");
  cells[1]->bBold = 1;
  cells[0]->crFontColor = 0x00FF0000;
  struct Case {
    int version, lineOpt, textOpt;
    int thin, thick, regular, bold;
  };
  // The Excel colour is the nearest ACI in DXF 2000 and the exact colour from 2004 on, but black
  // stays ACI 7; the other choices are ACI numbers in every version.
  const int red = TrueColor(0xFF0000), blue = TrueColor(0x0000FF);
  const Case cases[] = {{2000, 0, 0, 256, 256, 256, 256}, {2000, 1, 1, 1, 1, 5, 7}, {2000, 2, 2, 40, 140, 6, 256},
                        {2013, 0, 0, 256, 256, 256, 256}, {2013, 1, 1, red, red, blue, 7}, {2004, 1, 1, red, red, blue, 7},
                        {2013, 2, 2, 40, 140, 6, 256}};
  for (const Case& c : cases) {
    DrawingOptions o;
    o.DxfVersion = c.version;
    o.LineClrOpt = c.lineOpt;
    o.TextClrOpt = c.textOpt;
    o.ThinColorIndex = 40;
    o.ThickColorIndex = 140;
    o.RegularColorIndex = 6;
    o.BoldColorIndex = 256;
    const Drawing d = Build(1, 2, cells, o);
    const auto pls = All<PolylineEntity>(d);
    ASSERT_EQ(pls.size(), 2u);
    EXPECT_EQ(d.StyleOf(pls[0]->style).color + d.StyleOf(pls[1]->style).color, c.thin + c.thick)
        << c.version << " " << c.lineOpt;
    const auto texts = All<MTextEntity>(d);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(d.StyleOf(texts[0]->style).color, c.regular) << c.textOpt;
    EXPECT_EQ(d.StyleOf(texts[1]->style).color, c.bold) << c.textOpt;
  }
  EXPECT_EQ(ColorFromIndex(0), 1);
  EXPECT_EQ(ColorFromIndex(256), 256);
  EXPECT_EQ(ColorFromIndex(300), 256);
}

TEST(BuildFills, SolidPatternMergedWhiteAndByLayer) {
  Cells cells = Grid({15, 15}, {48, 48});
  cells[0]->nFillColorIndex = 6;
  cells[0]->crFillColor = 0x0000FFFF;
  cells[0]->dMergeWidth = 96;  // A1:B1 merged, one hatch
  cells[1]->dMergeWidth = 96;
  cells[1]->nFillColorIndex = 6;
  cells[1]->crFillColor = 0x0000FFFF;
  cells[2]->nFillColorIndex = 2;  // white
  cells[2]->crFillColor = 0xFFFFFF;
  cells[3]->nFillColorIndex = 3;
  cells[3]->crFillColor = 0x0000FF;
  cells[3]->nPattern = -4124;
  cells[3]->crPatternColor = 0x00FF0000;
  DrawingOptions palette;
  palette.DxfVersion = 2000;
  const Drawing d = Build(2, 2, cells, palette);
  const auto hatches = All<HatchEntity>(d);
  ASSERT_EQ(hatches.size(), 4u);  // the gray is cross-hatched: two pattern hatches
  EXPECT_TRUE(hatches[0]->solid);
  EXPECT_EQ(d.StyleOf(hatches[0]->style).color, 2);
  EXPECT_NEAR(d.Points(d.Loops(hatches[0]->loops)[0])[2].x, 96.0 / 72, 1e-9);  // the whole merge
  EXPECT_TRUE(hatches[1]->solid);
  EXPECT_EQ(d.StyleOf(hatches[1]->style).color, 1);
  EXPECT_FALSE(hatches[2]->solid);  // the pattern lies over the solid fills
  ASSERT_LT(hatches[2]->pattern, d.patterns.size());
  EXPECT_EQ(d.patterns[hatches[2]->pattern].name, "ANSI31");
  EXPECT_EQ(d.patterns[hatches[3]->pattern].name, "ANSI31");
  EXPECT_EQ(d.StyleOf(hatches[2]->style).color, 5);
  EXPECT_EQ(d.StyleOf(hatches[3]->style).color, 5);
  EXPECT_FALSE(d.patterns[hatches[2]->pattern].lines.empty());
  // From 2004 on each fill has its exact colour.
  const Drawing exact = Build(2, 2, cells);
  const auto exactHatches = All<HatchEntity>(exact);
  ASSERT_EQ(exactHatches.size(), 4u);
  EXPECT_EQ(exact.StyleOf(exactHatches[0]->style).color, TrueColor(0xFFFF00));
  EXPECT_EQ(exact.StyleOf(exactHatches[1]->style).color, TrueColor(0xFF0000));
  EXPECT_EQ(exact.StyleOf(exactHatches[2]->style).color, TrueColor(0x0000FF));

  DrawingOptions o;
  o.ImportObj |= kImportWhiteShading;
  o.FillColorByLayer = 1;
  o.FillLayer = "Fills";
  const Drawing withWhite = Build(2, 2, cells, o);
  const auto all = All<HatchEntity>(withWhite);
  ASSERT_EQ(all.size(), 5u);
  for (const auto* h : all) {
    EXPECT_EQ(withWhite.StyleOf(h->style).color, 256);
    EXPECT_EQ(withWhite.StyleOf(h->style).layer, "Fills");
  }
  o.ImportObj = kImportPattern;
  EXPECT_EQ(Count<HatchEntity>(Build(2, 2, cells, o)), 2u);
  o.ImportObj = kImportShading;
  EXPECT_EQ(Count<HatchEntity>(Build(2, 2, cells, o)), 2u);
}

// Each Excel pattern is drawn as the standard ANSI31 entry (acad.pat: lines at 45 degrees,
// 0.125 inch apart) turned to its lines and scaled to their spacing; each border style as the
// acad.lin entry of its look, scaled to Excel's 3-point dash.
TEST(BuildFills, PatternsAndBorderStylesAreStandardLibraryEntries) {
  struct PatternCase {
    int xlPattern;
    std::vector<std::pair<double, double>> families;  // ANSI31's angle and scale, per hatch
  };
  const double light = 3.0 / 72 / 0.125, dense = 1.5 / 72 / 0.125;
  const PatternCase patterns[] = {
      {-4128, {{-45, dense}}},              // horizontal: lines at 0 degrees
      {11, {{-45, light}}},                 // light horizontal
      {-4166, {{45, dense}}},               // vertical: lines at 90
      {12, {{45, light}}},                  // light vertical
      {-4162, {{0, dense}}},                // up: ANSI31 itself
      {14, {{0, light}}},                   // light up
      {-4121, {{-90, dense}}},              // down: lines at -45
      {13, {{-90, light}}},                 // light down
      {15, {{-45, light}, {45, light}}},    // grid: horizontal and vertical lines
      {16, {{0, light}, {-90, light}}},     // criss-cross: both diagonals
      {-4125, {{0, dense}, {-90, dense}}},  // gray 50 %
      {-4124, {{0, 2.25 / 72 / 0.125}, {-90, 2.25 / 72 / 0.125}}},  // gray 25 %
  };
  for (const PatternCase& c : patterns) {
    Cells cells = Grid({15}, {48});
    cells[0]->nFillColorIndex = 3;
    cells[0]->crFillColor = 0x0000FF;
    cells[0]->nPattern = c.xlPattern;
    cells[0]->crPatternColor = 0x000000;
    DrawingOptions o;
    o.ImportObj = kImportPattern;
    const Drawing d = Build(1, 1, cells, o);
    const auto hatches = All<HatchEntity>(d);
    ASSERT_EQ(hatches.size(), c.families.size()) << c.xlPattern;
    for (std::size_t i = 0; i < hatches.size(); ++i) {
      const HatchPattern& p = d.patterns[hatches[i]->pattern];
      EXPECT_EQ(p.name, "ANSI31") << c.xlPattern;
      EXPECT_DOUBLE_EQ(p.angle, c.families[i].first) << c.xlPattern;
      EXPECT_DOUBLE_EQ(p.scale, c.families[i].second) << c.xlPattern;
      // The lines written with it are ANSI31's, turned and scaled the same way.
      ASSERT_EQ(p.lines.size(), 1u);
      EXPECT_DOUBLE_EQ(p.lines[0].angle, 45 + p.angle);
      EXPECT_NEAR(std::hypot(p.lines[0].offset.x, p.lines[0].offset.y), 0.125 * p.scale, 1e-12);
    }
  }

  struct BorderCase {
    int xlLineStyle;
    const char* linetype;
    std::vector<double> dashes;  // acad.lin, inches
  };
  const BorderCase borders[] = {
      {-4115, "DASHED", {0.5, -0.25}},
      {-4118, "DOT", {0, -0.25}},
      {4, "DASHDOT", {0.5, -0.25, 0, -0.25}},
      {13, "DASHDOT", {0.5, -0.25, 0, -0.25}},  // slant dash dot
      {5, "DIVIDE", {0.5, -0.25, 0, -0.25, 0, -0.25}},
  };
  for (const BorderCase& c : borders) {
    Cells cells = Grid({15}, {48});
    cells[0]->edgeTop = BorderEdge{c.xlLineStyle, 2, 0, 0, {}};
    const Drawing d = Build(1, 1, cells);
    const auto pls = All<PolylineEntity>(d);
    ASSERT_EQ(pls.size(), 1u) << c.xlLineStyle;
    const EntityStyle& st = d.StyleOf(pls[0]->style);
    EXPECT_EQ(st.linetype, c.linetype);
    EXPECT_DOUBLE_EQ(st.linetypeScale, 6.0 / 72);  // a 0.5-inch dash drawn 3 points long
    ASSERT_EQ(d.linetypes.size(), 1u);
    EXPECT_EQ(d.linetypes[0].pattern, c.dashes) << c.linetype;
  }
}

TEST(BuildTexts, AlignmentPicksTheAttachmentPoint) {
  struct Case {
    int h, v;
    Attach attach;
    double x, y;  // insertion in points, y down
  };
  // Excel lays a line of Calibri 11 out as a box of the face's ascent (14 px, 10.5 pt) over its
  // descent (4 px, 3 pt), 0.75 pt inside the cell's top or bottom, or centred; the MTEXT hangs
  // from the cap top (the baseline less 0.7 of the 11-point em) or stands on the baseline.
  const double topCap = 0.75 + 10.5 - 7.7, bottomBase = 30 - 0.75 - 3;
  const double middle = ((30 - 13.5) / 2 + 10.5 - 7.7 + (30 - 13.5) / 2 + 10.5) / 2;
  const Case cases[] = {
      {-4131, -4160, Attach::TopLeft, 1.5, topCap},
      {1, -4107, Attach::BottomLeft, 1.5, bottomBase},          // general text: left
      {-4108, -4108, Attach::MiddleCenter, 24, middle},
      {-4152, -4107, Attach::BottomRight, 46.5, bottomBase},
      {7, -4160, Attach::TopCenter, 24, topCap},                // centre across selection
      {5, -4117, Attach::TopLeft, 1.5, topCap},                 // fill, distributed (one line: top)
      {-4130, -4130, Attach::TopLeft, 1.5, topCap},             // justify
  };
  // General alignment still general is text (the add-in turns numbers right): left, however
  // numeric it reads.
  for (const std::u16string text : {u"-1,234.5", u"0.00", u"12%", u"1E+05", u"12 apples"}) {
    Cells cells = Grid({30}, {48});
    SetField(cells[0]->szText, text);
    cells[0]->nHAlign = 1;
    const Drawing d = Build(1, 1, cells);
    EXPECT_EQ(All<MTextEntity>(d)[0]->attach, Attach::BottomLeft) << Utf16ToUtf8(text);
  }
  for (const Case& c : cases) {
    Cells cells = Grid({30}, {48});
    SetField(cells[0]->szText, u"t");
    cells[0]->nHAlign = c.h;
    cells[0]->nVAlign = c.v;
    const Drawing d = Build(1, 1, cells);
    const auto t = All<MTextEntity>(d);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->attach, c.attach) << c.h << "," << c.v;
    EXPECT_NEAR(t[0]->insert.x, c.x / 72, 1e-9) << c.h << "," << c.v;
    EXPECT_NEAR(t[0]->insert.y, -c.y / 72, 1e-9) << c.h << "," << c.v;
    EXPECT_EQ(t[0]->width, 0);
  }
}

// Excel's overflow: a text wider than its cell runs into the next cells only while they are
// empty; a cell holding anything, an empty string included, stops it, and the text is cut there
// to what fits. Right-aligned text runs leftwards, centred text both ways. The digits of
// Calibri 11 are 7 pixels (5.25 points): a 48-point column leaves 45 points, eight digits.
TEST(BuildTexts, OverflowRunsIntoEmptyCellsOnlyAndIsCutWhereStopped) {
  const std::u16string digits = u"01234567890123";  // 14 digits, 73.5 points
  struct Case {
    const char* what;
    int column, hAlign;
    std::vector<int> stops;  // columns holding something
    bool emptyString;        // they hold "" (only the record's flag tells)
    std::string shown;
    double x;                // insertion, points
  };
  const Case cases[] = {
      {"left into empty cells", 0, -4131, {}, false, "01234567890123", 1.5},
      {"left stopped by an empty string", 0, -4131, {1}, true, "01234567", 1.5},
      {"left stopped by a value", 0, -4131, {1}, false, "01234567", 1.5},
      {"general (resolved left) stopped", 0, 1, {1}, false, "01234567", 1.5},
      {"right into empty cells on its left", 2, -4152, {}, false, "01234567890123", 142.5},
      {"right stopped: its end is shown", 2, -4152, {1}, true, "67890123", 142.5},
      {"centre both ways", 1, -4108, {}, false, "01234567890123", 72},
      {"centre stopped on one side: both ends cut", 1, -4108, {0}, false, "34567890", 72},
  };
  for (const Case& c : cases) {
    Cells cells = Grid({15}, {48, 48, 48});
    SetField(cells[c.column]->szText, digits);
    cells[c.column]->nHAlign = c.hAlign;
    for (int j : c.stops) {
      if (c.emptyString)
        cells[j]->nTextFlags = kTextHasValue;
      else
        SetField(cells[j]->szText, u"x");
    }
    const Drawing d = Build(1, 3, cells);
    const MTextEntity* m = nullptr;
    for (const auto* e : All<MTextEntity>(d))
      if (d.Text(e->content) != "{\\fCalibri|b0|i0;x}") m = e;  // not a stopping "x"
    ASSERT_TRUE(m) << c.what << ": " << (All<MTextEntity>(d).empty() ? "" : d.Text(All<MTextEntity>(d)[0]->content));
    EXPECT_EQ(d.Text(m->content), "{\\fCalibri|b0|i0;" + c.shown + "}") << c.what;
    EXPECT_NEAR(m->insert.x, c.x / 72, 1e-9) << c.what;
  }
  // A merged cell keeps its text inside the merge area, however empty the cells beside it.
  Cells merged = Grid({15}, {48, 48, 48});
  merged[0]->dMergeWidth = merged[1]->dMergeWidth = 96;
  SetField(merged[0]->szText, u"0123456789012345678901234");  // 25 digits: 131 points
  const Drawing d = Build(1, 3, merged);
  EXPECT_EQ(d.Text(All<MTextEntity>(d)[0]->content), "{\\fCalibri|b0|i0;01234567890123456}");  // 93 points
}

// Wrapped text breaks at spaces, and inside a word wider than the cell; the lines go one line
// height (ascent and descent: 13.5 points for Calibri 11) apart, and only those that fit the
// row's height are drawn, the last ones for bottom alignment. Shrink to fit scales the text.
TEST(BuildTexts, WrapBreaksLongWordsKeepsWhatFitsAndShrinkScales) {
  Cells cells = Grid({60, 15}, {48, 48});
  SetField(cells[0]->szText, u"aaaaaaaaaaaaaaaaaaaa");  // 20 x 7 px: 8 to a line
  cells[0]->bWrapText = 1;
  cells[0]->nVAlign = -4160;
  SetField(cells[1]->szText, u"ab cd efgh");
  cells[1]->bWrapText = 1;
  SetField(cells[2]->szText, u"one two three");
  cells[2]->bWrapText = 1;  // bottom-aligned, one line's room
  SetField(cells[3]->szText, u"01234567890123");  // 73.5 points in 45
  cells[3]->nTextFlags = kTextShrinkToFit;
  const Drawing d = Build(2, 2, cells);
  const auto t = All<MTextEntity>(d);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(d.Text(t[0]->content), "{\\fCalibri|b0|i0;aaaaaaaa\\Paaaaaaaa\\Paaaa}");
  EXPECT_NEAR(t[0]->lineSpacing * 5.0 / 3 * t[0]->height * 72, 13.5, 1e-6);  // Excel's line height
  EXPECT_EQ(d.Text(t[1]->content), "{\\fCalibri|b0|i0;ab cd \\Pefgh}");
  EXPECT_EQ(d.Text(t[2]->content), "{\\fCalibri|b0|i0;three}");
  EXPECT_NEAR(t[2]->insert.y, -(60 + 15 - 0.75 - 3) / 72, 1e-9);
  EXPECT_NEAR(t[3]->height, 11 * 0.7 / 72 * 45 / 73.5, 1e-9);  // its 7.7 points scaled to fit
  EXPECT_EQ(d.Text(t[3]->content), "{\\fCalibri|b0|i0;01234567890123}");  // whole
}

TEST(BuildTexts, CentreAcrossSelectionSpansEmptyNeighbours) {
  Cells cells = Grid({15}, {48, 48, 48, 48});
  SetField(cells[0]->szText, u"wide");
  for (int i : {0, 1, 2}) cells[i]->nHAlign = 7;
  SetField(cells[3]->szText, u"own");
  cells[3]->nHAlign = 7;
  const Drawing d = Build(1, 4, cells);
  const auto t = All<MTextEntity>(d);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_NEAR(t[0]->insert.x, 72.0 / 72, 1e-9);   // the middle of A..C
  EXPECT_NEAR(t[1]->insert.x, 168.0 / 72, 1e-9);  // D alone
}

TEST(BuildTexts, WrapOrientationIndentAndDescenders) {
  Cells cells = Grid({30}, {48, 48, 48, 48});
  for (auto& c : cells) SetField(c->szText, u"gap");
  cells[0]->bWrapText = 1;
  cells[1]->nOrientation = -4171;
  cells[2]->nOrientation = -4170;
  cells[3]->nOrientation = 45;
  DrawingOptions o;
  o.HasShiftChar = 1;
  o.ShiftPoints = 2;
  Drawing d = Build(1, 4, cells, o);
  auto t = All<MTextEntity>(d);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_NEAR(t[0]->width, 45.0 / 72, 1e-9);
  EXPECT_NEAR(t[0]->insert.y, -(30 - 0.75 - 3 - 2) / 72, 1e-9);  // the baseline, lifted by ShiftPoints
  EXPECT_EQ(t[1]->rotation, 90);
  EXPECT_EQ(t[1]->attach, Attach::TopLeft);  // upward, bottom-left aligned: starts at the bottom
  EXPECT_EQ(t[2]->rotation, -90);
  EXPECT_EQ(t[3]->rotation, 45);

  Cells one = Grid({15}, {48});
  SetField(one[0]->szText, u"x");
  one[0]->nIndentLevel = 2;
  d = Build(1, 1, one);
  t = All<MTextEntity>(d);
  EXPECT_NEAR(t[0]->insert.x, (1.5 + 2 * 7.5) / 72, 1e-9);
  one[0]->nOrientation = -4166;
  SetField(one[0]->szText, u"ab\\\\");
  one[0]->dHeight = one[0]->dMergeHeight = 45;  // three stacked lines of 13.5 points fit
  d = Build(1, 1, one);
  t = All<MTextEntity>(d);
  EXPECT_EQ(d.Text(t[0]->content), "{\\fCalibri|b0|i0;a\\Pb\\P\\\\}");
}

TEST(BuildTexts, FontRunsUnderlineAndPlainStyle) {
  Cells cells = Grid({15}, {48});
  SetField(cells[0]->szText, u"Hello\nH2O x2");
  SetField(cells[0]->szFontRuns, u"F|b0|i0|s0|0:F|b1|i0|s0|1:F|b0|i0|s0|6:F|b0|i0|s1|7:G:x|b0|i1|s2|11");
  cells[0]->nUnderline = 2;
  cells[0]->bStrikethrough = 1;
  Drawing d = Build(1, 1, cells);
  auto t = All<MTextEntity>(d);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(d.Text(t[0]->content),
            "\\K\\L{\\fF|b0|i0;H}{\\fF|b1|i0;e}{\\fF|b0|i0;llo\\PH}{\\fF|b0|i0;\\S^2;}"
            "{\\fG:x|b0|i1;\\SO x2^;}\\l\\k");
  DrawingOptions o;
  o.UseFontOpt = 0;
  d = Build(1, 1, cells, o);
  t = All<MTextEntity>(d);
  EXPECT_EQ(d.Text(t[0]->content), "\\K\\LHello\\PH2O x2\\l\\k");
  // Runs that say their size scale from the cell's (the MTEXT height), a run of the cell's size
  // does not; a name may hold "|" before the items.
  SetField(cells[0]->szText, u"Big small");
  SetField(cells[0]->szFontRuns, u"F|b0|i0|s0|h22|3:A|B|b0|i0|s0|h11|8");
  cells[0]->dFontSize = 11;
  d = Build(1, 1, cells);
  t = All<MTextEntity>(d);
  EXPECT_EQ(d.Text(t[0]->content), "\\K\\L{\\fF|b0|i0;\\H2x;Big }{\\fAB|b0|i0;small}\\l\\k");
  SetField(cells[0]->szFontRuns, u"F|b0|i0|s0|h11|3:F|b1|i0|s0|h7.5|8");
  d = Build(1, 1, cells);
  t = All<MTextEntity>(d);
  EXPECT_EQ(d.Text(t[0]->content), "\\K\\L{\\fF|b0|i0;Big }{\\fF|b1|i0;\\H0.6818x;small}\\l\\k");
  SetField(cells[0]->szText, u"Hello\nH2O x2");
  // A run list that does not fit the text falls back to the cell's font.
  SetField(cells[0]->szFontRuns, u"F|b0|i0|s0|99");
  cells[0]->nUnderline = -4142;
  cells[0]->bStrikethrough = 0;
  d = Build(1, 1, cells);
  t = All<MTextEntity>(d);
  EXPECT_EQ(d.Text(t[0]->content), "{\\fCalibri|b0|i0;Hello\\PH2O x2}");
}

TEST(BuildTexts, TextEntitiesPerLineWithTheDrawingFont) {
  Cells cells = Grid({45}, {48});
  SetField(cells[0]->szText, u"one\r\ntwo \\{3\\}");
  cells[0]->nHAlign = -4152;
  cells[0]->nVAlign = -4160;
  DrawingOptions o;
  o.TextObjOpt = 1;
  o.UseFontOpt = 0;
  const Drawing d = Build(1, 1, cells, o);
  const auto texts = All<TextEntity>(d);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(All<MTextEntity>(d).empty());
  EXPECT_EQ(d.Text(texts[0]->text), "one");
  EXPECT_EQ(d.Text(texts[1]->text), "two {3}");
  EXPECT_EQ(texts[0]->hjust, 2);
  EXPECT_EQ(texts[0]->vjust, 3);
  EXPECT_GT(texts[0]->insert.y, texts[1]->insert.y);
  o.UseFontOpt = 1;  // Excel fonts need MTEXT
  EXPECT_EQ(Count<MTextEntity>(Build(1, 1, cells, o)), 1u);
}

TEST(BuildDrawing, LayersTableObjectNoteAndShortTables) {
  Cells cells = Grid({15, 15}, {48});
  BoxAll(cells);
  SetField(cells[0]->szText, u"a");
  DrawingOptions o;
  o.BorderLayer = "Grid";
  o.TextLayer = "*";
  o.FillLayer = "";
  o.TableObjOpt = 1;
  CompanionSession s;
  s.HandleMessage(TableSize(3, 1));  // announced three rows, two came
  for (auto& c : cells) s.HandleMessage(Record(*c));
  s.HandleMessage(Signal(1));
  BuildStats stats;
  const Drawing d = BuildDrawing(s, o, {}, {}, &stats);
  EXPECT_EQ(stats.incompleteTables, 1u);
  EXPECT_EQ(d.StyleOf(All<MTextEntity>(d)[0]->style).layer, "0");
  for (const auto* p : All<PolylineEntity>(d)) EXPECT_EQ(d.StyleOf(p->style).layer, "Grid");
  std::vector<std::string> names;
  for (const Layer& l : d.layers) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"0", "Grid"}));
  // The incomplete table is a table object too (DXF 2013 by default): its block is a *T block.
  EXPECT_TRUE(d.notes.empty());
  ASSERT_EQ(d.blocks.size(), 1u);
  EXPECT_EQ(d.blocks[0].name, "*T1");
  ASSERT_EQ(d.tables.size(), 1u);
  EXPECT_EQ(d.tables[0].rowHeights.size(), 2u);  // the rows that came
}

// A table's block holds its solid fills, then its pattern fills (which lie over every solid
// fill), then its borders, then its texts, each in cell order, then its shapes.
TEST(BuildDrawing, BlockHoldsFillsPatternsBordersTextsThenShapes) {
  Cells cells = Grid({15, 15, 15}, {48, 48});
  BoxAll(cells);
  cells[0]->nFillColorIndex = 3;  // a solid fill and a pattern in the first row
  cells[0]->crFillColor = 0x0000FF;
  cells[0]->nPattern = -4124;
  cells[0]->crPatternColor = 0x00FF0000;
  cells[5]->nFillColorIndex = 6;  // a solid fill in the last
  cells[5]->crFillColor = 0x0000FFFF;
  SetField(cells[0]->szText, u"first");
  SetField(cells[5]->szText, u"last");
  std::vector<std::unique_ptr<ShapeRecord>> shapes;
  auto rect = MakeShape(1, 5, 10, 10, 40, 20);
  rect->nFillVisible = -1;
  rect->crFillColor = 0x00FFCC99;
  shapes.push_back(std::move(rect));
  DrawingOptions o;
  o.FillLayer = "Fills";
  o.BorderLayer = "Borders";
  o.TextLayer = "Texts";
  o.AutoShapeLayer = "Shapes";
  const Drawing d = Build(3, 2, cells, o, {}, shapes);
  ASSERT_EQ(d.blocks.size(), 1u);
  enum Rank { kSolid, kPattern, kBorder, kText, kShape, kOther };
  std::vector<int> ranks;
  std::vector<std::string> texts;
  d.blocks[0].entities.ForEach([&](const auto& e) {
    using T = std::decay_t<decltype(e)>;
    const std::string& layer = d.StyleOf(e.style).layer;
    Rank r = layer == "Fills" ? kSolid : layer == "Borders" ? kBorder : layer == "Texts" ? kText
             : layer == "Shapes" ? kShape : kOther;
    if constexpr (std::is_same_v<T, HatchEntity>)
      if (r == kSolid && !e.solid) r = kPattern;
    if constexpr (std::is_same_v<T, MTextEntity>)
      if (r == kText) texts.emplace_back(d.Text(e.content));
    ranks.push_back(r);
  });
  EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end())) << ::testing::PrintToString(ranks);
  for (int r = kSolid; r <= kShape; ++r)
    EXPECT_NE(std::find(ranks.begin(), ranks.end(), r), ranks.end()) << "no entity of rank " << r;
  EXPECT_EQ(std::count(ranks.begin(), ranks.end(), kSolid), 2);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("first"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("last"), std::string::npos) << texts[1];
}

TEST(BuildDrawing, AreasAreStackedOneRowApart) {
  CompanionSession s;
  Cells a = Grid({15}, {48});
  Cells b = Grid({30}, {48});
  s.HandleMessage(TableSize(1, 1));
  s.HandleMessage(Record(*a[0]));
  s.HandleMessage(TableSize(1, 1));
  s.HandleMessage(Record(*b[0]));
  s.HandleMessage(Signal(1));
  DrawingOptions o;
  o.RotationDegree = 90;
  const Drawing d = BuildDrawing(s, o, {1, 1});
  ASSERT_EQ(d.modelSpace.size(), 2u);
  ASSERT_EQ(d.modelSpace.All<InsertEntity>().size(), 2u);
  const auto& second = d.modelSpace.All<InsertEntity>()[1];
  EXPECT_EQ(second.block, "*U2");
  // 15 + 15 points below the first, turned by 90 degrees: to the right.
  EXPECT_NEAR(second.at.x, 1 + 30.0 / 72, 1e-9);
  EXPECT_NEAR(second.at.y, 1, 1e-9);
}

TEST(BuildShapes, KindsBecomeTheirEntities) {
  std::vector<std::unique_ptr<ShapeRecord>> shapes;
  auto rect = MakeShape(1, 1, 10, 20, 40, 20);
  rect->nFillVisible = -1;
  rect->crFillColor = 0x0000FF;
  SetField(rect->szText, u"a\\b{c}");
  shapes.push_back(std::move(rect));
  shapes.push_back(MakeShape(1, 9, 0, 0, 40, 20));  // oval
  auto line = MakeShape(9, -2, 0, 0, 30, 0);
  line->nEndArrowStyle = 2;
  line->nHorizontalFlip = -1;
  shapes.push_back(std::move(line));
  shapes.push_back(MakeShape(1, 7, 0, 0, 30, 30));   // triangle
  shapes.push_back(MakeShape(99, 1, 0, 0, 30, 30));  // unknown kind
  DrawingOptions o;
  o.AutoShapeLayer = "Shapes";
  CompanionSession s;
  Feed(s, 1, 1, Grid({15}, {48}), shapes);
  BuildStats stats;
  const Drawing d = BuildDrawing(s, o, {}, {}, &stats);
  EXPECT_EQ(stats.shapes, 4u);
  EXPECT_EQ(stats.skippedShapes, 1u);
  const auto pls = All<PolylineEntity>(d);
  ASSERT_GE(pls.size(), 4u);  // rectangle, line, arrowhead outline, triangle
  const auto rectPts = d.Points(pls[0]->points);
  ASSERT_EQ(rectPts.size(), 4u);
  EXPECT_TRUE(pls[0]->closed);
  EXPECT_NEAR(rectPts[0].x, 10.0 / 72, 1e-9);
  EXPECT_NEAR(rectPts[0].y, -20.0 / 72, 1e-9);
  // The flipped line runs from the right end to the left one.
  const auto linePts = d.Points(pls[1]->points);
  EXPECT_NEAR(linePts[0].x, 30.0 / 72, 1e-9);
  EXPECT_NEAR(linePts[1].x, 0, 1e-9);
  EXPECT_EQ(All<EllipseEntity>(d).size(), 1u);
  const auto t = All<MTextEntity>(d);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(d.Text(t[0]->content), "a\\\\b\\{c\\}");  // shape texts are escaped here
  for (const auto* h : All<HatchEntity>(d)) EXPECT_EQ(d.StyleOf(h->style).layer, "Shapes");
}

TEST(BuildShapes, PicturesBecomeImagesWithLinkedPaths) {
  struct Case {
    int linkPathType;
    const char* path;
  };
  const Case cases[] = {{0, "/data/draw/pics/p.png"}, {1, "pics/p.png"}, {2, "p.png"}};
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<ShapeRecord>> shapes;
    auto pic = MakeShape(13, 1, 0, 0, 72, 36);
    SetField(pic->szPicturePath, u"/data/draw/pics/p.png");  // not on disk: the box gives a size
    shapes.push_back(std::move(pic));
    DrawingOptions o;
    o.LinkPathType = c.linkPathType;
    o.ImageLayer = "Pictures";
    CompanionSession s;
    Feed(s, 1, 1, Grid({15}, {48}), shapes);
    const Drawing d = BuildDrawing(s, o, {}, "/data/draw");
    ASSERT_EQ(d.imageDefs.size(), 1u);
    EXPECT_EQ(d.imageDefs[0].path, c.path);
    EXPECT_EQ(d.imageDefs[0].sourcePath, "/data/draw/pics/p.png");
    const auto imgs = All<ImageEntity>(d);
    ASSERT_EQ(imgs.size(), 1u);
    EXPECT_EQ(d.StyleOf(imgs[0]->style).layer, "Pictures");
    EXPECT_NEAR(imgs[0]->u.x * imgs[0]->widthPx, 1, 1e-9);
    EXPECT_NEAR(imgs[0]->v.y * imgs[0]->heightPx, 0.5, 1e-9);
    EXPECT_NEAR(imgs[0]->insert.y, -0.5, 1e-9);
  }
}

}  // namespace
}  // namespace qg::companion

namespace qg::companion {
namespace {

// An unturned block is measured by its own bounds, whose corners are then placed; the result
// must be exactly the bounds of its points placed one by one. A turned insert and a block that
// holds an insert take the points one by one.
TEST(DrawingExtents, AreThoseOfThePlacedPointsHoweverMeasured) {
  Drawing d;
  Block blk;
  blk.name = "*U1";
  blk.base = {1.25, -2.5};
  std::vector<Vec2> points;
  std::uint64_t seed = 12345;
  const auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return double(seed >> 11) / double(1ull << 53) * 200 - 100;
  };
  for (int k = 0; k < 40000; ++k) {
    const Vec2 a{next(), next()}, b{next(), next()};
    blk.entities.Add(LineEntity{0, a, b});
    points.push_back(a);
    points.push_back(b);
  }
  const Vec2 poly[] = {{150.5, 3}, {151, -140.125}};
  PolylineEntity pl;
  pl.points = d.AddPoints(poly);
  blk.entities.Add(pl);
  points.insert(points.end(), std::begin(poly), std::end(poly));
  EllipseEntity el;
  el.center = {-120, 10};
  el.majorAxis = {3, 4};
  blk.entities.Add(el);
  points.push_back({-125, 5});
  points.push_back({-115, 15});
  d.blocks.push_back(std::move(blk));

  InsertEntity ins;
  ins.block = "*U1";
  ins.at = {5.5, -3.75};
  ins.scale = 2.5;
  d.modelSpace.Add(ins);

  Vec2 lo{1e300, 1e300}, hi{-1e300, -1e300};
  for (Vec2 p : points) {
    const Vec2 q = ins.at + (p - d.blocks[0].base) * ins.scale;
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
  }
  {
    Vec2 a, b;
    ASSERT_TRUE(DrawingExtents(d, &a, &b));
    EXPECT_EQ(a.x, lo.x);
    EXPECT_EQ(a.y, lo.y);
    EXPECT_EQ(b.x, hi.x);
    EXPECT_EQ(b.y, hi.y);
  }

  // Turned a quarter: x comes from -y and y from x, up to the rounding of the turn.
  Drawing turned;
  Block small;
  small.name = "*U2";
  small.entities.Add(LineEntity{0, {0, 0}, {10, 2}});
  turned.blocks.push_back(std::move(small));
  InsertEntity t;
  t.block = "*U2";
  t.rotation = 90;
  turned.modelSpace.Add(t);
  Vec2 a, b;
  ASSERT_TRUE(DrawingExtents(turned, &a, &b));
  EXPECT_NEAR(a.x, -2, 1e-9);
  EXPECT_NEAR(b.x, 0, 1e-9);
  EXPECT_NEAR(a.y, 0, 1e-9);
  EXPECT_NEAR(b.y, 10, 1e-9);

  // A block that inserts the turned one, itself unturned and moved.
  Block outer;
  outer.name = "*U3";
  InsertEntity inner = t;
  outer.entities.Add(inner);
  turned.blocks.push_back(std::move(outer));
  turned.modelSpace = EntityList{};
  InsertEntity o;
  o.block = "*U3";
  o.at = {100, 0};
  turned.modelSpace.Add(o);
  ASSERT_TRUE(DrawingExtents(turned, &a, &b));
  EXPECT_NEAR(a.x, 98, 1e-9);
  EXPECT_NEAR(b.y, 10, 1e-9);
}

}  // namespace
}  // namespace qg::companion
