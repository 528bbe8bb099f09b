// Application, Workbook, Worksheet, PageSetup, Window and COMAddIns.
#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using namespace testing;
using model::RangeRef;

std::unique_ptr<model::Workbook> TwoSheets() {
  WorkbookBuilder b(u"Report.xlsx", u"/data/books");
  b.Sheet(u"Data").Value("A1", 1.0).Select("B2:C3,E5", "C3").Zoom(75);
  b.Sheet(u"Other").Value("B2", u"x");
  return b.Build();
}

TEST(Application, VersionIsSettable) {
  ExcelHost host;
  EXPECT_EQ(Utf8(host.Application()->GetVersion()), "16.0");
  host.SetVersion(u"11.0");
  EXPECT_EQ(Utf8(host.Application()->GetVersion()), "11.0");
}

TEST(Application, WithoutWorkbookAnswersNothing) {
  ExcelHost host;
  auto app = host.Application();
  EXPECT_EQ(app->GetWorkbooks()->GetCount(), 0);
  EXPECT_FALSE(app->GetActiveWorkbook());
  EXPECT_FALSE(app->GetActiveSheet());
  EXPECT_FALSE(app->GetSelection());
  EXPECT_FALSE(app->GetActiveWindow());
  EXPECT_EQ(ErrorOf([&] { app->GetRange(_variant_t(u"A1")); }), kXlError);
}

TEST(Application, ActiveSheetAnswersWorksheetThroughIDispatch) {
  ExcelHost host(TwoSheets());
  CComPtr<IDispatch> d = host.Application()->GetActiveSheet();
  ASSERT_TRUE(d);
  CComPtr<excel::_Worksheet> ws(d);
  ASSERT_TRUE(ws);
  EXPECT_EQ(Utf8(ws->GetName()), "Data");
  CComPtr<excel::Range> notRange(d);
  EXPECT_FALSE(notRange);
  // The type information names Excel's class.
  CComPtr<ITypeInfo> ti;
  ASSERT_EQ(d->GetTypeInfo(0, 0, &ti), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Utf8(BstrView(name)), "Worksheet");
  SysFreeString(name);
}

// A chart sheet and a dialog sheet are no worksheets: ActiveSheet answers Excel's Chart and
// DialogSheet objects, which have no _Worksheet interface; an Excel 4 macro sheet is a Worksheet.
TEST(Application, ActiveSheetAnswersTheKindOfSheet) {
  const struct {
    model::SheetKind kind;
    const char* typeName;
    bool worksheet;
  } cases[] = {
      {model::SheetKind::Worksheet, "Worksheet", true},
      {model::SheetKind::Macro, "Worksheet", true},
      {model::SheetKind::Chart, "Chart", false},
      {model::SheetKind::Dialog, "DialogSheet", false},
  };
  for (const auto& c : cases) {
    auto book = TwoSheets();
    book->Sheet(size_t(book->activeSheet)).kind = c.kind;
    ExcelHost host(std::move(book));
    CComPtr<IDispatch> d = host.Application()->GetActiveSheet();
    ASSERT_TRUE(d) << c.typeName;
    CComPtr<ITypeInfo> ti;
    ASSERT_EQ(d->GetTypeInfo(0, 0, &ti), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Utf8(BstrView(name)), c.typeName);
    SysFreeString(name);
    excel::_Worksheet* ws = nullptr;
    EXPECT_EQ(d->QueryInterface(excel::_Worksheet::iid, reinterpret_cast<void**>(&ws)),
              c.worksheet ? S_OK : E_NOINTERFACE)
        << c.typeName;
    if (ws) ws->Release();
  }
}

TEST(Application, WorkbookIdentity) {
  ExcelHost host(TwoSheets());
  WorkbookBuilder unsaved(u"Book2", u"");
  unsaved.Sheet(u"Sheet1");
  host.AddWorkbook(unsaved.Build());
  auto app = host.Application();
  EXPECT_EQ(app->GetWorkbooks()->GetCount(), 2);
  auto wb = app->GetActiveWorkbook();
  EXPECT_EQ(Utf8(wb->GetName()), "Book2");
  EXPECT_EQ(Utf8(wb->GetPath()), "");
  EXPECT_EQ(Utf8(wb->GetFullName()), "Book2");
  host.ActivateWorkbook(0);
  wb = app->GetActiveWorkbook();
  EXPECT_EQ(Utf8(wb->GetName()), "Report.xlsx");
  EXPECT_EQ(Utf8(wb->GetPath()), "/data/books");
  EXPECT_EQ(Utf8(wb->GetFullName()), "/data/books/Report.xlsx");
  wb->DoSave();
  wb->DoSave();
  EXPECT_EQ(host.SaveCount(0), 2u);
  EXPECT_EQ(host.SaveCount(1), 0u);
}

TEST(Application, ColorsAreThePalette) {
  WorkbookBuilder b;
  b.Sheet(u"S");
  b.PaletteColor(3, model::MakeRgb(1, 2, 3));
  ExcelHost host(b.Build());
  auto wb = host.Application()->GetActiveWorkbook();
  _variant_t red = wb->GetColors(_variant_t(3L));
  EXPECT_EQ(red.vt, VT_I4);
  EXPECT_EQ(red.lVal, 0x030201);
  EXPECT_EQ(long(wb->GetColors(_variant_t(1L))), 0);
  EXPECT_EQ(long(wb->GetColors(_variant_t(2L))), 0xFFFFFF);
  EXPECT_EQ(long(wb->GetColors(_variant_t(56L))), 0x333333);
  EXPECT_EQ(ErrorOf([&] { wb->GetColors(_variant_t(57L)); }), kXlError);
  EXPECT_EQ(ErrorOf([&] { wb->GetColors(_variant_t(0L)); }), kXlError);
}

TEST(Application, ScreenUpdatingIsRecorded) {
  ExcelHost host(TwoSheets());
  auto app = host.Application();
  EXPECT_EQ(app->GetScreenUpdating(), VARIANT_TRUE);
  app->PutScreenUpdating(VARIANT_FALSE);
  EXPECT_EQ(app->GetScreenUpdating(), VARIANT_FALSE);
  app->PutScreenUpdating(VARIANT_TRUE);
  EXPECT_EQ(host.ScreenUpdatingLog(), (std::vector<bool>{false, true}));
}

TEST(Application, ZoomComesFromTheSheetViewAndIsRecorded) {
  ExcelHost host(TwoSheets());
  auto win = host.Application()->GetActiveWindow();
  _variant_t z = win->GetZoom();
  EXPECT_EQ(z.vt, VT_R8);
  EXPECT_EQ(z.dblVal, 75.0);
  win->PutZoom(_variant_t(100L));
  EXPECT_EQ(double(win->GetZoom()), 100.0);
  win->PutZoom(_variant_t(75.0));
  EXPECT_EQ(host.ZoomLog(), (std::vector<double>{100.0, 75.0}));
  EXPECT_EQ(ErrorOf([&] { win->PutZoom(_variant_t(5L)); }), kXlError);
  EXPECT_EQ(host.ZoomLog().size(), 2u);
}

TEST(Application, SelectionIsTheSavedSelectionOrAShapeOrNothing) {
  auto wb = TwoSheets();
  model::Shape rect;
  rect.name = u"Rectangle 1";
  wb->Sheet(0).shapes.push_back(rect);
  ExcelHost host(std::move(wb));
  auto app = host.Application();
  CComPtr<excel::Range> sel(app->GetSelection());
  ASSERT_TRUE(sel);
  EXPECT_EQ(Address(sel), "$B$2:$C$3,$E$5");
  EXPECT_EQ(sel->GetAreas()->GetCount(), 2);

  host.SelectShape(u"Rectangle 1");
  CComPtr<IDispatch> d = app->GetSelection();
  ASSERT_TRUE(d);
  EXPECT_FALSE(CComPtr<excel::Range>(d));
  CComPtr<excel::Shape> shape(d);
  ASSERT_TRUE(shape);
  EXPECT_EQ(Utf8(shape->GetName()), "Rectangle 1");

  host.SelectNothing();
  EXPECT_FALSE(app->GetSelection());
  host.SelectCells();
  EXPECT_TRUE(app->GetSelection());
}

TEST(Application, RangeReachesOtherSheetsWorksheetRangeDoesNot) {
  ExcelHost host(TwoSheets());
  auto app = host.Application();
  CComPtr<excel::Range> r = app->GetRange(_variant_t(u"Other!B2"));
  EXPECT_EQ(Utf8(r->GetText().ToString()), "x");
  EXPECT_EQ(ErrorOf([&] { ActiveSheet(host)->GetRange(_variant_t(u"Other!B2")); }), kXlError);
  EXPECT_EQ(Address(ActiveSheet(host)->GetRange(_variant_t(u"Data!A1:B2"))), "$A$1:$B$2");
}

TEST(Application, ComAddInsEmptyByDefaultAndItemFailsWhenMissing) {
  ExcelHost host(TwoSheets());
  auto addins = host.Application()->GetCOMAddIns();
  EXPECT_EQ(addins->GetCount(), 0);
  EXPECT_EQ(ErrorOf([&] { addins->GetItem(_variant_t(u"QuillgridPW.Connect")); }), DISP_E_BADINDEX);

  host.AddComAddIn(u"QuillgridPW.Connect", CComPtr<IDispatch>(host.Application().p()));
  host.AddComAddIn(u"Other.Addin", nullptr);
  EXPECT_EQ(addins->GetCount(), 2);
  auto item = addins->GetItem(_variant_t(u"quillgridpw.connect"));
  EXPECT_EQ(Utf8(item->GetProgId()), "QuillgridPW.Connect");
  EXPECT_TRUE(item->GetObject());
  EXPECT_FALSE(addins->GetItem(_variant_t(2L))->GetObject());
  EXPECT_EQ(ErrorOf([&] { addins->GetItem(_variant_t(3L)); }), DISP_E_BADINDEX);
}

// Objects keep what they answer from alive, as COM objects keep their server alive.
TEST(Application, ObjectsOutliveTheHost) {
  CComPtr<excel::Range> r;
  CComPtr<excel::_Application> app;
  {
    ExcelHost host(TwoSheets());
    app = host.Application();
    r = RangeOf(host, u"B2:C3");
  }
  EXPECT_EQ(Address(r), "$B$2:$C$3");
  EXPECT_EQ(Utf8(r->GetItem(_variant_t(1L), _variant_t(1L))->GetText().ToString()), "");
  EXPECT_EQ(Utf8(app->GetActiveWorkbook()->GetName()), "Report.xlsx");
}

TEST(Worksheet, PageSetupPrintAreaAndGridlines) {
  WorkbookBuilder b;
  b.Sheet(u"Plan").PrintGridlines(true);
  b.Sheet(u"My Sheet");
  b.PrintArea(0, u"$A$1:$F$20");
  b.PrintArea(1, u"$A$1:$B$2,$D$4");
  ExcelHost host(b.Build());
  auto ps = ActiveSheet(host)->GetPageSetup();
  EXPECT_EQ(Utf8(ps->GetPrintArea()), "$A$1:$F$20");
  EXPECT_EQ(ps->GetPrintGridlines(), VARIANT_TRUE);
  // Worksheet.Range of the print-area text gives the print area.
  EXPECT_EQ(Address(ActiveSheet(host)->GetRange(_variant_t(ps->GetPrintArea()))), "$A$1:$F$20");
  host.ActiveWorkbook().activeSheet = 1;
  ps = ActiveSheet(host)->GetPageSetup();
  EXPECT_EQ(Utf8(ps->GetPrintArea()), "$A$1:$B$2,$D$4");
  EXPECT_EQ(ps->GetPrintGridlines(), VARIANT_FALSE);
  // Print_Area is also reachable by name.
  EXPECT_EQ(Address(ActiveSheet(host)->GetRange(_variant_t(u"Print_Area"))), "$A$1:$B$2,$D$4");
}

TEST(Worksheet, NoPrintAreaIsEmptyText) {
  WorkbookBuilder b;
  b.Sheet(u"Plan");
  ExcelHost host(b.Build());
  EXPECT_EQ(Utf8(ActiveSheet(host)->GetPageSetup()->GetPrintArea()), "");
}

}  // namespace
}  // namespace qg::host
