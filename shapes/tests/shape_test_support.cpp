/*
 * Builds the fixtures that let shape reading run inside a single test process. SetUp gives a test
 * its own folder, registry values, UI driver and add-in. Read then calls Prepare to turn the
 * fixture's shapes, cells and planned faults into a host workbook, and runs ReadShapes on its
 * active sheet. Records sent to the companion window arrive as WM_COPYDATA messages and collect in
 * the list behind Received. That list, the window and the program folder last for the whole
 * process, so SetUp empties the list and makes a fresh subfolder.
 */
#include "shapes/tests/shape_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/model/builder.h"
#include "host/excel/shape_renderer.h"
#include "options/registry.h"
#include "platform/win/registry.h"
#include "base/utf.h"
#include "platform/win/window.h"

namespace shape_test {

namespace {

// The library's renderer, noting the zoom of the active sheet at each drawing.
class ZoomNotingRenderer : public qg::host::IShapePictureRenderer {
 public:
  explicit ZoomNotingRenderer(std::vector<int32_t>* zooms) : m_zooms(zooms) {}
  std::optional<std::vector<uint8_t>> RenderMetafile(const qm::Workbook& wb, const qm::Shape& shape, double w,
                                                     double h) override {
    // The zoom is taken before the drawing is handed on, so the list shows the view as it stood
    // when the renderer was called. Without an active sheet nothing is noted, but the shape is
    // still drawn.
    if (const qm::Worksheet* ws = wb.ActiveSheet()) m_zooms->push_back(ws->view.zoomScale);
    return m_inner->RenderMetafile(wb, shape, w, h);
  }

 private:
  // Not owned: it points at the fixture's m_zoomAtCopy, which must outlive this renderer.
  std::vector<int32_t>* m_zooms;
  std::shared_ptr<qg::host::IShapePictureRenderer> m_inner = qg::picture::MakeShapePictureRenderer();
};

LRESULT CompanionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    EXPECT_EQ(data->cbData, kShapeRecordSize);
    if (data->cbData == kShapeRecordSize) {
      ShapeRecord r;
      // The bytes belong to the sender and are valid only while the message is handled, so the
      // record is copied out before it is stored.
      std::memcpy(&r, data->lpData, sizeof(r));
      Received().push_back(r);
    }
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// One private folder for the whole test program: registry, documents and pictures live there.
// Kept on the heap so that it outlives the clean-up at exit.
const fs::path* g_programFolder = nullptr;

// The static initializer runs once, on the first call; later calls return the same path. The
// process id in the name keeps test programs running at the same time apart, and leftovers under a
// reused id are removed first.
fs::path ProgramFolder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("qg_shapes_test_" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p / "home" / "Documents");
    setenv("HOME", (p / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (p / "home" / ".config").c_str(), 1);
    RegSetDatabasePath((p / "registry.sqlite3").string());
    g_programFolder = new fs::path(p);
    return p;
  }();
  return folder;
}

// Removes the program folder at exit; the pointer stays null if no test ever asked for the folder.
// The error_code overload keeps a failed removal from throwing out of a destructor.
struct CleanUp {
  ~CleanUp() {
    if (!g_programFolder) return;
    std::error_code ec;
    fs::remove_all(*g_programFolder, ec);
  }
} g_cleanUp;

}  // namespace

std::vector<ShapeRecord>& Received() {
  static std::vector<ShapeRecord> records;
  return records;
}

// One window serves all tests of the process, and its procedure appends to the shared list.
HWND CompanionWindow() {
  static HWND window = [] {
    const std::u16string cls = u"ShapeTestCompanion";
    WNDCLASSW wc{};
    wc.lpfnWndProc = CompanionProc;
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);
    const std::u16string caption = Utf8ToUtf16("shape test companion " + std::to_string(getpid()));
    return CreateWindowExW(0, cls.c_str(), caption.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }();
  return window;
}

std::u16string Text(const WCHAR* field) { return std::u16string(field); }
std::string Utf8(const WCHAR* field) { return Utf16ToUtf8(field); }

// The common base of the shape builders: it sets name, box, line and fill, and the others then
// overwrite kind and type for their own sort of shape.
qm::Shape AutoShape(std::u16string name, int32_t autoShapeType, double left, double top, double width,
                    double height) {
  qm::Shape s;
  s.kind = qm::ShapeKind::AutoShape;
  s.type = excel::msoAutoShape;
  s.autoShapeType = autoShapeType;
  s.name = std::move(name);
  s.left = left;
  s.top = top;
  s.width = width;
  s.height = height;
  s.line.color = qm::Color::FromRgb(qm::kBlack);
  s.fill.color = qm::Color::FromRgb(qm::MakeRgb(68, 114, 196));
  return s;
}

qm::Shape Rect(std::u16string name, double left, double top, double width, double height) {
  return AutoShape(std::move(name), excel::msoShapeRectangle, left, top, width, height);
}

// Starting from Rect leaves autoShapeType at rectangle, while kind and type become those of a text
// box.
qm::Shape TextBox(std::u16string name, std::u16string text, double left, double top, double width, double height) {
  qm::Shape s = Rect(std::move(name), left, top, width, height);
  s.kind = qm::ShapeKind::TextBox;
  s.type = excel::msoTextBox;
  s.hasText = true;
  s.text.text = std::move(text);
  s.text.defaultFont.name = u"Arial";
  s.text.defaultFont.size = 14;
  s.text.defaultFont.bold = true;
  s.text.defaultFont.color = qm::Color::FromRgb(0x0000FF);
  s.text.horizontalAlignment = -4108;
  s.text.verticalAlignment = -4107;
  return s;
}

qm::Shape Line(std::u16string name, double left, double top, double width, double height) {
  qm::Shape s = AutoShape(std::move(name), excel::msoShapeMixed, left, top, width, height);
  s.kind = qm::ShapeKind::Line;
  s.type = excel::msoLine;
  s.line.endArrowheadStyle = excel::msoArrowheadTriangle;
  return s;
}

qm::Shape Picture(std::u16string name, double left, double top, double width, double height, int32_t ast,
                  std::string format, std::string bytes) {
  qm::Shape s = AutoShape(std::move(name), ast, left, top, width, height);
  s.kind = qm::ShapeKind::Picture;
  s.type = excel::msoPicture;
  auto picture = std::make_shared<qm::Picture>();
  picture->format = std::move(format);
  // The bytes are taken as they are and not checked against the format, so placeholder text can
  // stand for an image.
  picture->bytes = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
  s.picture = picture;
  return s;
}

qm::Shape Chart(std::u16string name, double left, double top, double width, double height) {
  qm::Shape s = AutoShape(std::move(name), excel::msoShapeMixed, left, top, width, height);
  s.kind = qm::ShapeKind::Chart;
  s.type = excel::msoChart;
  auto chart = std::make_shared<qm::Chart>();
  chart->chartType = qm::xlc::xlColumnClustered;
  chart->hasLegend = true;
  qm::ChartSeries series;
  series.name = u"Sales";
  series.categories = {u"A", u"B", u"C"};
  series.values = {3, 5, 4};
  chart->series = {series};
  s.chart = chart;
  return s;
}

// The group's box is the smallest one around its members. Members at (10, 20) sized 30 by 40 and
// at (50, 10) sized 20 by 20 give left 10, top 10, right 70, bottom 60, hence width 60 and height
// 50. At least one member is needed, because the box starts inside out. Members keep their own
// coordinates; they are not made relative to the group.
qm::Shape Group(std::u16string name, std::vector<qm::Shape> members) {
  qm::Shape g = AutoShape(std::move(name), excel::msoShapeMixed, 0, 0, 0, 0);
  g.kind = qm::ShapeKind::Group;
  g.type = excel::msoGroup;
  double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
  for (const auto& m : members) {
    l = std::min(l, m.left);
    t = std::min(t, m.top);
    r = std::max(r, m.left + m.width);
    b = std::max(b, m.top + m.height);
  }
  g.left = l;
  g.top = t;
  g.width = r - l;
  g.height = b - t;
  // Moved only after the loop, which still reads the members.
  g.children = std::move(members);
  return g;
}

qm::Shape FormControl(std::u16string name, int32_t controlType, double left, double top) {
  qm::Shape s = AutoShape(std::move(name), excel::msoShapeMixed, left, top, 80, 20);
  s.kind = qm::ShapeKind::FormControl;
  s.type = excel::msoFormControl;
  // The control has to be in place before its type can be set through it.
  s.control = qm::FormControl{};
  s.control->controlType = controlType;
  return s;
}

qm::Shape ActiveX(std::u16string name, std::u16string typeName, std::u16string value, double left, double top) {
  qm::Shape s = AutoShape(std::move(name), excel::msoShapeMixed, left, top, 80, 20);
  s.kind = qm::ShapeKind::ActiveXControl;
  s.type = excel::msoOLEControlObject;
  s.activeX = qm::ActiveXControl{};
  s.activeX->typeName = std::move(typeName);
  s.activeX->value = std::move(value);
  return s;
}

void ShapeReaderTest::SetUp() {
  const fs::path program = ProgramFolder();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a test (the benchmark) there is no test name.
  std::string leaf = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("benchmark");
  // Parameterized tests have slashes in their names, which would nest folders:
  // "Sizes/ReaderTest.Reads/0" becomes "Sizes_ReaderTest.Reads_0".
  for (char& c : leaf) {
    if (c == '/') c = '_';
  }
  m_dir = program / leaf;
  // A test repeated in the same process gets the same folder name, so files from the earlier run
  // are removed.
  fs::remove_all(m_dir);
  fs::create_directories(m_dir / "pics");
  // The key must be set before the two profile writes below. The registry is shared by the
  // program's tests, so both values are written afresh for each.
  CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
  CRegistry::WriteProfileString(kGlobalSection, u"PicturesFolder", PicturesFolder().c_str());
  CRegistry::WriteProfileString(kGlobalSection, u"CurDrawingFolder", nullptr);

  Received().clear();
  m_guard = std::make_unique<CUiDriverGuard>(m_ui);
  m_module = std::make_unique<CModuleStateGuard>(QuillgridResources());
  m_addin = new CXQGAddin();
  // This reference is given back by Release in TearDown.
  m_addin->AddRef();
  m_addin->m_nExcelVersion = 16;
  m_addin->m_bSupportWMF = 1;
  m_link = new CSignalDialog(m_addin);
  m_link->m_hCompanion = CompanionWindow();
  // The add-in only borrows the link here; the fixture deletes it in TearDown.
  m_addin->m_pSignalDlg = m_link;
}

// Takes things down from the outside in: the add-in lets go of the link before it is deleted, and
// of the application before the host goes. The resource and driver guards end last, in reverse
// order of their creation.
void ShapeReaderTest::TearDown() {
  m_addin->m_pSignalDlg = nullptr;
  delete m_link;
  m_addin->m_spApp = nullptr;
  m_addin->Release();
  m_excel.reset();
  m_module.reset();
  m_guard.reset();
  // A problem the UI driver noted fails the test even if its own checks passed.
  EXPECT_TRUE(m_ui.Problems().empty());
}

std::u16string ShapeReaderTest::PicturesFolder() const { return Utf8ToUtf16((m_dir / "pics").string() + "/"); }

// Can be called again within a test: shapes, cells and faults are only read, so a second call
// builds a new host from their current contents.
CComPtr<excel::_Worksheet> ShapeReaderTest::Prepare() {
  qm::WorkbookBuilder builder(m_workbookName.str(), m_workbookPath.str());
  qm::SheetBuilder sheet = builder.Sheet(u"Sheet1");
  sheet.Zoom(m_zoom);
  for (const auto& [cell, text] : m_cells) sheet.Value(cell, std::u16string_view(text));
  for (const qm::Shape& s : m_shapes) sheet.AddShape(s);
  // Drops the reference to the previous host's application before the assignment below destroys
  // that host.
  m_addin->m_spApp = nullptr;
  m_excel = std::make_unique<qg::host::ExcelHost>(builder.Build());
  m_excel->SetVersion(m_version);
  // Zooms noted under an earlier host would otherwise mix with those of the new one.
  m_zoomAtCopy.clear();
  m_excel->SetPictureRenderer(std::make_shared<ZoomNotingRenderer>(&m_zoomAtCopy));
  for (const Fault& f : m_faults) m_excel->FailOn(f.member, f.nth, f.hr);
  m_addin->m_spApp = m_excel->Application();

  CComPtr<IDispatch> active = m_excel->Application()->GetActiveSheet();
  return CComPtr<excel::_Worksheet>(active);
}

LONG ShapeReaderTest::Read(int importObj, BOOL selectedRange, double left, double top, double width, double height,
                           int funcState) {
  CComPtr<excel::_Worksheet> worksheet = Prepare();
  // Reset so that a count from an earlier Read cannot pass for the result of this one.
  m_nShape = -1;
  // ReadShapes takes selectedRange between top and width, unlike Read. Numbers convert silently,
  // so a swapped argument would still compile.
  return ReadShapes(m_addin, worksheet, &m_nShape, funcState, importObj, left, top, selectedRange, width, height,
                    m_workbookPath, m_workbookName);
}

}  // namespace shape_test
