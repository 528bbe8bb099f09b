/*
 * Loads small hand-written xlsx packages and checks the shapes the loader puts on the first sheet:
 * position, text, fill, line, pictures, charts and controls. The helpers build drawing XML as
 * strings, a PackageBuilder gathers the parts and their relationships, LoadOk turns the package
 * into a workbook, and the expectations read wb->Sheet(0).shapes. Each test builds its own
 * package, so none depends on another having run. Expected values are in points while the drawing
 * XML holds EMU, at 12700 to the point. ASSERT lines guard pointers and sizes that later lines
 * rely on, since a failed ASSERT leaves the test at once.
 */
#include <gtest/gtest.h>

#include "host/model/excel_constants.h"
#include "host/xlsx/tests/test_util.h"

namespace qg::xlsx::testing {
namespace {

using namespace model;
using namespace model::xlc;
using namespace model::mso;

// Wraps the anchors in the root element of a drawing part. The anchors passed in use the prefixes
// xdr, a, r and c without declaring them, so kDrawingNs has to supply those declarations on the
// root.
std::string Drawing(const std::string& anchors) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xdr:wsDr ") + kDrawingNs + ">" + anchors + "</xdr:wsDr>";
}

// Builds an anchor that pins an object between two cell corners. Columns and rows count from 0 and
// the offsets are EMU into that cell, so (1, 12700, 1, 25400) is one point right of and two points
// below the top left corner of B2. obj is one complete object element, put in unescaped.
std::string TwoCell(int c1, long dx1, int r1, long dy1, int c2, long dx2, int r2, long dy2, const std::string& obj) {
  // The from and to corners differ only in their element name, so one lambda writes both; n is
  // used for the opening and the closing tag.
  auto corner = [](const char* n, int c, long dx, int r, long dy) {
    return std::string("<xdr:") + n + "><xdr:col>" + std::to_string(c) + "</xdr:col><xdr:colOff>" + std::to_string(dx) +
           "</xdr:colOff><xdr:row>" + std::to_string(r) + "</xdr:row><xdr:rowOff>" + std::to_string(dy) + "</xdr:rowOff></xdr:" + n + ">";
  };
  // The order from, to, object, clientData is the one the drawing schema lays down for a two-cell
  // anchor.
  return "<xdr:twoCellAnchor>" + corner("from", c1, dx1, r1, dy1) + corner("to", c2, dx2, r2, dy2) + obj + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// A sheet with columns B of 96 pt and row 2 of 30 pt, so positions show the geometry used.
PackageBuilder SheetWithDrawing(const std::string& drawing,
                                std::vector<std::tuple<std::string, std::string, std::string>> drawingRels = {}) {
  // The sheet refers to its drawing by rId1, and the drawing refers to images and charts by the
  // ids in drawingRels. Those are two separate relationship parts, so the same id could stand in
  // both without a clash.
  PackageBuilder b;
  // Resulting grid in points: column A 48, B 96, C 0 because it is hidden; row 1 is 15, row 2 is
  // 30 and later rows are 15 again. So D starts at 144 and row 4 at 60. Changing a width or height
  // here changes the expected positions in the tests that use this sheet.
  b.Sheet("S",
          "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"2\" max=\"2\" width=\"18.28515625\" customWidth=\"1\"/>"
          "<col min=\"3\" max=\"3\" width=\"0\" hidden=\"1\"/></cols>" +
              SheetData("<row r=\"2\" ht=\"30\" customHeight=\"1\"/>") + "<drawing r:id=\"rId1\"/>",
          {{"rId1", "drawing", "../drawings/drawing1.xml"}});
  // This name has to agree with the sheet's relationship target, ../drawings/drawing1.xml, which
  // is relative to the folder of the sheet part.
  b.Part("xl/drawings/drawing1.xml", drawing);
  // A drawing without pictures or charts refers to nothing, so its relationship part is left out.
  if (!drawingRels.empty()) b.Rels("xl/drawings/drawing1.xml", drawingRels);
  return b;
}

// Covers the three anchor kinds with the same shape, so differences in the result come from the
// anchor alone.
TEST(DrawingLoadTest, AnchorsBecomePoints) {
  // The shape has no a:xfrm, which leaves the anchor as the only source of its position and size.
  std::string sp = "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Box\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
                   "<xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp>";
  std::string anchors =
      // B2 + (12700 EMU, 25400 EMU) to D4 + (0, 0): B is 96 pt, C hidden.
      TwoCell(1, 12700, 1, 25400, 3, 0, 3, 0, sp) +
      "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
      "<xdr:ext cx=\"1270000\" cy=\"635000\"/>" + sp + "<xdr:clientData/></xdr:oneCellAnchor>"
      "<xdr:absoluteAnchor><xdr:pos x=\"127000\" y=\"254000\"/><xdr:ext cx=\"12700\" cy=\"0\"/>" + sp + "<xdr:clientData/></xdr:absoluteAnchor>";
  auto wb = LoadOk(SheetWithDrawing(Drawing(anchors)));
  ASSERT_TRUE(wb);
  const auto& shapes = wb->Sheet(0).shapes;
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_DOUBLE_EQ(wb->Sheet(0).ColumnWidth(2), 96);
  // Column A is 48 pt and the offset 12700 EMU is 1 pt, so the left edge is at 49.
  EXPECT_DOUBLE_EQ(shapes[0].left, 48 + 1);
  EXPECT_DOUBLE_EQ(shapes[0].top, 15 + 2);
  // The right edge is the start of D, 48 + 96 + 0 = 144, and 144 - 49 = 95. A hidden column
  // counted at its default width would make this larger.
  EXPECT_DOUBLE_EQ(shapes[0].width, 96 - 1);  // to D: A + B + hidden C
  // The bottom edge is the start of row 4, 15 + 30 + 15 = 60, and the top is 17, which leaves 43.
  EXPECT_DOUBLE_EQ(shapes[0].height, 30 + 15 - 2);
  EXPECT_EQ(shapes[0].anchor.type, ShapeAnchor::Type::TwoCell);
  // The file counts columns and rows from 0 and CellRef from 1: col 1, row 1 in the XML is B2, or
  // {2, 2}.
  EXPECT_EQ(shapes[0].anchor.from, (CellRef{2, 2}));
  EXPECT_DOUBLE_EQ(shapes[1].left, 0);
  // The one-cell anchor starts at row index 2, below rows 1 and 2: 15 + 30 = 45. Its size comes
  // from xdr:ext, 1270000 / 12700 = 100 by 635000 / 12700 = 50.
  EXPECT_DOUBLE_EQ(shapes[1].top, 45);
  EXPECT_DOUBLE_EQ(shapes[1].width, 100);
  EXPECT_DOUBLE_EQ(shapes[1].height, 50);
  // The absolute anchor ignores the grid: 127000 and 254000 EMU are 10 and 20 pt. Its zero height
  // is kept as it is, and the shape is neither dropped nor given a minimum size.
  EXPECT_DOUBLE_EQ(shapes[2].left, 10);
  EXPECT_DOUBLE_EQ(shapes[2].top, 20);
  EXPECT_DOUBLE_EQ(shapes[2].width, 1);
  EXPECT_DOUBLE_EQ(shapes[2].height, 0);
}

// For a shape turned by about a quarter, the anchor describes the box as seen on the sheet, while
// the model keeps the size before turning. The loader therefore has to swap width and height
// around the centre of the box.
TEST(DrawingLoadTest, TurnedShapesAreAnchoredByTheirTurnedBox) {
  auto sp = [](const char* rot) {
    // rot is in 60000ths of a degree: 5400000 is 90, 1800000 is 30 and 16200000 is 270. The a:ext
    // of 20 by 100 pt is the size before turning.
    return std::string("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"T\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr>"
                       "<a:xfrm rot=\"") + rot + "\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"254000\" cy=\"1270000\"/></a:xfrm>"
                       "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp>";
  };
  // An anchor box of 100 x 20 points at (10, 20).
  auto anchor = [](const std::string& obj) {
    return "<xdr:absoluteAnchor><xdr:pos x=\"127000\" y=\"254000\"/><xdr:ext cx=\"1270000\" cy=\"254000\"/>" + obj +
           "<xdr:clientData/></xdr:absoluteAnchor>";
  };
  auto wb = LoadOk(SheetWithDrawing(Drawing(anchor(sp("5400000")) + anchor(sp("1800000")) + anchor(sp("16200000")))));
  ASSERT_TRUE(wb);
  const auto& s = wb->Sheet(0).shapes;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_DOUBLE_EQ(s[0].rotation, 90);
  // The anchor box is 100 by 20 at (10, 20), so its centre is (60, 30). Swapped to 20 by 100
  // around that centre, the left edge is 60 - 10 = 50 and the top is 30 - 50 = -20. A negative top
  // is right here: it belongs to the unturned box, which may reach past the sheet's edge.
  EXPECT_DOUBLE_EQ(s[0].width, 20);
  EXPECT_DOUBLE_EQ(s[0].height, 100);
  EXPECT_DOUBLE_EQ(s[0].left, 50);
  EXPECT_DOUBLE_EQ(s[0].top, -20);
  EXPECT_DOUBLE_EQ(s[1].width, 100) << "30 degrees keeps the box";
  EXPECT_DOUBLE_EQ(s[2].width, 20) << "270 degrees swaps too";
}

// Five objects, each aimed at a different source of formatting: explicit properties, the style
// element, explicit absence of fill and line, a connector, and a plain line drawn as an ordinary
// xdr:sp.
TEST(DrawingLoadTest, AutoShapesLinesAndText) {
  // Sets nearly everything explicitly, so that each property can be told from its default. Its two
  // paragraphs hold three runs with different fonts, which exercises the mapping from text
  // position to font.
  std::string round =
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Rounded 1\" hidden=\"1\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
      "<xdr:spPr><a:xfrm rot=\"1800000\" flipH=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></a:xfrm>"
      "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 25000\"/></a:avLst></a:prstGeom>"
      "<a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"40000\"/></a:srgbClr></a:solidFill>"
      "<a:ln w=\"25400\"><a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"50000\"/></a:schemeClr></a:solidFill><a:prstDash val=\"dash\"/></a:ln></xdr:spPr>"
      "<xdr:txBody><a:bodyPr vert=\"vert270\" anchor=\"ctr\"/><a:lstStyle/>"
      "<a:p><a:pPr algn=\"r\"/><a:r><a:rPr lang=\"en-US\" sz=\"1400\" b=\"1\" u=\"sng\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:latin typeface=\"Arial\"/></a:rPr><a:t>Big</a:t></a:r>"
      "<a:r><a:rPr sz=\"900\" i=\"1\"/><a:t> small</a:t></a:r></a:p><a:p><a:r><a:rPr sz=\"900\" i=\"1\"/><a:t>next</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
  // Has no fill or line of its own in spPr; colours and line weight must come from the xdr:style
  // references.
  std::string arrow =
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"4\" name=\"Arrow\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
      "<xdr:spPr><a:prstGeom prst=\"rightArrow\"><a:avLst/></a:prstGeom></xdr:spPr>"
      "<xdr:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"><a:shade val=\"50000\"/></a:schemeClr></a:lnRef>"
      "<a:fillRef idx=\"1\"><a:schemeClr val=\"accent2\"/></a:fillRef><a:effectRef idx=\"0\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:effectRef>"
      "<a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></xdr:style>"
      "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>go</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
  // txBox="1" is what makes this a text box, as its geometry is a plain rect. The a:noFill
  // elements must give an invisible fill and line, which differs from naming no fill at all.
  std::string text =
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"5\" name=\"TextBox 4\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr>"
      "<xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></xdr:spPr>"
      "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>a{b}</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
  // The head end and the tail end carry different arrowheads, so a mix-up of begin and end would
  // show. The tail gives no width or length.
  std::string line =
      "<xdr:cxnSp><xdr:nvCxnSpPr><xdr:cNvPr id=\"6\" name=\"Connector\"/><xdr:cNvCxnSpPr/></xdr:nvCxnSpPr>"
      "<xdr:spPr><a:prstGeom prst=\"bentConnector3\"><a:avLst/></a:prstGeom>"
      "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill><a:headEnd type=\"oval\" w=\"sm\" len=\"lg\"/><a:tailEnd type=\"triangle\"/></a:ln></xdr:spPr></xdr:cxnSp>";
  // This is an xdr:sp and not an xdr:cxnSp, so its kind has to be worked out from the preset
  // geometry "line".
  std::string plain =
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"7\" name=\"Line 1\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
      "<xdr:spPr><a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom><a:ln><a:solidFill><a:prstClr val=\"black\"/></a:solidFill></a:ln></xdr:spPr></xdr:sp>";
  auto wb = LoadOk(SheetWithDrawing(Drawing(TwoCell(0, 0, 0, 0, 1, 0, 1, 0, round) + TwoCell(0, 0, 0, 0, 1, 0, 2, 0, arrow) +
                                            TwoCell(0, 0, 0, 0, 1, 0, 3, 0, text) + TwoCell(0, 0, 0, 0, 1, 0, 4, 0, line) +
                                            TwoCell(0, 0, 0, 0, 1, 0, 5, 0, plain))));
  ASSERT_TRUE(wb);
  const auto& s = wb->Sheet(0).shapes;
  ASSERT_EQ(s.size(), 5u);
  const Shape& r = s[0];
  EXPECT_EQ(r.kind, ShapeKind::AutoShape);
  EXPECT_EQ(r.type, msoAutoShape);
  EXPECT_EQ(r.autoShapeType, msoShapeRoundedRectangle);
  EXPECT_FALSE(r.visible);
  EXPECT_DOUBLE_EQ(r.rotation, 30);
  EXPECT_TRUE(r.flipH);
  ASSERT_EQ(r.adjustments.size(), 1u);
  // Adjustment guides are in 100000ths: "val 25000" becomes 0.25.
  EXPECT_DOUBLE_EQ(r.adjustments[0], 0.25);
  // Colours in the model hold red in the lowest byte, the reverse of the file's RRGGBB: FF0000 in
  // the XML reads back as 0x0000FF. RgbFromHex does that conversion where an expectation is
  // written in the file's order.
  EXPECT_EQ(r.fill.color.rgb, 0x0000FFu);
  // The file gives opacity and the model transparency: alpha 40000 is 40% opaque, so 1 - 0.4 =
  // 0.6. The subtraction is inexact in binary, hence the tolerance.
  EXPECT_NEAR(r.fill.transparency, 0.6, 1e-9);
  EXPECT_DOUBLE_EQ(r.line.weight, 2);
  EXPECT_EQ(r.line.dashStyle, msoLineDash);
  // lumMod scales the HSL luminance and not each channel. For 4472C4 the highest and lowest
  // channels are 196 and 68, a mean of 132; for 203864 they are 100 and 32, a mean of 66, which is
  // half.
  EXPECT_EQ(r.line.color.rgb, RgbFromHex(0x203864)) << "accent1 4472C4 at 50% luminance";
  ASSERT_TRUE(r.hasText);
  // Runs of one paragraph are joined without a separator, and paragraphs are joined with one line
  // feed.
  EXPECT_EQ(r.text.text, u"Big small\nnext");
  EXPECT_EQ(r.text.horizontalAlignment, xlRight);
  EXPECT_EQ(r.text.verticalAlignment, xlCenter);
  EXPECT_EQ(r.text.orientation, msoTextOrientationUpward);
  const Font& big = r.text.FontAt(0);
  EXPECT_EQ(big.name, u"Arial");
  // Font sizes are in hundredths of a point, so sz 1400 is 14.
  EXPECT_DOUBLE_EQ(big.size, 14);
  EXPECT_TRUE(big.bold);
  EXPECT_EQ(big.underline, xlUnderlineStyleSingle);
  EXPECT_EQ(big.color.rgb, 0x00FF00u);
  // "Big" takes positions 0 to 2 and the second run starts with the space at 3, so position 4, the
  // "s", has that run's font. The run names no typeface, which is why the face falls back to the
  // theme.
  EXPECT_TRUE(r.text.FontAt(4).italic);
  EXPECT_EQ(r.text.FontAt(4).name, u"Calibri") << "the theme's minor font";

  const Shape& a = s[1];
  EXPECT_EQ(a.autoShapeType, msoShapeRightArrow);
  ASSERT_EQ(a.adjustments.size(), 2u) << "defaults when the file gives none";
  // The avLst is empty, so the count of two and the value 0.5 come from the defaults of the preset
  // shape.
  EXPECT_DOUBLE_EQ(a.adjustments[1], 0.5);
  EXPECT_TRUE(a.fill.visible);
  EXPECT_EQ(a.fill.color.rgb, RgbFromHex(0xED7D31)) << "from the style's fillRef";
  EXPECT_TRUE(a.line.visible);
  EXPECT_DOUBLE_EQ(a.line.weight, 2.0) << "theme line style 2";
  // The run has no properties at all; the white comes from lt1 in the style's fontRef.
  EXPECT_EQ(a.text.FontAt(0).color.rgb, kWhite) << "the style's font colour";

  const Shape& t = s[2];
  EXPECT_EQ(t.kind, ShapeKind::TextBox);
  EXPECT_EQ(t.type, msoTextBox);
  EXPECT_EQ(t.autoShapeType, msoShapeRectangle);
  EXPECT_FALSE(t.fill.visible);
  EXPECT_FALSE(t.line.visible);
  // Braces are ordinary characters in the text and must come through unchanged.
  EXPECT_EQ(t.text.text, u"a{b}");
  EXPECT_EQ(t.text.verticalAlignment, xlTop);
  EXPECT_EQ(t.text.horizontalAlignment, xlLeft);

  const Shape& c = s[3];
  EXPECT_EQ(c.kind, ShapeKind::Connector);
  EXPECT_TRUE(c.connector);
  // A connector reports its shape through connectorType; autoShapeType stays at the mixed value so
  // that it isn't taken for an AutoShape.
  EXPECT_EQ(c.autoShapeType, msoShapeMixed);
  EXPECT_EQ(c.connectorType, msoConnectorElbow);
  // The XML headEnd is the start of the line and tailEnd its end. The sizes "sm" and "lg" become
  // narrow for the width and long for the length.
  EXPECT_EQ(c.line.beginArrowheadStyle, msoArrowheadOval);
  EXPECT_EQ(c.line.beginArrowheadWidth, msoArrowheadNarrow);
  EXPECT_EQ(c.line.beginArrowheadLength, msoArrowheadLong);
  EXPECT_EQ(c.line.endArrowheadStyle, msoArrowheadTriangle);
  EXPECT_EQ(c.line.color.rgb, 0xFF0000u);
  ASSERT_EQ(c.adjustments.size(), 1u);

  EXPECT_EQ(s[4].kind, ShapeKind::Line);
  EXPECT_EQ(s[4].type, msoLine);
  EXPECT_TRUE(s[4].line.visible);
}

// Children of a group are given in the group's own coordinate space (chOff, chExt), which is
// mapped onto the box the group takes up on the sheet. The nested group checks that the mappings
// are applied one after the other.
TEST(DrawingLoadTest, GroupChildrenArePlacedOnTheSheet) {
  // The outer chOff is 1000000 and not 0, so forgetting to subtract it would push the children far
  // off. The inner group has equal ext and chExt, so it adds no scaling of its own and only
  // inherits the outer factor of 2.
  std::string group =
      "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"Group 1\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
      "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/>"
      "<a:chOff x=\"1000000\" y=\"1000000\"/><a:chExt cx=\"1270000\" cy=\"635000\"/></a:xfrm></xdr:grpSpPr>"
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Child\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
      "<a:xfrm><a:off x=\"1127000\" y=\"1063500\"/><a:ext cx=\"127000\" cy=\"63500\"/></a:xfrm><a:prstGeom prst=\"ellipse\"/></xdr:spPr></xdr:sp>"
      "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"4\" name=\"Inner\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
      "<xdr:grpSpPr><a:xfrm><a:off x=\"1000000\" y=\"1000000\"/><a:ext cx=\"635000\" cy=\"635000\"/>"
      "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"635000\" cy=\"635000\"/></a:xfrm></xdr:grpSpPr>"
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"5\" name=\"Deep\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
      "<a:xfrm><a:off x=\"317500\" y=\"0\"/><a:ext cx=\"317500\" cy=\"317500\"/></a:xfrm><a:prstGeom prst=\"triangle\"/></xdr:spPr></xdr:sp>"
      "</xdr:grpSp></xdr:grpSp>";
  // The group's anchor: A1 to 200 x 100 points (absolute anchor for simplicity).
  auto wb = LoadOk(SheetWithDrawing(Drawing("<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"2540000\" cy=\"1270000\"/>" +
                                            group + "<xdr:clientData/></xdr:absoluteAnchor>")));
  ASSERT_TRUE(wb);
  const auto& shapes = wb->Sheet(0).shapes;
  ASSERT_EQ(shapes.size(), 1u);
  const Shape& g = shapes[0];
  EXPECT_EQ(g.kind, ShapeKind::Group);
  EXPECT_EQ(g.type, msoGroup);
  ASSERT_EQ(g.children.size(), 2u);
  // Child space 100 x 50 pt maps onto 200 x 100 pt: scale 2.
  const Shape& child = g.children[0];
  EXPECT_EQ(child.autoShapeType, msoShapeOval);
  // (1127000 - 1000000) / 12700 = 10 pt in child space, times 2 = 20. Vertically, 63500 EMU is 5
  // pt and becomes 10.
  EXPECT_DOUBLE_EQ(child.left, 20);
  EXPECT_DOUBLE_EQ(child.top, 10);
  EXPECT_DOUBLE_EQ(child.width, 20);
  EXPECT_DOUBLE_EQ(child.height, 10);
  const Shape& inner = g.children[1];
  ASSERT_EQ(inner.children.size(), 1u);
  // The inner group's offset equals the outer chOff, so it lands at 0, and its 635000 EMU, 50 pt,
  // become 100.
  EXPECT_DOUBLE_EQ(inner.left, 0);
  EXPECT_DOUBLE_EQ(inner.width, 100);
  const Shape& deep = inner.children[0];
  // 317500 EMU is 25 pt inside the inner group, whose own scale is 1; the outer scale of 2 makes
  // it 50. The width and height go the same way.
  EXPECT_DOUBLE_EQ(deep.left, 50);
  EXPECT_DOUBLE_EQ(deep.width, 50);
  EXPECT_DOUBLE_EQ(deep.height, 50);
}

// Checks that objects which keep their content in other parts are followed through the drawing's
// relationships: an embedded image, an image outside the package, and a chart.
TEST(DrawingLoadTest, PictureBytesAndChartSeries) {
  // Only the eight-byte signature is real PNG and the rest is filler, because the test compares
  // bytes and needs no image that can be decoded.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x');
  std::string pic =
      "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Picture 1\" descr=\"logo\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
      "<xdr:blipFill><a:blip r:embed=\"rIdImg\"/><a:stretch/></xdr:blipFill>"
      "<xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic>";
  std::string linked =
      "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"3\" name=\"Linked\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
      "<xdr:blipFill><a:blip r:embed=\"rIdExt\"/></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"ellipse\"/></xdr:spPr></xdr:pic>";
  std::string frame =
      "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"4\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
      "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
      "<c:chart r:id=\"rIdChart\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
  // The first series has three points by ptCount but gives no value for index 1, and takes its
  // name from a cell reference with a cached value. The second lies in a lineChart, with a literal
  // name and literal numbers, so it has no formulas to read.
  std::string chart =
      "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>"
      "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title><c:autoTitleDeleted val=\"0\"/>"
      "<c:plotArea><c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"stacked\"/>"
      "<c:ser><c:idx val=\"0\"/><c:tx><c:strRef><c:f>S!$B$1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>North</c:v></c:pt></c:strCache></c:strRef></c:tx>"
      "<c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr>"
      "<c:cat><c:strRef><c:f>S!$A$2:$A$4</c:f><c:strCache><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>Jan</c:v></c:pt><c:pt idx=\"1\"><c:v>Feb</c:v></c:pt><c:pt idx=\"2\"><c:v>Mar</c:v></c:pt></c:strCache></c:strRef></c:cat>"
      "<c:val><c:numRef><c:f>S!$B$2:$B$4</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>1.5</c:v></c:pt><c:pt idx=\"2\"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
      "</c:barChart><c:lineChart><c:grouping val=\"standard\"/><c:ser><c:idx val=\"1\"/><c:tx><c:v>Trend</c:v></c:tx>"
      "<c:val><c:numLit><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>7</c:v></c:pt><c:pt idx=\"1\"><c:v>8</c:v></c:pt></c:numLit></c:val></c:ser></c:lineChart>"
      "</c:plotArea><c:legend><c:legendPos val=\"r\"/></c:legend></c:chart></c:chartSpace>";
  PackageBuilder b = SheetWithDrawing(Drawing(TwoCell(0, 0, 0, 0, 1, 0, 1, 0, pic) + TwoCell(0, 0, 0, 0, 1, 0, 1, 0, linked) +
                                              TwoCell(0, 0, 0, 0, 4, 0, 9, 0, frame)),
                                      {{"rIdImg", "image", "../media/image1.png"},
                                       {"rIdExt", "image", "http://example.com/a.png"},
                                       {"rIdChart", "chart", "../charts/chart1.xml"}});
  b.Part("xl/media/image1.png", png);
  b.Part("xl/charts/chart1.xml", chart);
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const auto& s = wb->Sheet(0).shapes;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].kind, ShapeKind::Picture);
  EXPECT_EQ(s[0].type, msoPicture);
  EXPECT_EQ(s[0].autoShapeType, msoShapeMixed) << "a plain picture has no AutoShape type";
  EXPECT_EQ(s[0].alternativeText, u"logo");
  ASSERT_TRUE(s[0].picture && s[0].picture->bytes);
  // The stored bytes must equal the part exactly; nothing is re-encoded on loading.
  EXPECT_EQ(std::string(s[0].picture->bytes->begin(), s[0].picture->bytes->end()), png);
  EXPECT_EQ(s[0].picture->format, "png");
  EXPECT_EQ(s[1].autoShapeType, msoShapeOval) << "a picture cut to an oval";
  // The picture object exists even though its image can't be read, so the shape keeps its place
  // and geometry with no bytes.
  ASSERT_TRUE(s[1].picture);
  EXPECT_FALSE(s[1].picture->bytes) << "external images are never fetched";
  ASSERT_EQ(s[2].kind, ShapeKind::Chart);
  EXPECT_EQ(s[2].type, msoChart);
  const Chart& c = *s[2].chart;
  // The chart as a whole takes the type of its first group, barDir "bar" with grouping "stacked".
  // A series of another group keeps its own type, as series[1] shows further down.
  EXPECT_EQ(c.chartType, xlBarStacked);
  EXPECT_EQ(c.title, u"Sales");
  EXPECT_TRUE(c.hasTitle);
  EXPECT_TRUE(c.hasLegend);
  ASSERT_EQ(c.series.size(), 2u);
  // The name is the text cached in the file, and the reference it came from is kept next to it in
  // nameFormula.
  EXPECT_EQ(c.series[0].name, u"North");
  EXPECT_EQ(c.series[0].nameFormula, u"S!$B$1");
  EXPECT_EQ(c.series[0].valuesFormula, u"S!$B$2:$B$4");
  ASSERT_EQ(c.series[0].values.size(), 3u);
  EXPECT_DOUBLE_EQ(c.series[0].values[0], 1.5);
  // ptCount sets the length and the pt indexes set the places, so the gap at index 1 stays as NaN.
  // Closing it up would move 3 from March to February.
  EXPECT_TRUE(std::isnan(c.series[0].values[1]));
  EXPECT_EQ(c.series[0].categories, (std::vector<std::u16string>{u"Jan", u"Feb", u"Mar"}));
  EXPECT_EQ(c.series[0].color.rgb, 0x0000FFu);
  EXPECT_EQ(c.series[1].chartType, xlLine);
  EXPECT_EQ(c.series[1].name, u"Trend");
  EXPECT_EQ(c.series[1].values, (std::vector<double>{7, 8}));
}

// srcRect gives the cut on each side in 100000ths of the picture: l 25000 is 0.25 and b 41954 is
// 0.41954. The missing r reads as 0. A negative value, such as t -10000, moves the edge outwards
// and must keep its sign.
TEST(DrawingLoadTest, PictureCropIsRead) {
  const std::string pic =
      "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Picture 1\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
      "<xdr:blipFill><a:blip r:embed=\"rIdImg\"/><a:srcRect l=\"25000\" t=\"-10000\" b=\"41954\"/><a:stretch/></xdr:blipFill>"
      "<xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic>";
  PackageBuilder b = SheetWithDrawing(Drawing(TwoCell(0, 0, 0, 0, 1, 0, 1, 0, pic)), {{"rIdImg", "image", "../media/image1.png"}});
  b.Part("xl/media/image1.png", "\x89PNG");
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Shape& s = wb->Sheet(0).shapes.at(0);
  EXPECT_DOUBLE_EQ(s.crop.left, 0.25);
  EXPECT_DOUBLE_EQ(s.crop.top, -0.1);
  EXPECT_DOUBLE_EQ(s.crop.right, 0);
  EXPECT_DOUBLE_EQ(s.crop.bottom, 0.41954);
}

// An SVG picture is stored as an extension inside a:blip, while the blip's own r:embed names a PNG
// for readers that don't know SVG. The SVG must become the picture and the PNG its fallback, and
// the absence of the PNG must not lose the SVG.
TEST(DrawingLoadTest, SvgPicturesKeepTheirFallback) {
  const std::string svgBlip =
      "<a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\">"
      "<asvg:svgBlip xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" r:embed=\"rIdSvg\"/>"
      "</a:ext></a:extLst>";
  // embed is a ready attribute with its leading space, or empty for a blip that has only the
  // extension.
  auto pic = [&](int id, const std::string& embed) {
    return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"Graphic " + std::to_string(id) +
           "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip" + embed + ">" + svgBlip +
           "</a:blip></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic>";
  };
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "fallback";
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  PackageBuilder b = SheetWithDrawing(
      Drawing(TwoCell(0, 0, 0, 0, 1, 0, 1, 0, pic(2, " r:embed=\"rIdPng\"")) + TwoCell(0, 0, 0, 0, 1, 0, 1, 0, pic(3, ""))),
      {{"rIdPng", "image", "../media/image1.png"}, {"rIdSvg", "image", "../media/image2.svg"}});
  b.Part("xl/media/image1.png", png);
  b.Part("xl/media/image2.svg", svg);
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const auto& s = wb->Sheet(0).shapes;
  ASSERT_EQ(s.size(), 2u);
  // Both pictures must give the same SVG bytes, whether or not their blip names a PNG as well.
  for (const Shape& shape : s) {
    ASSERT_TRUE(shape.picture && shape.picture->bytes);
    EXPECT_EQ(shape.picture->format, "svg");
    EXPECT_EQ(std::string(shape.picture->bytes->begin(), shape.picture->bytes->end()), svg);
  }
  ASSERT_TRUE(s[0].picture->fallback && s[0].picture->fallback->bytes);
  EXPECT_EQ(std::string(s[0].picture->fallback->bytes->begin(), s[0].picture->fallback->bytes->end()), png);
  EXPECT_FALSE(s[1].picture->fallback) << "an SVG picture without its PNG";
}

// The persisted state of a Forms check box: class id, then MorphData with Value "1" and a caption.
std::string CheckBoxBin(bool ticked) {
  // The fields must be appended in exactly this order, because the layout has no names or offsets:
  // the mask says which fields are present, then come the string lengths and the size, and the
  // characters of the strings come last.
  std::string d;
  const unsigned char clsid[16] = {0x40, 0x1d, 0xd2, 0x8b, 0x42, 0xec, 0xce, 0x11, 0x9e, 0x0d, 0x00, 0xaa, 0x00, 0x60, 0x02, 0xf3};
  d.append(reinterpret_cast<const char*>(clsid), 16);
  // Appends 32 bits with the lowest byte first, whatever the byte order of the machine: 100
  // becomes 64 00 00 00.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) d += char((v >> (8 * i)) & 0xFF); };
  d += '\0';
  d += '\x02';
  d += char(0x24);  // cbMorphData (not checked beyond the data read)
  d += '\0';
  u32(0x80C00100u);  // fSize, fValue, fCaption, reserved bit
  u32(0);
  // The top bit marks one byte per character and the remaining bits are the length in bytes, so
  // 0x80000005 announces the five bytes of "Check".
  u32(0x80000001u);  // Value: 1 byte, compressed
  u32(0x80000005u);  // Caption: 5 bytes
  u32(100);          // Size
  u32(50);
  d += ticked ? "1" : "0";
  // Fills up to a multiple of four: 1 + 3 for the value, and likewise 5 + 3 for the caption below.
  // The count is given explicitly because a "\0" literal would be taken as an empty string and add
  // nothing.
  d += std::string(3, '\0');
  d += "Check";
  d += std::string(3, '\0');
  return d;
}

// One control can be described in up to three places: the sheet's controls element, a properties
// part, and a shape in the legacy VML drawing. This test gives them conflicting values to fix
// which one wins, and checks that each control appears once.
TEST(DrawingLoadTest, FormControlsAndActiveXCheckBox) {
  // The style margins deliberately disagree with the x:Anchor cells, so the expected positions
  // show which was used. x:Anchor lists left column, offset, top row, offset, then the same for
  // the right and bottom. The last shape has an id of its own and carries its number, 1028, in
  // o:spid.
  std::string vml =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>"
      "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\" style='position:absolute;margin-left:10pt;margin-top:20pt;width:80pt;height:15pt;z-index:1'>"
      "<v:textbox><div style='text-align:left'><font face=\"Tahoma\">Tick<br>me</font></div></v:textbox>"
      "<x:ClientData ObjectType=\"Checkbox\"><x:Anchor>0, 0, 1, 0, 1, 0, 2, 0</x:Anchor><x:Checked>1</x:Checked></x:ClientData></v:shape>"
      "<v:shape id=\"_x0000_s1026\" style='position:absolute;margin-left:0;margin-top:0;width:50pt;height:60pt;visibility:hidden'>"
      "<x:ClientData ObjectType=\"Drop\"><x:Anchor>1, 0, 0, 0, 2, 0, 1, 0</x:Anchor><x:FmlaRange>popdowns!$A$1:$A$3</x:FmlaRange><x:Sel>3</x:Sel></x:ClientData></v:shape>"
      "<v:shape id=\"_x0000_s1027\" style='position:absolute;margin-left:0;margin-top:0;width:50pt;height:60pt'>"
      "<x:ClientData ObjectType=\"Note\"><x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>"
      "<v:shape id=\"CheckBox1\" o:spid=\"_x0000_s1028\" style='position:absolute;margin-left:5pt;margin-top:6pt;width:70pt;height:20pt'>"
      "<x:ClientData ObjectType=\"Pict\"><x:Anchor>0, 0, 3, 0, 1, 0, 4, 0</x:Anchor></x:ClientData></v:shape></xml>";
  // Shape 1025 is listed in both the Choice and the Fallback branch of an AlternateContent. Only
  // one branch may be read; taking both would yield a control too many, or one named "Fallback".
  std::string body = SheetData("") + "<legacyDrawing r:id=\"rId2\"/>"
                     "<mc:AlternateContent><mc:Choice Requires=\"x14\"><controls>"
                     "<mc:AlternateContent><mc:Choice Requires=\"x14\"><control shapeId=\"1025\" r:id=\"rId3\" name=\"Check Box 1\">"
                     "<controlPr><anchor><from><xdr:col>0</xdr:col><xdr:colOff>12700</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></from>"
                     "<to><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></to></anchor></controlPr></control></mc:Choice>"
                     "<mc:Fallback><control shapeId=\"1025\" r:id=\"rId3\" name=\"Fallback\"/></mc:Fallback></mc:AlternateContent>"
                     "<control shapeId=\"1028\" r:id=\"rId4\" name=\"CheckBox1\"/>"
                     "</controls></mc:Choice></mc:AlternateContent>";
  PackageBuilder b;
  b.Sheet("S", body, {{"rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"}, {"rId3", "ctrlProp", "../ctrlProps/ctrlProp1.xml"},
                      {"rId4", "control", "../activeX/activeX1.xml"}});
  b.Part("xl/drawings/vmlDrawing1.vml", vml);
  b.Part("xl/ctrlProps/ctrlProp1.xml", "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                                        "objectType=\"CheckBox\" checked=\"Mixed\" fmlaLink=\"$C$1\"/>");
  // The ActiveX control takes two steps: the sheet's rId4 leads to this XML part, and its own rId1
  // leads to the binary that holds the value and the caption.
  b.Part("xl/activeX/activeX1.xml", "<ax:ocx xmlns:ax=\"http://schemas.microsoft.com/office/2006/activeX\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                    "ax:classid=\"{8BD21D40-EC42-11CE-9E0D-00AA006002F3}\" ax:persistence=\"persistStreamInit\" r:id=\"rId1\"/>");
  b.Rels("xl/activeX/activeX1.xml", {{"rId1", "activeXControlBinary", "activeX1.bin"}});
  b.Part("xl/activeX/activeX1.bin", CheckBoxBin(true));
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const auto& s = wb->Sheet(0).shapes;
  // Four VML shapes give four shapes in all. The controls 1025 and 1028 are merged with their VML
  // shapes, and the drop-down 1026 and the note 1027 follow, since the sheet's controls element
  // doesn't name them.
  ASSERT_EQ(s.size(), 4u);
  // Controls in the sheet's order, then the rest of the legacy drawing.
  const Shape& check = s[0];
  EXPECT_EQ(check.kind, ShapeKind::FormControl);
  EXPECT_EQ(check.type, msoFormControl);
  EXPECT_EQ(check.name, u"Check Box 1");
  ASSERT_TRUE(check.control);
  EXPECT_EQ(check.control->controlType, xlCheckBox);
  EXPECT_EQ(check.control->value, xlMixed) << "control properties win over the legacy drawing";
  EXPECT_EQ(check.control->linkedCell, u"$C$1");
  // Comes from the controlPr anchor, column 0 plus 12700 EMU = 1 pt. The VML says 0 in x:Anchor
  // and 10pt in its style.
  EXPECT_DOUBLE_EQ(check.left, 1);
  // The anchor starts at row index 1, below one row of 15 pt.
  EXPECT_DOUBLE_EQ(check.top, 15);
  // The text is only in the VML, where the br element becomes a line feed.
  EXPECT_EQ(check.text.text, u"Tick\nme");
  const Shape& ax = s[1];
  EXPECT_EQ(ax.kind, ShapeKind::ActiveXControl);
  EXPECT_EQ(ax.type, msoOLEControlObject);
  ASSERT_TRUE(ax.activeX);
  EXPECT_EQ(ax.activeX->typeName, u"IMdcCheckBox");
  EXPECT_EQ(ax.activeX->value, u"1");
  EXPECT_EQ(ax.activeX->caption, u"Check");
  // x:Anchor starts at row index 3, so 3 * 15 = 45; the style's margin-top of 6pt is not used.
  EXPECT_DOUBLE_EQ(ax.top, 45);
  const Shape& drop = s[2];
  ASSERT_TRUE(drop.control);
  EXPECT_EQ(drop.control->controlType, xlDropDown);
  EXPECT_EQ(drop.control->listIndex, 3);
  EXPECT_EQ(drop.control->listFillRange, u"popdowns!$A$1:$A$3");
  EXPECT_FALSE(drop.visible);
  // The anchor starts at column index 1, one default column of 48 pt from the left, although the
  // style says margin-left:0.
  EXPECT_DOUBLE_EQ(drop.left, 48);
  const Shape& note = s[3];
  EXPECT_EQ(note.kind, ShapeKind::Comment);
  EXPECT_EQ(note.type, msoComment);
  EXPECT_FALSE(note.visible) << "comments are hidden unless x:Visible";
}

// Checks what a chart shows when the file leaves colours out, and that labels, axis titles and
// number formats end up on the right series and axis.
TEST(DrawingLoadTest, ChartColoursLabelsAxesAndLegend) {
  // idx is passed separately from the order of the calls, because the two differ in the bar chart
  // below: 1, 0, 6.
  auto ser = [](int idx, const std::string& extra) {
    return "<c:ser><c:idx val=\"" + std::to_string(idx) + "\"/><c:tx><c:v>S" + std::to_string(idx) + "</c:v></c:tx>" + extra +
           "<c:val><c:numRef><c:f>S!$B$2:$B$3</c:f><c:numCache><c:formatCode>0.0</c:formatCode><c:ptCount val=\"2\"/>"
           "<c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"1\"><c:v>2</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>";
  };
  const std::string labels = "<c:dLbls><c:numFmt formatCode=\"0.00\" sourceLinked=\"0\"/><c:showVal val=\"1\"/>"
                             "<c:showCatName val=\"0\"/><c:dLblPos val=\"outEnd\"/></c:dLbls>";
  const std::string chart =
      "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:plotArea>"
      "<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>" + ser(1, "") + ser(0, labels) + ser(6, "") +
      "</c:barChart><c:pieChart><c:varyColors val=\"1\"/>" +
      ser(3, "<c:dPt><c:idx val=\"1\"/><c:spPr><a:solidFill><a:srgbClr val=\"123456\"/></a:solidFill></c:spPr></c:dPt>") +
      "</c:pieChart>"
      "<c:catAx><c:axId val=\"1\"/><c:axPos val=\"b\"/><c:title><c:tx><c:rich><a:p><a:r><a:t>Month</a:t></a:r></a:p></c:rich></c:tx></c:title>"
      "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/></c:catAx>"
      "<c:valAx><c:axId val=\"2\"/><c:axPos val=\"l\"/><c:title><c:tx><c:rich><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title>"
      "<c:numFmt formatCode=\"#,##0\" sourceLinked=\"0\"/></c:valAx>"
      "</c:plotArea><c:legend><c:legendPos val=\"b\"/></c:legend></c:chart></c:chartSpace>";
  const std::string frame =
      "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"4\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
      "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
      "<c:chart r:id=\"rIdChart\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
  PackageBuilder b = SheetWithDrawing(Drawing(TwoCell(0, 0, 0, 0, 4, 0, 9, 0, frame)), {{"rIdChart", "chart", "../charts/chart1.xml"}});
  b.Part("xl/charts/chart1.xml", chart);
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const Chart& c = *wb->Sheet(0).shapes.at(0).chart;
  ASSERT_EQ(c.series.size(), 4u);
  const auto& accents = wb->theme.colors;
  // Automatic colours follow the series' index, not its place.
  EXPECT_EQ(c.series[0].color.rgb, accents[5]);
  EXPECT_EQ(c.series[1].color.rgb, accents[4]);
  // The seventh index: accent 1 again, darker.
  EXPECT_NE(c.series[2].color.rgb, accents[4]);
  // The plain sum of the channels is enough to show that one shade of a colour is darker than
  // another.
  auto lum = [](model::Rgb v) { return model::RedOf(v) + model::GreenOf(v) + model::BlueOf(v); };
  EXPECT_LT(lum(c.series[2].color.rgb), lum(accents[4]));
  EXPECT_EQ(c.series[0].formatCode, u"0.0");
  EXPECT_FALSE(c.series[0].labels.Any());
  EXPECT_TRUE(c.series[1].labels.showValue);
  EXPECT_FALSE(c.series[1].labels.showCategory);
  EXPECT_EQ(c.series[1].labels.formatCode, u"0.00");
  EXPECT_EQ(c.series[1].labels.position, "outEnd");
  // The pie's points: automatic by their index, one of the file's own.
  ASSERT_EQ(c.series[3].pointColors.size(), 2u);
  // With varyColors the points are coloured one by one, counted from the point's index and not
  // from the series' idx of 3: point 0 gets accent 1. Point 1 has a dPt with its own colour, which
  // takes precedence.
  EXPECT_EQ(c.series[3].pointColors[0].rgb, accents[4]);
  EXPECT_EQ(c.series[3].pointColors[1].rgb, model::RgbFromHex(0x123456));
  // A bar series without points of its own keeps one colour for all, so the list stays empty.
  EXPECT_TRUE(c.series[0].pointColors.empty());
  EXPECT_EQ(c.categoryAxis.title, u"Month");
  EXPECT_EQ(c.categoryAxis.formatCode, u"") << "linked to the source";
  EXPECT_EQ(c.valueAxis.title, u"Sales");
  // sourceLinked is 0 here, so the axis keeps its own format code; the category axis, with 1,
  // drops its "General".
  EXPECT_EQ(c.valueAxis.formatCode, u"#,##0");
  EXPECT_EQ(c.legendPosition, "b");
}

// The caption of a legacy control is a small piece of HTML. Each case gives one such fragment and
// the text and font expected from it; what the fragment doesn't set falls back to the theme's
// minor font at 11 pt.
TEST(DrawingLoadTest, CaptionsKeepTheFontTheControlGives) {
  struct Case {
    const char* textbox;
    const char16_t* text;
    const char16_t* face;  // null: the theme's minor font
    double size;
    bool bold, italic;
    int32_t underline;
    uint32_t rgb;  // 0: automatic
  };
  // The HTML size is in twentieths of a point: 160 is 8, 200 is 10 and 220 is 11. In the first
  // case a line break and spaces in the source collapse to one space; they are not a line break in
  // the caption, unlike a br element.
  const std::vector<Case> cases = {
      {"<div><font face=\"Segoe UI\" size=\"160\" color=\"#000000\">Check\n   Box 9</font></div>", u"Check Box 9",
       u"Segoe UI", 8, false, false, xlUnderlineStyleNone, 0},
      {"<div><b><i><font face=\"Calibri\" size=\"220\" color=\"#FF0000\">Go</font></i></b></div>", u"Go", u"Calibri",
       11, true, true, xlUnderlineStyleNone, 0xFF0000},
      {"<div><font face=\"Tahoma\" size=\"200\"><u>Under</u></font></div>", u"Under", u"Tahoma", 10, false, false,
       xlUnderlineStyleSingle, 0},
      {"<div>Plain</div>", u"Plain", nullptr, 11, false, false, xlUnderlineStyleNone, 0},
  };
  for (const Case& k : cases) {
    const std::string vml =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
        "<v:shape id=\"_x0000_s1025\" style='position:absolute;margin-left:10pt;margin-top:20pt;width:80pt;height:15pt'>"
        "<v:textbox>" + std::string(k.textbox) + "</v:textbox>"
        "<x:ClientData ObjectType=\"Button\"><x:Anchor>0, 0, 1, 0, 1, 0, 2, 0</x:Anchor></x:ClientData></v:shape></xml>";
    PackageBuilder b;
    // The sheet has no controls element, so the button is made from the legacy drawing alone.
    b.Sheet("S", SheetData("") + "<legacyDrawing r:id=\"rId2\"/>", {{"rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"}});
    b.Part("xl/drawings/vmlDrawing1.vml", vml);
    auto wb = LoadOk(b);
    ASSERT_TRUE(wb);
    const auto& shapes = wb->Sheet(0).shapes;
    // The fragment is added to each message because all cases run through the same lines and would
    // otherwise look alike in the output.
    ASSERT_EQ(shapes.size(), 1u) << k.textbox;
    const Shape& c = shapes[0];
    EXPECT_EQ(c.text.text, k.text) << k.textbox;
    const model::Font& f = c.text.FontAt(0);
    EXPECT_EQ(f.name, k.face ? std::u16string(k.face) : wb->theme.minorFont) << k.textbox;
    EXPECT_DOUBLE_EQ(f.size, k.size) << k.textbox;
    EXPECT_EQ(f.bold, k.bold) << k.textbox;
    EXPECT_EQ(f.italic, k.italic) << k.textbox;
    EXPECT_EQ(f.underline, k.underline) << k.textbox;
    // Cases with 0 make no claim about the colour, so the check is skipped for them.
    if (k.rgb) EXPECT_EQ(f.color.rgb, model::RgbFromHex(k.rgb)) << k.textbox;
  }
}

TEST(DrawingLoadTest, EmbeddedObjectsAreShownByTheirPreview) {
  // An object of the sheet's oleObjects, placed by the legacy drawing, its preview the sheet's
  // objectPr image; a second one whose preview only the legacy drawing's imagedata names.
  const std::string vml =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
      "<v:shape id=\"_x0000_s1025\" style='position:absolute;margin-left:10pt;margin-top:20pt;width:80pt;height:40pt'>"
      "<v:imagedata o:relid=\"rId1\"/><x:ClientData ObjectType=\"Pict\"/></v:shape>"
      "<v:shape id=\"_x0000_s1026\" style='position:absolute;margin-left:100pt;margin-top:20pt;width:30pt;height:30pt'>"
      "<v:imagedata o:relid=\"rId1\"/><x:ClientData ObjectType=\"Pict\"/></v:shape></xml>";
  const std::string body = SheetData("") + "<legacyDrawing r:id=\"rId2\"/><oleObjects>"
                           "<oleObject progId=\"Word.Document.12\" shapeId=\"1025\" r:id=\"rId3\"><objectPr r:id=\"rId4\"/></oleObject>"
                           "<oleObject progId=\"Package\" shapeId=\"1026\" r:id=\"rId3\"/></oleObjects>";
  PackageBuilder b;
  b.Sheet("S", body, {{"rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"}, {"rId3", "oleObject", "../embeddings/o.bin"},
                      {"rId4", "image", "../media/preview.png"}});
  b.Part("xl/drawings/vmlDrawing1.vml", vml);
  // o:relid is looked up in the relationships of the VML part and not in those of the sheet, which
  // has no rId1 here.
  b.Rels("xl/drawings/vmlDrawing1.vml", {{"rId1", "image", "../media/legacy.emf"}});
  b.Part("xl/media/preview.png", "\x89PNG preview");
  b.Part("xl/media/legacy.emf", "emf bytes");
  b.Part("xl/embeddings/o.bin", "object");
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  const auto& s = wb->Sheet(0).shapes;
  ASSERT_EQ(s.size(), 2u);
  // Both objects count as embedded OLE objects whatever their progId is, and both must have
  // preview bytes.
  for (const Shape& o : s) {
    EXPECT_EQ(o.kind, ShapeKind::Other);
    EXPECT_EQ(o.type, msoEmbeddedOLEObject);
    EXPECT_TRUE(o.visible);
    ASSERT_TRUE(o.picture && o.picture->bytes);
  }
  // This object has two candidates, and the objectPr image of the sheet wins over the legacy one.
  // Part names in the model are absolute, with a leading slash.
  EXPECT_EQ(s[0].picture->partName, "/xl/media/preview.png");
  EXPECT_EQ(s[0].picture->format, "png");
  EXPECT_DOUBLE_EQ(s[0].left, 10);
  EXPECT_DOUBLE_EQ(s[0].width, 80);
  // Without an objectPr, the image named by the legacy drawing is the preview.
  EXPECT_EQ(s[1].picture->partName, "/xl/media/legacy.emf");
  EXPECT_EQ(s[1].picture->format, "emf");
}

}  // namespace
}  // namespace qg::xlsx::testing
