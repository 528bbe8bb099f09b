#include <cairo.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "companion/build.h"
#include "companion/preview.h"
#include "fixture.h"

// After the project's headers: glib defines TRUE and FALSE as macros.
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace qg::companion {
namespace {

using namespace test;
namespace fs = std::filesystem;

struct PixelCounts {
  int width = 0, height = 0;
  long nonWhite = 0, dark = 0, yellow = 0, red = 0;
};

PixelCounts Count(const std::string& png) {
  PixelCounts pc;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return pc;
  pc.width = cairo_image_surface_get_width(s);
  pc.height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < pc.height; ++y) {
    for (int x = 0; x < pc.width; ++x) {
      const auto px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      const int r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
      if (r < 250 || g < 250 || b < 250) ++pc.nonWhite;
      if (r < 80 && g < 80 && b < 80) ++pc.dark;
      if (r > 200 && g > 200 && b < 60) ++pc.yellow;
      if (r > 200 && g < 60 && b < 60) ++pc.red;
    }
  }
  cairo_surface_destroy(s);
  return pc;
}

TEST(Preview, RendersTheDrawingModel) {
  const fs::path dir = TestDir();
  const std::string pic = (dir / "p.png").string();
  WriteTinyPng(pic);
  CompanionSession s;
  FeedRichImport(s, pic);
  const Drawing d = BuildDrawing(s, DrawingOptions{});
  const std::string out = (dir / "preview.png").string();
  std::string error;
  ASSERT_TRUE(WritePreviewPng(d, out, &error, PreviewOptions{800, 10})) << error;
  const PixelCounts pc = Count(out);
  EXPECT_EQ(std::max(pc.width, pc.height), 800);
  EXPECT_GT(pc.nonWhite, 2000);
  EXPECT_GT(pc.dark, 500);     // borders and texts
  EXPECT_GT(pc.yellow, 1000);  // the yellow cell fill
  // Keep a copy for a look by hand.
  if (const char* b = std::getenv("QG_BUILD_DIR")) fs::copy_file(out, fs::path(b) / "companion_preview.png", fs::copy_options::overwrite_existing);
  fs::remove_all(dir);
}

// A text that runs on past the table's right edge (left-aligned, not wrapped, in the last
// column) is in the picture whole: the picture is as wide as the text reaches, and the right
// margin stays white.
TEST(Preview, ATextRunningPastTheTableIsNotCutOff) {
  const fs::path dir = TestDir();
  auto cells = Grid({15}, {48, 48});
  for (auto& c : cells)
    for (BorderEdge* e : {&c->edgeLeft, &c->edgeTop, &c->edgeRight, &c->edgeBottom}) *e = BorderEdge{1, 2, 0, 0, {}};
  SetField(cells[1]->szText, u"a long text that runs on well past the right edge of its cell");
  CompanionSession s;
  Feed(s, 1, 2, cells);
  const Drawing d = BuildDrawing(s, DrawingOptions{});
  const std::string out = (dir / "long.png").string();
  std::string error;
  const int margin = 10;
  ASSERT_TRUE(WritePreviewPng(d, out, &error, PreviewOptions{800, margin})) << error;

  cairo_surface_t* img = cairo_image_surface_create_from_png(out.c_str());
  ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
  const int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
  const int stride = cairo_image_surface_get_stride(img);
  const unsigned char* data = cairo_image_surface_get_data(img);
  int lastInk = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      if ((px >> 16 & 0xFF) < 128 && (px >> 8 & 0xFF) < 128 && (px & 0xFF) < 128) lastInk = std::max(lastInk, x);
    }
  cairo_surface_destroy(img);
  EXPECT_EQ(w, 800);
  EXPECT_LT(lastInk, w - margin / 2) << "the text runs off the picture";
  // The table alone, 96 by 15 points, would make a picture 780 * 15 / 96 + 20 = 142 pixels high;
  // with the text's reach (more than twice the table's width) it is much flatter.
  EXPECT_LT(h, 100);
  fs::remove_all(dir);
}

// A JPEG picture (as the picture export writes photos) is drawn with its pixels, not as a frame;
// a file that is not a picture at all still gets the frame.
TEST(Preview, DrawsJpegPictures) {
  const fs::path dir = TestDir();
  const std::string jpeg = (dir / "photo.jpg").string();
  {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 40, 40);
    gdk_pixbuf_fill(pb, 0xFF0000FF);  // opaque red
    ASSERT_TRUE(gdk_pixbuf_save(pb, jpeg.c_str(), "jpeg", nullptr, "quality", "95", nullptr));
    g_object_unref(pb);
  }
  const std::string broken = (dir / "broken.jpg").string();
  std::ofstream(broken) << "not a picture";
  long red[2] = {0, 0};
  int k = 0;
  for (const std::string& pic : {jpeg, broken}) {
    CompanionSession s;
    FeedRichImport(s, pic);
    const Drawing d = BuildDrawing(s, DrawingOptions{});
    const std::string out = (dir / "preview.png").string();
    std::string error;
    ASSERT_TRUE(WritePreviewPng(d, out, &error, PreviewOptions{800, 10})) << error;
    red[k++] = Count(out).red;
  }
  // The picture is 30 points square of a table 228 points wide, about 100 pixels a side, red
  // where the photo is drawn; the rest (a red border among them) is the same in both.
  EXPECT_GT(red[0] - red[1], 5000) << red[0] << " " << red[1];
  fs::remove_all(dir);
}

TEST(Preview, EmptyDrawingIsAWhitePicture) {
  const fs::path dir = TestDir();
  const std::string out = (dir / "empty.png").string();
  std::string error;
  ASSERT_TRUE(WritePreviewPng(Drawing{}, out, &error)) << error;
  const PixelCounts pc = Count(out);
  EXPECT_GT(pc.width, 0);
  EXPECT_EQ(pc.nonWhite, 0);
  EXPECT_FALSE(WritePreviewPng(Drawing{}, (dir / "no/such/dir/x.png").string(), &error));
  EXPECT_FALSE(error.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion
