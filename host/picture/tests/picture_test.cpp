// The metafile writer, shape outlines and the chart renderer, checked by walking the records
// written and by playing them into a bitmap with the GDI layer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "host/picture/chart_picture.h"
#include "host/picture/shape_picture.h"
#include "host/picture/wmf_writer.h"
#include "platform/win/gdi.h"

namespace qp = qg::picture;
namespace qm = qg::model;

namespace {

uint16_t U16(const std::vector<uint8_t>& b, std::size_t i) { return static_cast<uint16_t>(b[i] | (b[i + 1] << 8)); }
uint32_t U32(const std::vector<uint8_t>& b, std::size_t i) { return U16(b, i) | (static_cast<uint32_t>(U16(b, i + 2)) << 16); }

// The records of a metafile: (function, parameter words).
std::vector<std::pair<uint16_t, std::vector<int16_t>>> Records(const std::vector<uint8_t>& wmf) {
  std::vector<std::pair<uint16_t, std::vector<int16_t>>> out;
  std::size_t at = 18;
  while (at + 6 <= wmf.size()) {
    const uint32_t words = U32(wmf, at);
    const uint16_t fn = U16(wmf, at + 4);
    EXPECT_GE(words, 3u);
    EXPECT_LE(at + 2 * words, wmf.size());
    if (words < 3 || at + 2 * words > wmf.size()) break;
    std::vector<int16_t> params;
    for (uint32_t i = 3; i < words; ++i) params.push_back(static_cast<int16_t>(U16(wmf, at + 2 * i)));
    out.emplace_back(fn, params);
    at += 2 * words;
    if (fn == 0) break;
  }
  EXPECT_EQ(at, wmf.size()) << "records must end exactly at the end of the data";
  return out;
}

// A played picture: a w x h bitmap drawn as the picture export draws a clipboard metafile.
class Played {
 public:
  Played(const qp::MetafilePicture& pic, int w, int h) : m_w(w), m_h(h) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, w, h, nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = qg_win::MakeBitmapInfoHeader32(w, h);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    RECT r{0, 0, w, h};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, white);
    DeleteObject(white);
    RestoreDC(dc, -1);
    m_ok = qg_win::PlayMetafileBits(dc, pic.wmf.data(), pic.wmf.size());
    const auto* p = static_cast<const uint8_t*>(bits);
    m_pixels.assign(p, p + static_cast<std::size_t>(w) * h * 4);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  bool ok() const { return m_ok; }
  uint32_t At(int x, int y) const {  // 0x00BBGGRR, row 0 at the top
    const uint8_t* p = &m_pixels[(static_cast<std::size_t>(m_h - 1 - y) * m_w + x) * 4];
    return RGB(p[2], p[1], p[0]);
  }
  int Count(uint32_t c) const {
    int n = 0;
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) n += At(x, y) == c;
    return n;
  }
  const std::vector<uint8_t>& pixels() const { return m_pixels; }

 private:
  int m_w, m_h;
  bool m_ok = false;
  std::vector<uint8_t> m_pixels;
};

TEST(WmfWriter, HeaderCountsSizeObjectsAndLargestRecord) {
  qp::WmfWriter w;
  w.SetWindowExt(100, 50);
  const int pen = w.CreatePen(qp::kPenSolid, 3, 0x0000FF);
  const int brush = w.CreateBrush(qp::kBrushSolid, 0x00FF00);
  EXPECT_EQ(pen, 0);
  EXPECT_EQ(brush, 1);
  w.DeleteObject(pen);
  EXPECT_EQ(w.CreateBrush(qp::kBrushNull, 0), 0);  // the freed slot is reused
  w.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::vector<uint8_t> b = w.Finish();
  EXPECT_EQ(U16(b, 0), 1);
  EXPECT_EQ(U16(b, 2), 9);
  EXPECT_EQ(U16(b, 4), 0x0300);
  EXPECT_EQ(U32(b, 6) * 2, b.size());
  EXPECT_EQ(U16(b, 10), 2);              // objects in the table at once
  EXPECT_EQ(U32(b, 12), 3u + 1 + 2 * 4);  // the polygon is the largest record
  const auto recs = Records(b);
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.back().first, qp::kMetaEof);
}

TEST(WmfWriter, CoordinatesAreClampedToSixteenBits) {
  qp::WmfWriter w;
  w.Rectangle(-100000, 0, 100000, 40000);
  const auto recs = Records(w.Finish());
  ASSERT_EQ(recs[0].first, qp::kMetaRectangle);
  EXPECT_EQ(recs[0].second, (std::vector<int16_t>{32767, 32767, 0, -32768}));
}

TEST(WmfWriter, TextIsWindows1252) {
  EXPECT_EQ(qp::WmfWriter::EncodeAnsi(u"A\u20ACé\u65E5"), std::string("A\x80\xE9?", 4));
  EXPECT_EQ(qp::WmfWriter::EncodeAnsi(u"\U0001F600x"), "?x");
  qp::WmfWriter w;
  w.TextOut(5, 7, u"abc");
  const auto recs = Records(w.Finish());
  ASSERT_EQ(recs[0].first, qp::kMetaTextOut);
  const auto& p = recs[0].second;
  ASSERT_EQ(p.size(), 1u + 2 + 2);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[1], 'a' | ('b' << 8));
  EXPECT_EQ(p[2], 'c');
  EXPECT_EQ(p[3], 7);  // y before x
  EXPECT_EQ(p[4], 5);
}

TEST(WmfWriter, PlaceableHeaderChecksum) {
  qp::WmfWriter w;
  w.Ellipse(0, 0, 10, 10);
  const std::vector<uint8_t> b = w.FinishPlaceable(0, 0, 200, 100, 1440);
  EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u);
  uint16_t x = 0;
  for (std::size_t i = 0; i < 20; i += 2) x ^= U16(b, i);
  EXPECT_EQ(U16(b, 20), x);
  EXPECT_EQ(U16(b, 14), 1440);
  EXPECT_EQ(U16(b, 22), 1);  // the standard header follows
}

struct OutlineCase {
  int32_t type;
  std::vector<double> adjustments;
  std::size_t points;
  std::pair<double, double> mustContain;  // a vertex the outline has
};

TEST(ShapeOutline, PolygonsOfTheKindsAndTheirAdjustments) {
  const double w = 100, h = 50;
  const std::vector<OutlineCase> cases = {
      {qm::mso::msoShapeRectangle, {}, 4, {100, 50}},
      {qm::mso::msoShapeIsoscelesTriangle, {0.5}, 3, {50, 0}},
      {qm::mso::msoShapeIsoscelesTriangle, {0.2}, 3, {20, 0}},
      {qm::mso::msoShapeOctagon, {0.2}, 8, {10, 0}},
      {qm::mso::msoShapeHexagon, {0.25}, 6, {100, 25}},
      {qm::mso::msoShapeRightArrow, {0.5, 0.5}, 7, {100, 25}},
      {qm::mso::msoShapeLeftArrow, {0.5, 0.5}, 7, {0, 25}},
      {qm::mso::msoShapeUpArrow, {0.5, 0.5}, 7, {50, 0}},
      {qm::mso::msoShapeDownArrow, {0.4, 0.5}, 7, {50, 50}},
      {qm::mso::msoShapeFlowchartExtract, {}, 3, {50, 0}},
      {92, {}, 10, {50, 0}},  // 5-point star
  };
  for (const auto& c : cases) {
    const auto pts = qp::AutoShapeOutline(c.type, c.adjustments, w, h);
    EXPECT_EQ(pts.size(), c.points) << c.type;
    bool found = false;
    for (const auto& [x, y] : pts) {
      EXPECT_GE(x, -1e-9) << c.type;
      EXPECT_LE(x, w + 1e-9) << c.type;
      EXPECT_GE(y, -1e-9) << c.type;
      EXPECT_LE(y, h + 1e-9) << c.type;
      found |= std::fabs(x - c.mustContain.first) < 1e-6 && std::fabs(y - c.mustContain.second) < 1e-6;
    }
    EXPECT_TRUE(found) << c.type;
  }
  // Shaft thickness of a right arrow: adjustment 1 of the height.
  const auto arrow = qp::AutoShapeOutline(qm::mso::msoShapeRightArrow, {0.2, 0.5}, w, h);
  EXPECT_DOUBLE_EQ(arrow[0].second, 20);
  EXPECT_DOUBLE_EQ(arrow[6].second, 30);
  EXPECT_DOUBLE_EQ(arrow[1].first, 75);  // head length 0.5 of min(w, h)
}

qm::Shape MakeShape(int32_t autoShapeType, double w, double h, qm::Rgb fill) {
  qm::Shape s;
  s.kind = qm::ShapeKind::AutoShape;
  s.autoShapeType = autoShapeType;
  s.width = w;
  s.height = h;
  s.fill.color = qm::Color::FromRgb(fill);
  s.line.color = qm::Color::FromRgb(qm::kBlack);
  return s;
}

TEST(ShapePicture, FrameAndExtentsOfTheClipboardPicture) {
  const qp::MetafilePicture pic = qp::RenderShapePicture(MakeShape(1, 72, 36, 0x0000FF));
  EXPECT_EQ(pic.mapMode, MM_ANISOTROPIC);
  EXPECT_EQ(pic.xExt, 2540);
  EXPECT_EQ(pic.yExt, 1270);
  EXPECT_EQ(pic.widthUnits, 1440);
  EXPECT_EQ(pic.heightUnits, 720);
  const auto recs = Records(pic.wmf);
  ASSERT_GE(recs.size(), 2u);
  EXPECT_EQ(recs[0].first, qp::kMetaSetWindowOrg);
  EXPECT_EQ(recs[1].first, qp::kMetaSetWindowExt);
  EXPECT_EQ(recs[1].second, (std::vector<int16_t>{720, 1440}));
}

TEST(ShapePicture, LargeShapesKeepCoordinatesInSixteenBits) {
  EXPECT_DOUBLE_EQ(qp::UnitsPerPointFor(300, 150), 20);
  EXPECT_LT(qp::UnitsPerPointFor(5000, 10) * 5000, 32768);
  // A chart anchored over a whole sheet of default rows and columns.
  EXPECT_LT(qp::UnitsPerPointFor(786432, 15728625) * 15728625, 32768);
  EXPECT_GT(qp::UnitsPerPointFor(std::numeric_limits<double>::infinity(), 1), 0);
}

TEST(ShapePicture, PlayedShapesFillTheirOutline) {
  const qp::MetafilePicture rect = qp::RenderShapePicture(MakeShape(1, 75, 75, 0x0000FF));
  Played r(rect, 100, 100);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.At(50, 50), 0x0000FFu);
  EXPECT_EQ(r.At(3, 3), 0x0000FFu);

  const qp::MetafilePicture oval = qp::RenderShapePicture(MakeShape(9, 75, 75, 0x00FF00));
  Played o(oval, 100, 100);
  EXPECT_EQ(o.At(50, 50), 0x00FF00u);
  EXPECT_EQ(o.At(4, 4), 0xFFFFFFu);

  const qp::MetafilePicture tri = qp::RenderShapePicture(MakeShape(7, 75, 75, 0xFF0000));
  Played t(tri, 100, 100);
  EXPECT_EQ(t.At(50, 80), 0xFF0000u);
  EXPECT_EQ(t.At(10, 10), 0xFFFFFFu);
  EXPECT_EQ(t.At(90, 10), 0xFFFFFFu);
}

TEST(ShapePicture, GroupDrawsItsMembersInPlace) {
  qm::Shape group;
  group.kind = qm::ShapeKind::Group;
  group.left = 100;
  group.top = 100;
  group.width = 150;
  group.height = 75;
  qm::Shape a = MakeShape(1, 75, 75, 0x0000FF);
  a.left = 100;
  a.top = 100;
  qm::Shape b = MakeShape(1, 75, 75, 0x00FF00);
  b.left = 175;
  b.top = 100;
  group.children = {a, b};
  Played g(qp::RenderShapePicture(group), 200, 100);
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g.At(50, 50), 0x0000FFu);
  EXPECT_EQ(g.At(150, 50), 0x00FF00u);
}

// A picture of the given 24-bit BMP bytes.
std::shared_ptr<qm::Picture> BmpPicture(int w, int h, uint32_t left, uint32_t right) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> b = {'B', 'M'};
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  put32(54 + stride * h), put32(0), put32(54), put32(40), put32(uint32_t(w)), put32(uint32_t(h)), put16(1), put16(24);
  for (int i = 0; i < 6; ++i) put32(0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = x < w / 2 ? left : right;  // 0xRRGGBB
      b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
    }
    for (int i = w * 3; i < stride; ++i) b.push_back(0);
  }
  auto p = std::make_shared<qm::Picture>();
  p->bytes = std::make_shared<const std::vector<uint8_t>>(std::move(b));
  p->format = "bmp";
  return p;
}

TEST(ShapePicture, PicturesInAGroupAreDrawnAsTheirImages) {
  // A group of a picture (red | blue, flipped left to right: blue | red) and a text box beside
  // it; and an embedded object shown by its preview image.
  qm::Shape group;
  group.kind = qm::ShapeKind::Group;
  group.width = 150;
  group.height = 75;
  qm::Shape pic = MakeShape(1, 75, 75, 0);
  pic.kind = qm::ShapeKind::Picture;
  pic.picture = BmpPicture(8, 8, 0xFF0000, 0x0000FF);
  pic.flipH = true;
  qm::Shape box = MakeShape(1, 75, 75, 0x00FF00);
  box.kind = qm::ShapeKind::TextBox;
  box.left = 75;
  group.children = {pic, box};
  Played g(qp::RenderShapePicture(group), 200, 100);
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g.At(10, 50), 0xFF0000u) << "blue (0x00BBGGRR) on the left once flipped";
  EXPECT_EQ(g.At(90, 50), 0x0000FFu);
  EXPECT_EQ(g.At(150, 50), 0x00FF00u);

  qm::Shape object = MakeShape(1, 75, 75, 0x00FF00);
  object.kind = qm::ShapeKind::Other;
  object.type = 7;
  object.picture = BmpPicture(4, 4, 0x00FF00, 0x00FF00);
  Played o(qp::RenderShapePicture(object), 100, 100);
  EXPECT_EQ(o.At(50, 50), 0x00FF00u);
  // Without an image that can be read: the object's own frame and fill.
  object.picture = std::make_shared<qm::Picture>();
  Played f(qp::RenderShapePicture(object), 100, 100);
  EXPECT_EQ(f.At(50, 50), 0x00FF00u);
}

TEST(WmfWriter, BitmapsAreStretchedAndHostileOnesLeftOut) {
  // Two pixels (blue, red) stretched over the whole 100 x 50 picture.
  auto picture = [](std::vector<uint8_t> rows, int pw, int ph) {
    qp::WmfWriter w;
    w.SetWindowOrg(0, 0);
    w.SetWindowExt(200, 100);
    w.StretchDib(0, 0, 200, 100, pw, ph, rows);
    qp::MetafilePicture pic;
    pic.wmf = w.Finish();
    return pic;
  };
  const std::vector<uint8_t> rows = {255, 0, 0, 0, 0, 255, 0, 0};
  Played p(picture(rows, 2, 1), 100, 50);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.At(20, 25), 0xFF0000u);  // blue as 0x00BBGGRR
  EXPECT_EQ(p.At(80, 25), 0x0000FFu);
  EXPECT_EQ(Records(picture(rows, 2, 1).wmf)[2].first, qp::kMetaStretchDib);
  // Rows missing: nothing written.
  EXPECT_EQ(Records(picture(rows, 2, 5).wmf).size(), 3u);  // org, ext, EOF

  // A record whose header claims more rows than it carries: the player leaves it out.
  std::vector<uint8_t> wmf = picture(rows, 2, 1).wmf;
  const std::size_t dibAt = 18 + 10 + 10 + 6 + 22;  // header, two records, the bitmap record's own words
  ASSERT_EQ(wmf[dibAt], 40);
  wmf[dibAt + 8] = 0xFF, wmf[dibAt + 9] = 0x7F;  // height 32767
  qp::MetafilePicture bad;
  bad.wmf = wmf;
  Played b(bad, 100, 50);
  EXPECT_TRUE(b.ok());
  EXPECT_EQ(b.Count(0xFFFFFFu), 100 * 50);
}

TEST(ShapePicture, LineWithArrowheadIsDrawn) {
  qm::Shape line;
  line.kind = qm::ShapeKind::Line;
  line.autoShapeType = -2;
  line.width = 75;
  line.height = 0;
  line.line.weight = 3;
  line.line.color = qm::Color::FromRgb(0x0000FF);
  line.line.endArrowheadStyle = qm::mso::msoArrowheadTriangle;
  Played l(qp::RenderShapePicture(line), 100, 1);
  EXPECT_GT(l.Count(0x0000FFu) + 0, 0);
}

TEST(ShapePicture, TextOfATextBoxLeavesInk) {
  qm::Shape box = MakeShape(1, 150, 45, 0xFFFFFF);
  box.kind = qm::ShapeKind::TextBox;
  box.hasText = true;
  box.text.text = u"Hello world";
  box.text.defaultFont.size = 18;
  box.text.defaultFont.color = qm::Color::FromRgb(0x0000FF);
  Played t(qp::RenderShapePicture(box), 200, 60);
  int reddish = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const uint32_t c = t.At(x, y);
      reddish += (c & 0xFF) > 0x80 && ((c >> 16) & 0xFF) < 0x80;
    }
  EXPECT_GT(reddish, 40);
}

qm::Chart ColumnChart() {
  qm::Chart chart;
  chart.chartType = qm::xlc::xlColumnClustered;
  chart.hasTitle = true;
  chart.title = u"Sales";
  chart.hasLegend = true;
  qm::ChartSeries a, b;
  a.name = u"North";
  a.categories = {u"Q1", u"Q2", u"Q3", u"Q4"};
  a.values = {10, 20, 30, 25};
  b.name = u"South";
  b.categories = a.categories;
  b.values = {15, 5, std::nan(""), 35};
  chart.series = {a, b};
  return chart;
}

TEST(ChartPicture, NiceScales) {
  struct Case {
    double lo, hi, min, max, step;
  };
  for (const Case& c : {Case{5, 35, 0, 40, 5}, Case{-3, 7, -4, 8, 2}, Case{0.1, 0.9, 0, 1, 0.2},
                        Case{95, 100, 95, 100, 1}, Case{4, 4, 0, 4.5, 0.5}, Case{0, 0, 0, 1, 0.2}}) {
    const qp::AxisScale s = qp::NiceScale(c.lo, c.hi);
    EXPECT_NEAR(s.min, c.min, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(s.max, c.max, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(s.step, c.step, 1e-9) << c.lo << ".." << c.hi;
  }
}

TEST(ChartPicture, ColumnChartShowsBothSeriesColoursOnWhite) {
  Played c(qp::RenderChartPicture(ColumnChart(), 300, 150), 400, 200);
  ASSERT_TRUE(c.ok());
  const int blue = c.Count(qp::DefaultSeriesColor(0)), orange = c.Count(qp::DefaultSeriesColor(1));
  EXPECT_GT(blue, 1000);
  EXPECT_GT(orange, 500);
  EXPECT_GT(c.Count(0xFFFFFFu), 400 * 200 / 3);
  // The tallest bar (South, Q4 = 35) reaches higher than North's Q4 (25): its top is nearer
  // the top of the bitmap.
  auto topOf = [&](uint32_t colour, int x0, int x1) {
    for (int y = 0; y < 200; ++y)
      for (int x = x0; x < x1; ++x)
        if (c.At(x, y) == colour) return y;
    return 200;
  };
  EXPECT_LT(topOf(qp::DefaultSeriesColor(1), 200, 330), topOf(qp::DefaultSeriesColor(0), 200, 330));
}

TEST(ChartPicture, EveryFamilyDrawsItsSeries) {
  for (int32_t type : {qm::xlc::xlBarClustered, qm::xlc::xlLine, qm::xlc::xlLineMarkers, qm::xlc::xlPie,
                       qm::xlc::xlXYScatter, qm::xlc::xlXYScatterLines, qm::xlc::xlArea, qm::xlc::xlColumnStacked,
                       qm::xlc::xlAreaStacked100}) {
    qm::Chart chart = ColumnChart();
    chart.chartType = type;
    chart.series[1].values[2] = 12;
    chart.series[0].xValues = {1, 2, 3, 4};
    chart.series[1].xValues = {1, 2, 3, 4};
    Played c(qp::RenderChartPicture(chart, 300, 150), 400, 200);
    ASSERT_TRUE(c.ok()) << type;
    EXPECT_GT(c.Count(qp::DefaultSeriesColor(0)), 30) << type;
    EXPECT_GT(c.Count(qp::DefaultSeriesColor(1)), 30) << type;
  }
}

TEST(ChartPicture, EmptyAndDegenerateChartsStillGiveAValidPicture) {
  qm::Chart empty;
  for (const auto& chart : {empty, ColumnChart()}) {
    for (auto [w, h] : {std::pair{300.0, 150.0}, std::pair{0.0, 0.0}, std::pair{3.0, 2.0}}) {
      const qp::MetafilePicture pic = qp::RenderChartPicture(chart, w, h);
      Records(pic.wmf);
    }
  }
  qm::Chart nan = ColumnChart();
  for (auto& s : nan.series)
    for (auto& v : s.values) v = std::nan("");
  Played c(qp::RenderChartPicture(nan, 300, 150), 400, 200);
  EXPECT_TRUE(c.ok());
}

// Writes the pictures a person can open in another viewer when QG_PICTURE_SAMPLES names a folder.
TEST(ChartPicture, SampleFilesForManualViewing) {
  const char* folder = std::getenv("QG_PICTURE_SAMPLES");
  if (!folder || !*folder) GTEST_SKIP() << "set QG_PICTURE_SAMPLES to a folder to write sample files";
  const qp::MetafilePicture pic = qp::RenderChartPicture(ColumnChart(), 300, 150);
  std::ofstream(std::filesystem::path(folder) / "chart.wmf", std::ios::binary)
      .write(reinterpret_cast<const char*>(pic.wmf.data()), static_cast<std::streamsize>(pic.wmf.size()));
  Played c(pic, 400, 200);
  const std::vector<BYTE> bmp = qg_win::MakeBitmapFile32(400, 200, c.pixels().data(), c.pixels().size());
  std::ofstream(std::filesystem::path(folder) / "chart.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));

  // A group of the drawn kinds, as a copy of it on the sheet gives it.
  qm::Shape group;
  group.kind = qm::ShapeKind::Group;
  group.width = 400;
  group.height = 160;
  auto at = [](qm::Shape s, double l, double t) {
    s.left = l;
    s.top = t;
    return s;
  };
  qm::Shape box = MakeShape(qm::mso::msoShapeRoundedRectangle, 110, 60, qm::MakeRgb(255, 230, 153));
  box.adjustments = {0.2};
  box.hasText = true;
  box.text.text = u"Rounded box with text";
  box.text.horizontalAlignment = qm::xlc::xlCenter;
  box.text.verticalAlignment = qm::xlc::xlCenter;
  qm::Shape arrow = MakeShape(qm::mso::msoShapeRightArrow, 90, 50, qm::MakeRgb(91, 155, 213));
  arrow.adjustments = {0.5, 0.5};
  qm::Shape line;
  line.kind = qm::ShapeKind::Line;
  line.width = 120;
  line.height = 40;
  line.line.weight = 1.5;
  line.line.color = qm::Color::FromRgb(qm::MakeRgb(192, 0, 0));
  line.line.endArrowheadStyle = qm::mso::msoArrowheadTriangle;
  qm::Shape arc = MakeShape(qm::mso::msoShapeArc, 60, 60, qm::kWhite);
  arc.adjustments = {-90, 0};
  arc.line.weight = 2;
  group.children = {at(box, 0, 0),
                    at(arrow, 130, 5),
                    at(MakeShape(qm::mso::msoShapeOval, 80, 50, qm::MakeRgb(112, 173, 71)), 240, 5),
                    at(MakeShape(qm::mso::msoShapeIsoscelesTriangle, 60, 50, qm::MakeRgb(237, 125, 49)), 330, 5),
                    at(MakeShape(qm::mso::msoShapeHexagon, 80, 50, qm::MakeRgb(165, 165, 165)), 0, 90),
                    at(line, 100, 100),
                    at(arc, 240, 90),
                    at(MakeShape(92, 60, 60, qm::MakeRgb(255, 192, 0)), 320, 90)};
  const qp::MetafilePicture shapes = qp::RenderShapePicture(group);
  std::ofstream(std::filesystem::path(folder) / "shapes.wmf", std::ios::binary)
      .write(reinterpret_cast<const char*>(shapes.wmf.data()), static_cast<std::streamsize>(shapes.wmf.size()));
}

}  // namespace

namespace {

// The texts of a metafile (TextOut records) with their reference points, and the escapement of
// the font selected for each.
struct DrawnText {
  std::string text;
  int x = 0, y = 0;
  int escapement = 0;
};

std::vector<DrawnText> Texts(const std::vector<uint8_t>& wmf) {
  std::vector<DrawnText> out;
  // The handle table: for each slot whether it is used and, for a font, its escapement.
  struct Slot {
    bool used = false, font = false;
    int escapement = 0;
  };
  std::vector<Slot> slots;
  int escapement = 0;
  for (const auto& [fn, p] : Records(wmf)) {
    if (fn == qp::kMetaCreateFontIndirect || fn == qp::kMetaCreatePenIndirect || fn == qp::kMetaCreateBrushIndirect) {
      const Slot made{true, fn == qp::kMetaCreateFontIndirect, fn == qp::kMetaCreateFontIndirect ? p[2] : 0};
      auto free = std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.used; });
      if (free != slots.end()) *free = made;
      else slots.push_back(made);
    } else if (fn == qp::kMetaDeleteObject && !p.empty() && std::size_t(p[0]) < slots.size()) {
      slots[std::size_t(p[0])] = Slot{};
    } else if (fn == qp::kMetaSelectObject && !p.empty() && std::size_t(p[0]) < slots.size() && slots[std::size_t(p[0])].font) {
      escapement = slots[std::size_t(p[0])].escapement;
    } else if (fn == qp::kMetaTextOut) {
      const std::size_t n = std::size_t(uint16_t(p[0]));
      DrawnText t;
      for (std::size_t i = 0; i < n; ++i) t.text += char(uint16_t(p[1 + i / 2]) >> (8 * (i % 2)) & 0xFF);
      t.y = p[1 + (n + 1) / 2];
      t.x = p[2 + (n + 1) / 2];
      t.escapement = escapement;
      out.push_back(t);
    }
  }
  return out;
}

const DrawnText* FindText(const std::vector<DrawnText>& texts, const std::string& s) {
  for (const auto& t : texts)
    if (t.text == s) return &t;
  return nullptr;
}

qm::Chart Columns() {
  qm::Chart c;
  c.chartType = qm::xlc::xlColumnClustered;
  c.hasLegend = true;
  qm::ChartSeries s;
  s.name = u"North";
  s.categories = {u"Jan", u"Feb"};
  s.values = {1.25, 3};
  s.color = qm::Color::FromRgb(0x0000FF);
  c.series.push_back(s);
  return c;
}

}  // namespace

TEST(ChartPicture, DataLabelsShowTheirPartsInTheirFormat) {
  struct Case {
    qm::ChartDataLabels labels;
    std::u16string valuesFormat;
    std::vector<std::string> expected;
  };
  qm::ChartDataLabels value, formatted, both;
  value.showValue = true;
  formatted.showValue = true;
  formatted.formatCode = u"0.00";
  both.showValue = both.showCategory = true;
  const std::vector<Case> cases = {{value, u"", {"1.25", "3"}},
                                   {value, u"#,##0.0", {"1.3", "3.0"}},  // the values' own format
                                   {formatted, u"#,##0.0", {"1.25", "3.00"}},
                                   {both, u"", {"Jan, 1.25", "Feb, 3"}}};
  for (const Case& k : cases) {
    qm::Chart c = Columns();
    c.series[0].labels = k.labels;
    c.series[0].formatCode = k.valuesFormat;
    const auto texts = Texts(qp::RenderChartPicture(c, 300, 150).wmf);
    for (const std::string& e : k.expected) EXPECT_NE(FindText(texts, e), nullptr) << e;
  }
  // Without labels, no value is written beside the bars (the axis has 0, 0.5, ... 3.5).
  const auto plain = Texts(qp::RenderChartPicture(Columns(), 300, 150).wmf);
  EXPECT_EQ(FindText(plain, "1.25"), nullptr);
}

TEST(ChartPicture, AxisTitlesFormatsAndLegendPlaces) {
  qm::Chart c = Columns();
  c.valueAxis.present = c.categoryAxis.present = true;
  c.valueAxis.title = u"Sales";
  c.categoryAxis.title = u"Month";
  c.valueAxis.formatCode = u"0.0%";
  const auto texts = Texts(qp::RenderChartPicture(c, 300, 150).wmf);
  const DrawnText* sales = FindText(texts, "Sales");
  const DrawnText* month = FindText(texts, "Month");
  ASSERT_TRUE(sales && month);
  EXPECT_EQ(sales->escapement, 900) << "the vertical axis's title is turned";
  EXPECT_EQ(month->escapement, 0);
  EXPECT_NE(FindText(texts, "300.0%"), nullptr) << "tick labels in the axis's format";
  const DrawnText* jan = FindText(texts, "Jan");
  ASSERT_TRUE(jan);
  EXPECT_GT(month->y, jan->y) << "below the category labels";
  EXPECT_LT(sales->x, FindText(texts, "0.0%")->x);

  struct Place {
    std::string position;
    bool below, right, left;  // where the legend's entry is against the plot's middle
  };
  for (const Place& k : {Place{"r", false, true, false}, Place{"b", true, false, false}, Place{"l", false, false, true},
                         Place{"t", false, false, false}}) {
    qm::Chart lc = Columns();
    lc.legendPosition = k.position;
    const auto t = Texts(qp::RenderChartPicture(lc, 300, 150).wmf);
    const DrawnText* north = FindText(t, "North");
    ASSERT_TRUE(north) << k.position;
    const double u = qp::UnitsPerPointFor(300, 150);
    if (k.below) EXPECT_GT(north->y, 130 * u) << k.position;
    if (k.position == "t") EXPECT_LT(north->y, 20 * u) << k.position;
    if (k.right) EXPECT_GT(north->x, 200 * u) << k.position;
    if (k.left) EXPECT_LT(north->x, 40 * u) << k.position;
  }
}

TEST(ChartPicture, PiePointsTakeTheirOwnColours) {
  qm::Chart c;
  c.chartType = qm::xlc::xlPie;
  qm::ChartSeries s;
  s.values = {1, 1};
  s.pointColors = {qm::Color::FromRgb(0x00FF00), qm::Color::FromRgb(0xFF0000)};
  c.series.push_back(s);
  Played p(qp::RenderChartPicture(c, 150, 150), 200, 200);
  ASSERT_TRUE(p.ok());
  EXPECT_GT(p.Count(0x00FF00u), 1000);
  EXPECT_GT(p.Count(0xFF0000u), 1000);
}

TEST(ShapePicture, GroupMembersAreTurnedAndMirroredAsExcelPlacesThem) {
  // A group of 100 x 100 points: a bar of 80 x 20 points at its middle, turned a quarter (it
  // stands upright), and a member group flipped left to right whose red square sits at its left.
  qm::Shape group;
  group.kind = qm::ShapeKind::Group;
  group.width = group.height = 100;
  qm::Shape bar = MakeShape(1, 80, 20, 0x0000FF);
  bar.left = 10;
  bar.top = 40;
  bar.rotation = 90;
  group.children.push_back(bar);
  Played turned(qp::RenderShapePicture(group), 100, 100);
  ASSERT_TRUE(turned.ok());
  EXPECT_EQ(turned.At(50, 15), 0x0000FFu) << "upright: the bar reaches near the top";
  EXPECT_EQ(turned.At(15, 50), 0xFFFFFFu) << "and no longer to the left";

  qm::Shape inner;
  inner.kind = qm::ShapeKind::Group;
  inner.width = 100;
  inner.height = 100;
  inner.flipH = true;
  qm::Shape square = MakeShape(1, 20, 20, 0x00FF00);
  square.left = 0;
  square.top = 40;
  inner.children.push_back(square);
  group.children = {inner};
  Played mirrored(qp::RenderShapePicture(group), 100, 100);
  EXPECT_EQ(mirrored.At(90, 50), 0x00FF00u) << "mirrored to the right";
  EXPECT_EQ(mirrored.At(10, 50), 0xFFFFFFu);

  // A member's text turns with it, and a picture member's image too.
  qm::Shape box = MakeShape(1, 80, 20, 0xFFFFFF);
  box.kind = qm::ShapeKind::TextBox;
  box.hasText = true;
  box.text.text = u"Up";
  box.rotation = 90;
  box.left = 10;
  box.top = 40;
  qm::Shape pic = MakeShape(1, 80, 20, 0);
  pic.kind = qm::ShapeKind::Picture;
  pic.picture = BmpPicture(8, 2, 0xFF0000, 0x0000FF);  // red | blue
  pic.rotation = 90;
  pic.left = 10;
  pic.top = 40;
  group.children = {pic};
  Played p(qp::RenderShapePicture(group), 100, 100);
  EXPECT_EQ(p.At(50, 20), 0x0000FFu) << "its left end (red) turned to the top";
  EXPECT_EQ(p.At(50, 80), 0xFF0000u) << "its right end (blue) at the bottom";
  group.children = {box};
  const auto texts = Texts(qp::RenderShapePicture(group).wmf);
  ASSERT_NE(FindText(texts, "Up"), nullptr);
  EXPECT_EQ(FindText(texts, "Up")->escapement, -900) << "a quarter clockwise";

}

TEST(WmfWriter, CyrillicTextGoesInWindows1251UnderARussianFont) {
  qm::Shape box = MakeShape(1, 150, 45, 0xFFFFFF);
  box.kind = qm::ShapeKind::TextBox;
  box.hasText = true;
  box.text.text = u"Привет";
  const std::vector<uint8_t> wmf = qp::RenderShapePicture(box).wmf;
  int charset = -1;
  std::string bytes;
  for (const auto& [fn, p] : Records(wmf)) {
    if (fn == qp::kMetaCreateFontIndirect) charset = uint16_t(p[6]) >> 8;
    if (fn == qp::kMetaTextOut)
      for (std::size_t i = 0; i < std::size_t(p[0]); ++i) bytes += char(uint16_t(p[1 + i / 2]) >> (8 * (i % 2)) & 0xFF);
  }
  EXPECT_EQ(charset, 204);
  EXPECT_EQ(bytes, "\xCF\xF0\xE8\xE2\xE5\xF2");  // Windows-1251
  // Western text keeps the ANSI charset.
  box.text.text = u"Café";
  for (const auto& [fn, p] : Records(qp::RenderShapePicture(box).wmf))
    if (fn == qp::kMetaCreateFontIndirect) EXPECT_EQ(uint16_t(p[6]) >> 8, 0);
}
