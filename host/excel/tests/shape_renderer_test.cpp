// The renderer wired into the Excel stand-in: Shape.CopyPicture of a chart puts this library's
// metafile on the clipboard, and it plays back into the chart's colours.
#include <gtest/gtest.h>

#include "host/excel/host.h"
#include "host/excel/shape_renderer.h"
#include "host/model/builder.h"
#include "host/picture/chart_picture.h"
#include "platform/win/clipboard.h"
#include "platform/win/gdi.h"

namespace qm = qg::model;

namespace {

qm::Shape ChartShape() {
  qm::Shape s;
  s.kind = qm::ShapeKind::Chart;
  s.type = 3;
  s.autoShapeType = -2;
  s.name = u"Chart 1";
  s.width = 300;
  s.height = 150;
  auto chart = std::make_shared<qm::Chart>();
  chart->chartType = qm::xlc::xlPie;
  qm::ChartSeries series;
  series.values = {1, 1};
  series.categories = {u"a", u"b"};
  chart->series = {series};
  s.chart = chart;
  return s;
}

TEST(HostRenderer, CopyPictureOfAChartPlaysBackInItsColours) {
  qm::WorkbookBuilder b;
  b.Sheet(u"S").AddShape(ChartShape());
  qg::host::ExcelHost host(b.Build());
  host.SetPictureRenderer(qg::picture::MakeShapePictureRenderer());
  CComPtr<IDispatch> active = host.Application()->GetActiveSheet();
  CComPtr<excel::_Worksheet> sheet(active);
  CComPtr<excel::Shape> shape = sheet->GetShapes()->GetItem(_variant_t(1L));
  shape->DoCopyPicture(vtMissing(), vtMissing());

  ASSERT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
  ASSERT_NE(mfp, nullptr);
  EXPECT_EQ(mfp->xExt, 10583);  // 300 points in HIMETRIC
  HDC dc = CreateCompatibleDC(nullptr);
  SetMapMode(dc, mfp->mm);
  SetViewportExtEx(dc, 400, 200, nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = qg_win::MakeBitmapInfoHeader32(400, 200);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  EXPECT_TRUE(PlayMetaFile(dc, mfp->hMF));
  GlobalUnlock(GetClipboardData(CF_METAFILEPICT));
  EmptyClipboard();
  CloseClipboard();
  int first = 0, second = 0;
  const auto* px = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < 400 * 200; ++i) {
    const uint32_t c = RGB(px[4 * i + 2], px[4 * i + 1], px[4 * i]);
    first += c == qg::picture::DefaultSeriesColor(0);
    second += c == qg::picture::DefaultSeriesColor(1);
  }
  EXPECT_GT(first, 3000);
  EXPECT_NEAR(first, second, first / 10);  // two equal slices
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST(HostRenderer, PicturesAreDrawnToo) {
  auto renderer = qg::picture::MakeShapePictureRenderer();
  qm::Workbook wb;
  qm::Shape pic;
  pic.kind = qm::ShapeKind::Picture;
  pic.width = pic.height = 10;
  // Without data: its frame (a picture Copy cannot read is copied so).
  EXPECT_TRUE(renderer->RenderMetafile(wb, pic, 10, 10).has_value());
  qm::Shape rect;
  rect.width = 10;
  rect.height = 5;
  auto same = renderer->RenderMetafile(wb, rect, 10, 5);
  auto other = renderer->RenderMetafile(wb, rect, 20, 5);
  ASSERT_TRUE(same && other);
  EXPECT_NE(*same, *other);
}

}  // namespace
