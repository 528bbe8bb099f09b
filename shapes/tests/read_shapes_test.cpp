// ReadShapes and ReadShape against the fake Excel: which shapes go out, in which order, with
// which fields, and what happens around them (zoom, progress window, errors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/mfc/msgbox.h"
#include "platform/win/clipboard.h"

#include "base/utf.h"
#include "shapes/tests/shape_test_support.h"

namespace shape_test {
namespace {

using ReadShapesTest = ShapeReaderTest;

TEST_F(ReadShapesTest, NoShapesTouchesNothing) {
  EXPECT_EQ(Read(), 0);
  EXPECT_TRUE(Received().empty());
  EXPECT_TRUE(m_excel->ZoomLog().empty());
  EXPECT_EQ(m_excel->CallCount(u"Window.Zoom"), 0u);
  EXPECT_EQ(m_excel->CallCount(u"Shapes.Item"), 0u);
  EXPECT_TRUE(m_ui.WindowsShown().empty());
  EXPECT_EQ(m_nShape, -1);
}

TEST_F(ReadShapesTest, ProgressWindowFromHundredShapesOn) {
  // The names repeat after 26 shapes, but each shape has its own left edge. Without that the
  // reader would drop them as duplicates and the count of 99 would fail.
  for (int i = 0; i < 99; ++i) m_shapes.push_back(Rect(u"R" + std::u16string(1, u'a' + i % 26), i * 10.0, 0, 5, 5));
  ASSERT_EQ(Read(), 0);
  EXPECT_EQ(Received().size(), 99u);
  EXPECT_TRUE(m_ui.WindowsShown().empty());

  m_shapes.push_back(Rect(u"Last", 5000, 0, 5, 5));
  m_faults.push_back({u"Shape.Left", 100, E_FAIL});  // a failed shape still steps the bar
  Received().clear();
  m_ui.Answer(IDOK);
  ASSERT_EQ(Read(), 0);
  EXPECT_EQ(Received().size(), 99u);
  EXPECT_EQ(m_ui.WindowsShown().size(), 1u);
  EXPECT_EQ(m_ui.WindowsClosed().size(), 1u);
  bool text = false;
  for (const auto& t : m_ui.Texts()) text |= t.text == u"Reading 100 shapes.";
  EXPECT_TRUE(text);
  ASSERT_FALSE(m_ui.Progress().empty());
  EXPECT_EQ(m_ui.Progress().back().upper, 100);
  EXPECT_EQ(m_ui.Progress().back().pos, 100);
}

TEST_F(ReadShapesTest, ZoomIsHundredWhileReadingAndRestoredAfter) {
  // The group is copied as a metafile while it is read: the renderer sees the zoom of that time.
  m_shapes = {Rect(u"A", 0, 0, 10, 10), Group(u"G", {Rect(u"B", 20, 0, 10, 10), Rect(u"C", 40, 0, 10, 10)})};
  m_zoom = 75;
  ASSERT_EQ(Read(), 0);
  EXPECT_EQ(Received().size(), 2u);
  EXPECT_EQ(m_excel->ZoomLog(), (std::vector<double>{100, 75}));
  EXPECT_EQ(m_zoomAtCopy, std::vector<int32_t>{100});
  EXPECT_EQ(m_excel->ActiveWorkbook().ActiveSheet()->view.zoomScale, 75);
}

TEST_F(ReadShapesTest, ZoomUntouchedAtHundredAndWithOlderExcel) {
  m_shapes = {Rect(u"A", 0, 0, 10, 10)};
  ASSERT_EQ(Read(), 0);
  EXPECT_TRUE(m_excel->ZoomLog().empty());
  EXPECT_EQ(m_excel->CallCount(u"Window.Zoom"), 1u);
  // At 100 the zoom was read once and not written. With version 11 it is left alone even at 75,
  // and the active window is not asked for.
  m_addin->m_nExcelVersion = 11;
  m_zoom = 75;
  ASSERT_EQ(Read(), 0);
  EXPECT_TRUE(m_excel->ZoomLog().empty());
  EXPECT_EQ(m_excel->CallCount(u"Window.Zoom"), 0u);
  EXPECT_EQ(m_excel->CallCount(u"Application.ActiveWindow"), 0u);
}

TEST_F(ReadShapesTest, HiddenShapesAndHiddenGroupMembersAreNotSent) {
  // With this off a group is taken apart and its members are sent one by one. Left on, the whole
  // group would be a single metafile, and the records could not tell whether its hidden member was
  // skipped.
  m_addin->m_bSupportWMF = 0;
  qm::Shape hidden = Rect(u"Hidden", 0, 0, 10, 10);
  hidden.visible = false;
  qm::Shape a = Rect(u"A", 20, 0, 10, 10), b = Rect(u"B", 40, 0, 10, 10), c = Rect(u"C", 60, 0, 10, 10);
  b.visible = false;
  m_shapes = {hidden, Group(u"G", {a, b, c})};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_DOUBLE_EQ(Received()[0].dLeft, 20);
  EXPECT_DOUBLE_EQ(Received()[1].dLeft, 60);
  EXPECT_EQ(Received()[0].nType, excel::msoAutoShape);
}

TEST_F(ReadShapesTest, SizeRules) {
  // Of these shapes only the line may lack a height: the rectangle and the text box of 50 x 0 are
  // dropped, as is the rectangle of 0 x 0.
  m_shapes = {Rect(u"Dot", 0, 0, 0, 0), Line(u"Flat", 0, 10, 50, 0), Rect(u"FlatRect", 0, 20, 50, 0),
              TextBox(u"FlatBox", u"x", 0, 30, 50, 0)};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].nType, excel::msoLine);
  EXPECT_EQ(Received()[0].nEndArrowStyle, excel::msoArrowheadTriangle);
}

TEST_F(ReadShapesTest, ExactDuplicatesGoOutOnce) {
  // First and Second agree in position and size only, one being type 1 and the other type 9, and
  // still count as duplicates: the one read first is kept. Half a point of difference makes Moved
  // a shape of its own.
  m_shapes = {Rect(u"First", 5, 5, 10, 10), AutoShape(u"Second", 9, 5, 5, 10, 10), Rect(u"Moved", 5.5, 5, 10, 10)};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].nAutoShapeType, 1);
  EXPECT_DOUBLE_EQ(Received()[1].dLeft, 5.5);
}

TEST_F(ReadShapesTest, RangeImportKeepsShapesWhoseBottomRightIsInside) {
  // B2:D10 with 48-point columns and 15-point rows.
  const double left = 48, top = 15, width = 144, height = 135;
  // The range spans 48 to 192 across and 15 to 150 down. The first shape ends at 130, 70, inside
  // it, though it starts outside, so its offsets are negative. The second ends at 300, 305 and is
  // dropped.
  m_shapes = {Rect(u"A1toC5", 10, 5, 120, 65), Rect(u"C5toF20", 100, 65, 200, 240)};
  ASSERT_EQ(Read(0x17F, TRUE, left, top, width, height), 0);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_DOUBLE_EQ(Received()[0].dLeft, 10 - 48);
  EXPECT_DOUBLE_EQ(Received()[0].dTop, 5 - 15);
  Received().clear();
  // Without the range flag neither shape is filtered out, and left and top serve only as the
  // origin.
  ASSERT_EQ(Read(0x17F, FALSE, left, top, width, height), 0);
  EXPECT_EQ(Received().size(), 2u);
}

TEST_F(ReadShapesTest, GeometryIsRelativeToTheRangeAndRotationReversed) {
  qm::Shape r = Rect(u"R", 110, 40, 30, 20);
  r.rotation = 30;
  m_shapes = {r};
  ASSERT_EQ(Read(0x17F, FALSE, 100, 25), 0);
  ASSERT_EQ(Received().size(), 1u);
  const ShapeRecord& rec = Received()[0];
  EXPECT_EQ(rec.cbSize, kShapeRecordSize);
  EXPECT_DOUBLE_EQ(rec.dLeft, 10);
  EXPECT_DOUBLE_EQ(rec.dTop, 15);
  EXPECT_DOUBLE_EQ(rec.dWidth, 30);
  EXPECT_DOUBLE_EQ(rec.dRotation, -30);
  // A rectangle without text: the text field and everything after it stays zero.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
  // 974 and 5072 are byte offsets into ShapeRecord, so a change to its layout has to be followed
  // here.
  EXPECT_TRUE(std::all_of(bytes + 974, bytes + 5072, [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(rec.crFillColor, qm::MakeRgb(68, 114, 196));
  EXPECT_EQ(rec.nLineVisible, excel::msoTrue);
}

TEST_F(ReadShapesTest, LineFieldsAndColour) {
  qm::Shape line = Line(u"L", 0, 0, 100, 0);
  line.rotation = 45;
  line.line.color = qm::Color::FromRgb(qm::MakeRgb(255, 128, 0));
  line.line.weight = 2.25;
  line.line.dashStyle = excel::msoLineDash;
  line.line.beginArrowheadStyle = excel::msoArrowheadOval;
  line.line.beginArrowheadLength = excel::msoArrowheadLong;
  m_shapes = {line};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  const ShapeRecord& r = Received()[0];
  // The colour is stored with red in the lowest byte: 255, 128, 0 becomes FF, 80 and 00 from the
  // right.
  EXPECT_EQ(r.crLineColor, 0x000080FFu);
  EXPECT_DOUBLE_EQ(r.dRotation, -45);
  EXPECT_DOUBLE_EQ(r.dLineWeight, 2.25);
  EXPECT_EQ(r.nLineDashStyle, excel::msoLineDash);
  EXPECT_EQ(r.nBeginArrowStyle, excel::msoArrowheadOval);
  EXPECT_EQ(r.nBeginArrowLength, excel::msoArrowheadLong);
  EXPECT_EQ(r.nEndArrowStyle, excel::msoArrowheadTriangle);
  EXPECT_EQ(r.nAutoShapeType, -2);
}

// One row of the table below: the shape as Excel has it, then the kind and the adjustments the
// record should carry. The two differ where the reader translates a kind or leaves out an
// adjustment.
struct KindCase {
  const char* name;
  int32_t type;
  int32_t autoShapeType;
  bool connector;
  std::vector<double> adjustments;
  int32_t sentAutoShapeType;  // -99: not sent
  double adjust1, adjust2;
};

class ReadShapesKind : public ShapeReaderTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ReadShapesKind, KindsAndTheirAdjustments) {
  const KindCase& k = GetParam();
  m_addin->m_bSupportWMF = 0;
  qm::Shape s = AutoShape(u"S", k.autoShapeType, 0, 0, 40, 30);
  s.type = k.type;
  s.connector = k.connector;
  s.connectorType = excel::msoConnectorElbow;
  s.adjustments = k.adjustments;
  m_shapes = {s};
  ASSERT_EQ(Read(), 0);
  if (k.sentAutoShapeType == -99) {
    EXPECT_TRUE(Received().empty());
    return;
  }
  ASSERT_EQ(Received().size(), 1u);
  const ShapeRecord& r = Received()[0];
  EXPECT_EQ(r.nAutoShapeType, k.sentAutoShapeType);
  EXPECT_NEAR(r.dAdjust1, k.adjust1, 1e-6);
  EXPECT_NEAR(r.dAdjust2, k.adjust2, 1e-6);
}

// The rectangle's 0.3 and the hexagon's 1.1547 must come out as 0, and so must an adjustment the
// shape does not have. Kind 73 is sent as 9. The row's name becomes part of the test's name, so it
// may hold only letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadShapesKind,
    ::testing::Values(KindCase{"Rectangle", 1, 1, false, {0.3}, 1, 0, 0},
                      KindCase{"RoundedRectangle", 1, 5, false, {0.2}, 5, 0.2, 0},
                      KindCase{"Oval", 1, 9, false, {}, 9, 0, 0},
                      KindCase{"FlowchartConnectorSentAsOval", 1, 73, false, {}, 9, 0, 0},
                      KindCase{"RightArrow", 1, 33, false, {0.4, 0.6}, 33, 0.4, 0.6},
                      KindCase{"DownArrow", 1, 36, false, {0.5, 0.5}, 36, 0.5, 0.5},
                      KindCase{"Arc", 1, 25, false, {-90, 0}, 25, -90, 0},
                      KindCase{"Octagon", 1, 6, false, {0.29}, 6, 0.29, 0},
                      KindCase{"OctagonWithoutAdjustment", 1, 6, false, {}, 6, 0, 0},
                      KindCase{"Triangle", 1, 7, false, {0.25}, 7, 0.25, 0},
                      KindCase{"Hexagon", 1, 10, false, {0.25, 1.1547}, 10, 0.25, 0},
                      KindCase{"FlowchartExtract", 1, 81, false, {}, 81, 0, 0},
                      KindCase{"ElbowConnector", 1, -2, true, {0.7}, -2, 0.7, 0},
                      KindCase{"StarUnconvertedWithoutWmf", 1, 92, false, {0.19}, 92, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadShapesTest, UnconvertedShapeWithoutWmfCarriesGeometryAndKindOnly) {
  m_addin->m_bSupportWMF = 0;
  qm::Shape star = AutoShape(u"Star", 92, 10, 20, 30, 40);
  star.flipH = true;
  star.rotation = 10;
  m_shapes = {star};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  ShapeRecord expected{};
  expected.cbSize = kShapeRecordSize;
  expected.dLeft = 10;
  expected.dTop = 20;
  expected.dWidth = 30;
  expected.dHeight = 40;
  expected.dRotation = -10;
  expected.nType = 1;
  expected.nAutoShapeType = 92;
  // Compares every byte, padding included, so what the reader does not fill has to be zero. The
  // star's flip must leave no trace in the record.
  EXPECT_EQ(std::memcmp(&expected, &Received()[0], sizeof(ShapeRecord)), 0);
}

TEST_F(ReadShapesTest, UnconvertedShapesFollowTheImportObjBitOfWhatTheyShowAs) {
  // A star is an AutoShape to the user, an embedded object a picture: each goes out only while
  // the user imports that kind, like the shapes that are converted.
  m_addin->m_bSupportWMF = 0;
  qm::Shape star = AutoShape(u"Star", 92, 10, 20, 30, 40);
  // Its AutoShape type is mixed, so it is the shape type set on the next line that ties it to the
  // picture bit.
  qm::Shape embedded = AutoShape(u"Object 1", excel::msoShapeMixed, 60, 20, 30, 40);
  embedded.type = excel::msoEmbeddedOLEObject;
  struct Case {
    int importObj;
    size_t sent;
    LONG firstType;
  };
  const Case cases[] = {
      {0x17F, 2, excel::msoAutoShape},
      {0x010, 1, excel::msoAutoShape},         // AutoShapes only: the star
      {0x020, 1, excel::msoEmbeddedOLEObject}, // pictures only: the embedded object
      {0x040 | 0x100, 0, 0},                   // charts and controls: neither
  };
  for (const Case& c : cases) {
    m_shapes = {star, embedded};
    Received().clear();
    ASSERT_EQ(Read(c.importObj), 0);
    ASSERT_EQ(Received().size(), c.sent) << c.importObj;
    if (c.sent) EXPECT_EQ(Received()[0].nType, c.firstType) << c.importObj;
  }
}

TEST_F(ReadShapesTest, AGroupKeptWholeGoesOutWhileOneOfItsMembersKindsIsImported) {
  // With SupportWMF the group is one metafile: it shows its members, so it is imported while
  // the user imports the kind of any of them.
  m_workbookPath = m_dir.c_str();
  // A saved workbook gives names that start with its title instead of a time stamp, so they can be
  // written down in the table.
  m_workbookName = u"Report.xlsx";
  const qm::Shape shapesOnly = Group(u"Shapes", {Rect(u"A", 10, 10, 20, 20), AutoShape(u"B", 9, 40, 10, 20, 20)});
  const qm::Shape withPicture = Group(u"Framed", {Rect(u"C", 10, 100, 20, 20), Picture(u"P", 40, 100, 20, 20)});
  struct Case {
    int importObj;
    std::vector<std::u16string> sent;  // picture file names
  };
  // The rectangle in Framed lets it through under 0x010 and its picture under 0x020, while Shapes
  // has no picture and goes out only under 0x010. Under 0x040 neither group has a matching member.
  const Case cases[] = {
      {0x010, {u"Report_Shapes.wmf", u"Report_Framed.wmf"}},
      {0x020, {u"Report_Framed.wmf"}},
      {0x040, {}},
  };
  for (const Case& c : cases) {
    m_shapes = {shapesOnly, withPicture};
    Received().clear();
    ASSERT_EQ(Read(c.importObj), 0);
    std::vector<std::u16string> sent;
    for (const ShapeRecord& r : Received()) sent.push_back(fs::path(Text(r.szPicturePath)).filename().u16string());
    EXPECT_EQ(sent, c.sent) << c.importObj;
  }
}

TEST_F(ReadShapesTest, UnconvertedShapeWithWmfAndNoAreaIsSentAsLine) {
  // Kind 92 would go out as a metafile, but 30 x 0 leaves no area to draw on. It becomes a plain
  // line with preset arrow fields and colour 0, and no picture file is named. A flat rectangle, in
  // contrast, is dropped.
  m_shapes = {AutoShape(u"Flat", 92, 0, 0, 30, 0)};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  const ShapeRecord& r = Received()[0];
  EXPECT_EQ(r.nType, 9);
  EXPECT_EQ(r.nAutoShapeType, -2);
  EXPECT_EQ(r.nBeginArrowStyle, 1);
  EXPECT_EQ(r.nBeginArrowWidth, 2);
  EXPECT_EQ(r.nBeginArrowLength, 2);
  EXPECT_EQ(r.nEndArrowStyle, 1);
  EXPECT_EQ(r.nEndArrowWidth, 2);
  EXPECT_EQ(r.nEndArrowLength, 2);
  EXPECT_EQ(r.crLineColor, 0u);
  EXPECT_TRUE(Text(r.szPicturePath).empty());
}

TEST_F(ReadShapesTest, GroupWithWmfIsOneMetafileRecord) {
  m_workbookPath = m_dir.c_str();
  m_workbookName = u"Report.xlsx";
  m_shapes = {Group(u"Group 5", {Rect(u"A", 10, 10, 20, 20), AutoShape(u"B", 9, 40, 10, 20, 20)})};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  const ShapeRecord& r = Received()[0];
  EXPECT_EQ(r.nType, excel::msoGroup);
  EXPECT_EQ(Text(r.szPicturePath), PicturesFolder() + u"Report_Group 5.wmf");
  // The file is the clipboard's metafile as it was: a standard WMF without placeable header.
  HMETAFILE mf = GetMetaFileW(r.szPicturePath);
  ASSERT_NE(mf, nullptr);
  DeleteMetaFile(mf);
  EXPECT_EQ(r.crLineColor, 0u);  // no flips, line or fill fields
  EXPECT_EQ(r.nFillVisible, 0);

  // The same group without metafile support gives one record for each member and none for the
  // group itself.
  m_addin->m_bSupportWMF = 0;
  Received().clear();
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].nAutoShapeType, 1);
  EXPECT_EQ(Received()[1].nAutoShapeType, 9);
}

TEST_F(ReadShapesTest, NestedGroupsAndGroupFilters) {
  m_addin->m_bSupportWMF = 0;
  qm::Shape inner = Group(u"Inner", {Rect(u"C", 100, 0, 10, 10), Rect(u"D", 120, 0, 10, 10)});
  // Its rectangle is visible in its own right, so its absence from the records shows that a hidden
  // group takes its members with it.
  qm::Shape hiddenGroup = Group(u"HiddenGroup", {Rect(u"E", 200, 0, 10, 10)});
  hiddenGroup.visible = false;
  m_shapes = {Group(u"Outer", {Rect(u"A", 0, 0, 10, 10), inner}), hiddenGroup};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 3u);
  // Members go out in the order they stand, with the inner group opened in place: A, C and D, the
  // last at 120.
  EXPECT_DOUBLE_EQ(Received()[2].dLeft, 120);
}

TEST_F(ReadShapesTest, TextOfTextBoxesIsCutAt2047AndNotCarriedOver) {
  m_addin->m_bSupportWMF = 0;
  std::u16string text(3000, u'x');
  // A repeating alphabet instead of one letter lets the comparison notice a text cut at the wrong
  // end, not only one of the wrong length.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
  m_shapes = {Group(u"G", {TextBox(u"T", text, 0, 0, 100, 50), Rect(u"R", 200, 0, 10, 10)})};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 2u);
  const ShapeRecord& t = Received()[0];
  // The field ends at index 2047, which has to stay zero as the terminator, so 2047 of the 3000
  // characters fit.
  EXPECT_EQ(Text(t.szText), text.substr(0, 2047));
  EXPECT_EQ(t.szText[2047], 0);
  EXPECT_EQ(t.bBold, 1);
  EXPECT_EQ(t.bItalic, 0);
  EXPECT_DOUBLE_EQ(t.dFontSize, 14);
  EXPECT_EQ(t.crFontColor, 0x0000FF);
  EXPECT_EQ(Text(t.szFontName), u"Arial");
  EXPECT_EQ(t.nHAlign, -4108);
  EXPECT_EQ(t.nVAlign, -4107);
  EXPECT_EQ(t.nValue, 1);
  EXPECT_EQ(t.nUnderline, -4142);
  // The rectangle follows the text box in the same group, so text or font left over from the
  // record before it would show up here.
  EXPECT_EQ(Received()[1].szText[0], 0);
  EXPECT_EQ(Received()[1].szFontName[0], 0);
}

TEST_F(ReadShapesTest, TextAlignmentFallsBackWhenExcelRefusesIt) {
  qm::Shape box = TextBox(u"T", u"hi", 0, 0, 50, 20);
  box.text.orientation = 5;
  m_shapes = {box};
  // Each entry names a member, the number of the call that fails and the error it fails with. A
  // refused alignment gets a fixed value, -4131 or -4160, and neither costs the shape its record
  // nor shows a box.
  m_faults = {{u"TextFrame.HorizontalAlignment", 1, E_FAIL}, {u"TextFrame.VerticalAlignment", 1, E_FAIL}};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].nHAlign, -4131);
  EXPECT_EQ(Received()[0].nVAlign, -4160);
  EXPECT_EQ(Received()[0].nValue, 5);
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
}

TEST_F(ReadShapesTest, FormControlsAndTheirValues) {
  qm::Shape check = FormControl(u"Check", excel::xlCheckBox, 0, 0);
  check.control->value = 1;
  check.hasText = true;
  check.text.text = u"Done";
  qm::Shape list = FormControl(u"List", excel::xlListBox, 0, 30);
  qm::Shape scroll = FormControl(u"Scroll", excel::xlScrollBar, 0, 60);
  scroll.control->value = 42;
  scroll.control->min = 5;
  scroll.control->max = 90;
  qm::Shape none = FormControl(u"DropNone", excel::xlDropDown, 0, 90);
  // This drop-down has a list but no chosen entry, so its text stays empty and its range is not
  // fetched.
  none.control->listFillRange = u"popdowns!$K$4:$K$8";
  qm::Shape third = FormControl(u"DropThird", excel::xlDropDown, 0, 120);
  // The index counts from 1: K4 is red, K5 green and K6 blue, so 3 gives "blue".
  third.control->listIndex = 3;
  third.control->listFillRange = u"popdowns!$K$4:$K$8";
  m_cells = {{"K4", u"red"}, {"K5", u"green"}, {"K6", u"blue"}, {"K7", u"black"}, {"K8", u"white"}};
  m_shapes = {check, list, scroll, none, third};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 5u);
  EXPECT_EQ(Received()[0].nFormControlType, 1);
  EXPECT_EQ(Received()[0].nValue, 1);
  EXPECT_EQ(Text(Received()[0].szText), u"Done");
  EXPECT_EQ(Received()[0].nHAlign, 0);  // controls carry no alignment
  EXPECT_EQ(Received()[1].nFormControlType, 13);
  EXPECT_EQ(Received()[2].nValue, 42);
  EXPECT_EQ(Received()[2].nMin, 5);
  EXPECT_EQ(Received()[2].nMax, 90);
  EXPECT_EQ(Received()[3].nFormControlType, 2);
  EXPECT_TRUE(Text(Received()[3].szText).empty());
  EXPECT_EQ(Text(Received()[4].szText), u"blue");
  EXPECT_EQ(m_excel->CallCount(u"Application.Range"), 1u);
}

TEST_F(ReadShapesTest, FormControlsNeedTheirBit) {
  m_shapes = {FormControl(u"Check", excel::xlCheckBox, 0, 0),
              ActiveX(u"AX", u"IMdcCheckBox", u"1", 0, 40)};
  // 0x07F is 0x17F without the bit 0x100, which covers form controls and ActiveX controls alike.
  ASSERT_EQ(Read(0x07F), 0);
  EXPECT_TRUE(Received().empty());
}

TEST_F(ReadShapesTest, OnlyActiveXCheckBoxesAreSent) {
  // The kind of control is told by the name in the second argument, compared without regard to
  // case. Both check boxes carry nFormControlType 1, as the check box among the form controls
  // does, and the text box is dropped.
  m_shapes = {ActiveX(u"Ticked", u"IMdcCheckBox", u"1", 0, 0), ActiveX(u"Clear", u"imdccheckbox", u"0", 0, 30),
              ActiveX(u"TextBox", u"IMdcText", u"abc", 0, 60)};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].nType, 12);
  EXPECT_EQ(Received()[0].nFormControlType, 1);
  EXPECT_EQ(Received()[0].nValue, 1);
  EXPECT_EQ(Received()[1].nValue, 0);
  EXPECT_EQ(Received()[1].nFormControlType, 1);
}

TEST_F(ReadShapesTest, PictureAndAutoShapeBits) {
  m_shapes = {Picture(u"Photo", 0, 0, 30, 30), Picture(u"Framed", 50, 0, 30, 30, 1), Rect(u"R", 100, 0, 10, 10),
              Chart(u"Chart 1", 200, 0, 60, 30)};
  // Framed is a picture with AutoShape type 1, and that type decides: it goes with the AutoShapes
  // under 0x010 and stays out under the picture bit, yet it is still sent as an image file.
  ASSERT_EQ(Read(0x010), 0);  // AutoShape only
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Text(Received()[0].szPicturePath), PicturesFolder() + u"Framed.png");
  EXPECT_EQ(Received()[1].nAutoShapeType, 1);

  Received().clear();
  ASSERT_EQ(Read(0x020 | 0x040), 0);  // pictures and charts, no AutoShapes
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].nType, 13);
  EXPECT_EQ(Received()[1].nType, 3);
}

TEST_F(ReadShapesTest, ExcelBusyStopsTheReadAndIsPassedUp) {
  // 120 shapes are enough to open the progress window, so its closing can be checked. The names
  // and positions all differ.
  for (int i = 0; i < 120; ++i) m_shapes.push_back(Rect(u"S" + std::u16string(1, u'A' + i / 26) +
                                                            std::u16string(1, u'a' + i % 26), i * 20.0, 0, 10, 10));
  m_faults.push_back({u"Shape.Visible", 4, VBA_E_IGNORE});
  m_zoom = 75;
  // VBA_E_IGNORE is not reported like E_FAIL: the read ends at the fourth shape, leaving its
  // number in m_nShape, and returns the code. The three records already sent stay, the window is
  // closed and the zoom is put back.
  EXPECT_EQ(Read(), VBA_E_IGNORE);
  EXPECT_EQ(Received().size(), 3u);
  EXPECT_EQ(m_nShape, 4);
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
  EXPECT_EQ(m_ui.WindowsClosed().size(), 1u);  // the progress window is gone
  EXPECT_EQ(m_excel->ZoomLog(), (std::vector<double>{100, 75}));
}

TEST_F(ReadShapesTest, ComErrorOnOneShapeIsReportedAndTheRestRead) {
  for (int i = 0; i < 10; ++i) m_shapes.push_back(Rect(u"S" + std::u16string(1, u'a' + i), i * 20.0, 0, 10, 10));
  // The seventh shape loses its record, and its number 7 appears in the message. The reading goes
  // on with the eighth.
  m_faults.push_back({u"Shape.Line", 7, E_FAIL});
  m_ui.Answer(IDOK);
  ASSERT_EQ(Read(), 0);
  EXPECT_EQ(Received().size(), 9u);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  const CString& text = m_ui.MessageBoxes()[0].text;
  EXPECT_EQ(text.Find(u"Quillgrid - AutoShapes Error: "), 0);
  EXPECT_GE(text.Find(u", 7. Throw COM error ..."), 0) << Utf16ToUtf8(text.view());
  EXPECT_EQ(m_ui.MessageBoxes()[0].type & MB_TYPEMASK, MB_OK);

  Received().clear();
  // The fault is still set, so the same shape fails again. With 2 as the last argument it is left
  // out without a message, and the count of boxes stays at the one from before.
  ASSERT_EQ(Read(0x17F, FALSE, 0, 0, 1000, 1000, 2), 0);
  EXPECT_EQ(Received().size(), 9u);
  EXPECT_EQ(m_ui.MessageBoxes().size(), 1u);
}

}  // namespace
}  // namespace shape_test
