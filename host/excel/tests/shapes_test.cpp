// Shapes, group items, shape formats, text frames, controls, ActiveX check boxes, and what
// Copy and CopyPicture put on the clipboard.
#include <cstring>

#include "host/excel/tests/test_util.h"
#include "platform/win/clipboard.h"

namespace qg::host {
namespace {

using namespace testing;
using model::Shape;
using model::ShapeKind;

Shape MakeShape(ShapeKind kind, int32_t type, std::u16string name, double left = 10, double top = 20) {
  Shape s;
  s.kind = kind;
  s.type = type;
  s.name = std::move(name);
  s.left = left;
  s.top = top;
  s.width = 100;
  s.height = 50;
  return s;
}

std::unique_ptr<model::Workbook> Drawing() {
  WorkbookBuilder b;
  auto sheet = b.Sheet(u"S");
  Shape rect = MakeShape(ShapeKind::AutoShape, excel::msoAutoShape, u"Rectangle 1");
  rect.rotation = 30;
  rect.flipH = true;
  rect.line.color = model::Color::FromRgb(model::MakeRgb(255, 0, 0));
  rect.line.weight = 2.25;
  rect.fill.color = model::Color::FromRgb(model::MakeRgb(0, 255, 0));
  rect.fill.transparency = 0.5;
  rect.adjustments = {0.25, 0.75};
  rect.hasText = true;
  rect.text.text = u"Hi there";
  model::Font bold;
  bold.bold = true;
  bold.name = u"Arial";
  rect.text.runs = {{0, 3, bold}, {3, 5, model::Font{}}};
  rect.text.horizontalAlignment = excel::xlCenter;
  rect.text.orientation = excel::msoTextOrientationUpward;
  sheet.AddShape(rect);

  Shape line = MakeShape(ShapeKind::Line, excel::msoLine, u"Line 2");
  line.autoShapeType = excel::msoShapeMixed;
  line.line.endArrowheadStyle = excel::msoArrowheadTriangle;
  line.visible = false;
  sheet.AddShape(line);

  Shape group = MakeShape(ShapeKind::Group, excel::msoGroup, u"Group 3");
  group.autoShapeType = excel::msoShapeMixed;
  Shape conn = MakeShape(ShapeKind::Connector, excel::msoAutoShape, u"Connector 4");
  conn.connector = true;
  conn.connectorType = excel::msoConnectorElbow;
  group.children = {conn, MakeShape(ShapeKind::TextBox, excel::msoTextBox, u"TextBox 5")};
  sheet.AddShape(group);

  Shape drop = MakeShape(ShapeKind::FormControl, excel::msoFormControl, u"Drop Down 6");
  drop.control = model::FormControl{};
  drop.control->controlType = excel::xlDropDown;
  drop.control->listIndex = 3;
  drop.control->listFillRange = u"$K$4:$K$8";
  sheet.AddShape(drop);

  Shape check = MakeShape(ShapeKind::ActiveXControl, excel::msoOLEControlObject, u"CheckBox1");
  check.activeX = model::ActiveXControl{u"{8BD21D40-EC42-11CE-9E0D-00AA006002F3}", u"Forms.CheckBox.1",
                                        u"IMdcCheckBox", u"1", u"Tick"};
  sheet.AddShape(check);

  Shape pic = MakeShape(ShapeKind::Picture, excel::msoPicture, u"Picture 7");
  auto p = std::make_shared<model::Picture>();
  p->bytes = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3});
  p->format = "png";
  pic.picture = p;
  sheet.AddShape(pic);

  Shape chart = MakeShape(ShapeKind::Chart, excel::msoChart, u"Chart 8");
  chart.chart = std::make_shared<model::Chart>();
  sheet.AddShape(chart);
  return b.Build();
}

TEST(Shapes, CollectionByIndexAndName) {
  ExcelHost host(Drawing());
  auto shapes = ActiveSheet(host)->GetShapes();
  EXPECT_EQ(shapes->GetCount(), 7);
  EXPECT_EQ(Utf8(shapes->GetItem(_variant_t(1L))->GetName()), "Rectangle 1");
  EXPECT_EQ(Utf8(shapes->GetItem(_variant_t(u"line 2"))->GetName()), "Line 2");
  EXPECT_EQ(ErrorOf([&] { shapes->GetItem(_variant_t(8L)); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] { shapes->GetItem(_variant_t(0L)); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] { shapes->GetItem(_variant_t(u"Connector 4")); }), E_INVALIDARG);  // inside a group
}

TEST(Shapes, GeometryAndStates) {
  ExcelHost host(Drawing());
  auto shapes = ActiveSheet(host)->GetShapes();
  auto rect = shapes->GetItem(_variant_t(1L));
  EXPECT_EQ(rect->GetLeft(), 10.0f);
  EXPECT_EQ(rect->GetTop(), 20.0f);
  EXPECT_EQ(rect->GetWidth(), 100.0f);
  EXPECT_EQ(rect->GetHeight(), 50.0f);
  EXPECT_EQ(rect->GetRotation(), 30.0f);
  EXPECT_EQ(rect->GetVisible(), excel::msoTrue);
  EXPECT_EQ(rect->GetHorizontalFlip(), excel::msoTrue);
  EXPECT_EQ(rect->GetVerticalFlip(), excel::msoFalse);
  EXPECT_EQ(rect->GetConnector(), excel::msoFalse);
  EXPECT_EQ(rect->GetType(), excel::msoAutoShape);
  EXPECT_EQ(rect->GetAutoShapeType(), excel::msoShapeRectangle);
  auto line = shapes->GetItem(_variant_t(2L));
  EXPECT_EQ(line->GetVisible(), excel::msoFalse);
  EXPECT_EQ(line->GetType(), excel::msoLine);
  EXPECT_EQ(line->GetAutoShapeType(), excel::msoShapeMixed);
}

TEST(Shapes, LineFillAndAdjustments) {
  ExcelHost host(Drawing());
  auto shapes = ActiveSheet(host)->GetShapes();
  auto rect = shapes->GetItem(_variant_t(1L));
  auto l = rect->GetLine();
  EXPECT_EQ(l->GetForeColor()->GetRGB(), 0x0000FF);
  EXPECT_EQ(l->GetWeight(), 2.25f);
  EXPECT_EQ(l->GetVisible(), excel::msoTrue);
  EXPECT_EQ(l->GetDashStyle(), excel::msoLineSolid);
  auto f = rect->GetFill();
  EXPECT_EQ(f->GetForeColor()->GetRGB(), 0x00FF00);
  EXPECT_EQ(f->GetTransparency(), 0.5f);
  auto adj = rect->GetAdjustments();
  EXPECT_EQ(adj->GetCount(), 2);
  EXPECT_EQ(adj->GetItem(2), 0.75f);
  EXPECT_EQ(ErrorOf([&] { adj->GetItem(3); }), E_INVALIDARG);
  auto arrow = shapes->GetItem(_variant_t(2L))->GetLine();
  EXPECT_EQ(arrow->GetEndArrowheadStyle(), excel::msoArrowheadTriangle);
  EXPECT_EQ(arrow->GetBeginArrowheadStyle(), excel::msoArrowheadNone);
  EXPECT_EQ(arrow->GetEndArrowheadLength(), excel::msoArrowheadLengthMedium);
  EXPECT_EQ(arrow->GetForeColor()->GetRGB(), 0);  // automatic lines are black
  // An automatic fill is white.
  EXPECT_EQ(shapes->GetItem(_variant_t(2L))->GetFill()->GetForeColor()->GetRGB(), 0xFFFFFF);
}

TEST(Shapes, GroupItemsAndConnectors) {
  ExcelHost host(Drawing());
  auto shapes = ActiveSheet(host)->GetShapes();
  auto group = shapes->GetItem(_variant_t(3L));
  EXPECT_EQ(group->GetType(), excel::msoGroup);
  auto items = group->GetGroupItems();
  EXPECT_EQ(items->GetCount(), 2);
  auto conn = items->GetItem(_variant_t(1L));
  EXPECT_EQ(Utf8(conn->GetName()), "Connector 4");
  EXPECT_EQ(conn->GetConnector(), excel::msoTrue);
  EXPECT_EQ(conn->GetConnectorFormat()->GetType(), excel::msoConnectorElbow);
  EXPECT_EQ(Utf8(items->GetItem(_variant_t(u"TextBox 5"))->GetName()), "TextBox 5");
  EXPECT_EQ(ErrorOf([&] { items->GetItem(_variant_t(3L)); }), E_INVALIDARG);
  // Members only of groups and connectors.
  auto rect = shapes->GetItem(_variant_t(1L));
  EXPECT_EQ(ErrorOf([&] { rect->GetGroupItems(); }), kMsoWrongShape);
  EXPECT_EQ(ErrorOf([&] { rect->GetConnectorFormat(); }), kMsoWrongShape);
}

TEST(Shapes, TextFrameCharactersAndFonts) {
  ExcelHost host(Drawing());
  auto shapes = ActiveSheet(host)->GetShapes();
  auto tf = shapes->GetItem(_variant_t(1L))->GetTextFrame();
  EXPECT_EQ(tf->GetHorizontalAlignment(), excel::xlCenter);
  EXPECT_EQ(tf->GetVerticalAlignment(), excel::xlTop);
  EXPECT_EQ(tf->GetOrientation(), excel::msoTextOrientationUpward);
  auto all = tf->GetCharacters();
  EXPECT_EQ(all->GetCount(), 8);
  EXPECT_EQ(Utf8(all->GetText()), "Hi there");
  EXPECT_EQ(all->GetFont()->GetBold().vt, VT_NULL);
  auto first = tf->GetCharacters(_variant_t(1L), _variant_t(1L));
  EXPECT_EQ(Utf8(first->GetText()), "H");
  EXPECT_EQ(first->GetFont()->GetBold().boolVal, VARIANT_TRUE);
  EXPECT_EQ(Utf8(first->GetFont()->GetName().ToString()), "Arial");
  EXPECT_EQ(tf->GetCharacters(_variant_t(5L), _variant_t(2L))->GetFont()->GetBold().boolVal, VARIANT_FALSE);
  EXPECT_EQ(Utf8(tf->GetCharacters(_variant_t(4L))->GetText()), "there");
  // No text frame on lines, groups, pictures, charts or ActiveX controls.
  for (long i : {2L, 3L, 5L, 6L, 7L})
    EXPECT_EQ(ErrorOf([&] { shapes->GetItem(_variant_t(i))->GetTextFrame(); }), kXlError) << i;
  // A text box without text has an empty one.
  auto box = shapes->GetItem(_variant_t(3L))->GetGroupItems()->GetItem(_variant_t(2L));
  EXPECT_EQ(Utf8(box->GetTextFrame()->GetCharacters()->GetText()), "");
}

TEST(Shapes, FormControls) {
  ExcelHost host(Drawing());
  auto shapes = ActiveSheet(host)->GetShapes();
  auto drop = shapes->GetItem(_variant_t(4L));
  EXPECT_EQ(drop->GetType(), excel::msoFormControl);
  EXPECT_EQ(drop->GetFormControlType(), excel::xlDropDown);
  auto cf = drop->GetControlFormat();
  EXPECT_EQ(cf->GetListIndex(), 3);
  EXPECT_EQ(Utf8(cf->GetListFillRange()), "$K$4:$K$8");
  EXPECT_EQ(cf->GetMax(), 100);
  EXPECT_EQ(cf->GetMin(), 0);
  auto rect = shapes->GetItem(_variant_t(1L));
  EXPECT_EQ(ErrorOf([&] { rect->GetControlFormat(); }), kXlError);
  EXPECT_EQ(ErrorOf([&] { rect->GetFormControlType(); }), kXlError);
  EXPECT_EQ(ErrorOf([&] { rect->GetOLEFormat(); }), kXlError);
}

TEST(Shapes, ActiveXCheckBoxThroughIDispatch) {
  ExcelHost host(Drawing());
  auto box = ActiveSheet(host)->GetShapes()->GetItem(_variant_t(5L));
  EXPECT_EQ(box->GetType(), excel::msoOLEControlObject);
  auto ole = box->GetOLEFormat();
  EXPECT_EQ(Utf8(ole->GetprogID()), "Forms.CheckBox.1");
  CComPtr<IDispatch> obj = ole->GetObject();
  ASSERT_TRUE(obj);
  _variant_t inner = DispatchGet(obj, u"Object");
  ASSERT_EQ(inner.vt, VT_DISPATCH);
  CComPtr<IDispatch> control(inner.pdispVal);
  CComPtr<ITypeInfo> ti;
  ASSERT_EQ(control->GetTypeInfo(0, 0, &ti), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Utf8(BstrView(name)), "IMdcCheckBox");
  SysFreeString(name);
  _variant_t value = DispatchGet(control, u"Value");
  EXPECT_EQ(value.vt, VT_BOOL);
  EXPECT_EQ(value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(host.CallCount(u"OLEObject.Object"), 1u);
  EXPECT_EQ(host.CallCount(u"Control.Value"), 1u);
  host.FailOn(u"Control.Value", 1, VBA_E_IGNORE);
  HRESULT hr = S_OK;
  try {
    DispatchGet(control, u"Value");
  } catch (const _com_error& e) {
    hr = e.Error();
  }
  EXPECT_EQ(hr, VBA_E_IGNORE);
}

// Reads a registered format's bytes from the clipboard.
std::vector<uint8_t> ClipboardBytes(const char16_t* format) {
  std::vector<uint8_t> out;
  UINT id = RegisterClipboardFormatW(format);
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(id)) {
    auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    out.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

// Leaves the process's clipboard empty after each test.
class ShapeCopy : public ::testing::Test {
 protected:
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
};

TEST_F(ShapeCopy, PictureGoesOnTheClipboardAsItsOwnImage) {
  ExcelHost host(Drawing());
  auto pic = ActiveSheet(host)->GetShapes()->GetItem(_variant_t(u"Picture 7"));
  pic->DoCopy();
  EXPECT_EQ(ClipboardBytes(u"PNG"), (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3}));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatW(u"JFIF")));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
}

TEST_F(ShapeCopy, APictureTheHostCannotReadIsCopiedAsItsFrameAndNoted) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string format;
    bool readable;
  };
  // A BMP of 1 x 1 pixel (24 bits), and the same header cut short.
  std::vector<uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  bmp.resize(54, 0);
  bmp.insert(bmp.end(), {0, 0, 255, 0});
  const std::vector<Case> cases = {{"a BMP", bmp, "bmp", true},
                                   {"a BMP cut short", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20), "bmp", false}};
  for (const Case& k : cases) {
    auto wb = Drawing();
    Shape pic = MakeShape(ShapeKind::Picture, excel::msoPicture, u"Logo");
    auto p = std::make_shared<model::Picture>();
    p->bytes = std::make_shared<std::vector<uint8_t>>(k.bytes);
    p->format = k.format;
    pic.picture = p;
    wb->Sheet(0).shapes.push_back(pic);
    ExcelHost host(std::move(wb));
    ActiveSheet(host)->GetShapes()->GetItem(_variant_t(u"Logo"))->DoCopy();  // succeeds either way
    const std::vector<uint8_t> png = ClipboardBytes(u"PNG");
    EXPECT_EQ(!png.empty() && png[1] == 'P', k.readable) << k.what;
    EXPECT_EQ(IsClipboardFormatAvailable(CF_METAFILEPICT) != 0, !k.readable) << k.what;
    const auto problems = host.PictureProblems();
    ASSERT_EQ(problems.size(), k.readable ? 0u : 1u) << k.what;
    if (!k.readable) {
      EXPECT_EQ(problems[0].name, u"Logo");
      EXPECT_EQ(problems[0].reason, "the BMP data cannot be read");
    }
  }
}

// A renderer that draws every shape as the same tiny metafile.
struct FixedRenderer : IShapePictureRenderer {
  int calls = 0;
  std::optional<std::vector<uint8_t>> RenderMetafile(const model::Workbook&, const model::Shape&, double,
                                                     double) override {
    ++calls;
    // A standard metafile header (9 words) and the end record.
    std::vector<uint8_t> wmf = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0,
                                3, 0, 0, 0, 0, 0};
    return wmf;
  }
};

TEST_F(ShapeCopy, OtherShapesNeedTheRenderer) {
  ExcelHost host(Drawing());
  host.SetPictureRenderer(nullptr);  // the default one draws them
  auto shapes = ActiveSheet(host)->GetShapes();
  auto chart = shapes->GetItem(_variant_t(u"Chart 8"));
  EXPECT_EQ(ErrorOf([&] { chart->DoCopyPicture(vtMissing(), vtMissing()); }), kXlError);
  EXPECT_EQ(ErrorOf([&] { shapes->GetItem(_variant_t(3L))->DoCopy(); }), kXlError);

  auto renderer = std::make_shared<FixedRenderer>();
  host.SetPictureRenderer(renderer);
  chart->DoCopyPicture(vtMissing(), vtMissing());
  EXPECT_EQ(renderer->calls, 1);
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
  ASSERT_TRUE(pict);
  EXPECT_EQ(pict->mm, 8);                 // MM_ANISOTROPIC
  EXPECT_EQ(pict->xExt, 3528);            // 100 points in HIMETRIC
  EXPECT_EQ(pict->yExt, 1764);
  EXPECT_EQ(GetMetaFileBitsEx(pict->hMF, 0, nullptr), 24u);
  GlobalUnlock(GetClipboardData(CF_METAFILEPICT));
  CloseClipboard();
  EXPECT_EQ(ErrorOf([&] { chart->DoCopyPicture(vtMissing(), _variant_t(long(excel::xlBitmap))); }), E_NOTIMPL);
}

TEST_F(ShapeCopy, WithoutClipboardNothingIsCopied) {
  ExcelHost host(Drawing());
  host.SetClipboard(nullptr);
  auto pic = ActiveSheet(host)->GetShapes()->GetItem(_variant_t(u"Picture 7"));
  EXPECT_EQ(ErrorOf([&] { pic->DoCopy(); }), E_NOTIMPL);
}

}  // namespace
}  // namespace qg::host
