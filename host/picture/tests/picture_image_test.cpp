// The images copying a picture offers: every format a workbook can hold, built here byte by byte
// from the formats' published layouts, reaches the clipboard as PNG (and as its own file for
// JPEG and GIF); the PNG is read back with Cairo's own reader and its pixels checked.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/picture/picture_image.h"
#include "host/picture/wmf_writer.h"

// After the platform's headers: glib defines TRUE and FALSE as macros.
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace qp = qg::picture;
namespace qm = qg::model;

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}

// A 24-bit BMP file of 2 x 1 pixels: left, right (0xRRGGBB).
std::vector<uint8_t> Bmp(uint32_t left, uint32_t right, int32_t claimedW = 2, int32_t claimedH = 1) {
  std::vector<uint8_t> b = {'B', 'M'};
  Put32(b, 54 + 8);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, uint32_t(claimedW));
  Put32(b, uint32_t(claimedH));
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (uint32_t c : {left, right}) {
    b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
  }
  b.push_back(0), b.push_back(0);  // the row to 8 bytes
  return b;
}

// An uncompressed 8-bit greyscale TIFF of 1 x 1 pixel of the given level.
std::vector<uint8_t> Tiff(uint8_t level) {
  std::vector<uint8_t> b = {'I', 'I', 42, 0};
  Put32(b, 8);
  const uint16_t entries = 8;
  Put16(b, entries);
  const uint32_t pixelAt = 8 + 2 + entries * 12 + 4;
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    Put16(b, tag), Put16(b, type), Put32(b, 1);
    if (type == 3) Put16(b, uint16_t(value)), Put16(b, 0);
    else Put32(b, value);
  };
  entry(256, 3, 1), entry(257, 3, 1), entry(258, 3, 8), entry(259, 3, 1), entry(262, 3, 1), entry(273, 4, pixelAt),
      entry(278, 3, 1), entry(279, 4, 1);
  Put32(b, 0);
  b.push_back(level);
  return b;
}

// A GIF of 1 x 1 pixel, its palette red and black, the pixel red.
const std::vector<uint8_t> kGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};

std::vector<uint8_t> Encode(GdkPixbuf* pb, const char* type) {
  gchar* buf = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buf, &size, type, nullptr, nullptr));
  std::vector<uint8_t> out(buf, buf + size);
  g_free(buf);
  return out;
}

// A solid image of w x h encoded as type ("png", "jpeg").
std::vector<uint8_t> Solid(int w, int h, uint32_t rgb, const char* type) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, w, h);
  gdk_pixbuf_fill(pb, (rgb << 8) | 0xFF);
  std::vector<uint8_t> out = Encode(pb, type);
  g_object_unref(pb);
  return out;
}

std::shared_ptr<qm::Picture> Pic(std::vector<uint8_t> bytes, std::string format) {
  auto p = std::make_shared<qm::Picture>();
  p->bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  p->format = std::move(format);
  return p;
}

// A PNG read back: its size and the colour (0xRRGGBB) of some pixels, composited on white.
struct Png {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};

Png ReadPng(const std::vector<uint8_t>& bytes) {
  struct Reader {
    const std::vector<uint8_t>* b;
    std::size_t at = 0;
  } r{&bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* c, unsigned char* data, unsigned int n) {
        auto* rd = static_cast<Reader*>(c);
        if (rd->at + n > rd->b->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, rd->b->data() + rd->at, n);
        rd->at += n;
        return CAIRO_STATUS_SUCCESS;
      },
      &r);
  Png png;
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    png.width = cairo_image_surface_get_width(s);
    png.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        uint32_t v;
        std::memcpy(&v, d + y * stride + x * 4, 4);
        const uint32_t a = v >> 24;
        auto ch = [&](int shift) { return (((v >> shift) & 0xFF) + (255 - a)) & 0xFF; };  // on white
        png.rgb.push_back(a == 0 ? 0xFFFFFF : (ch(16) << 16) | (ch(8) << 8) | ch(0));
      }
  }
  cairo_surface_destroy(s);
  return png;
}

const std::vector<uint8_t>* Find(const std::vector<qp::EncodedImage>& images, const std::u16string& name) {
  for (const auto& i : images)
    if (i.formatName == name) return &i.bytes;
  return nullptr;
}

std::vector<uint8_t> RedWmf() {
  qp::WmfWriter w;
  w.SetWindowOrg(0, 0);
  w.SetWindowExt(100, 100);
  int brush = w.CreateBrush(qp::kBrushSolid, 0x0000FF);  // red, 0x00BBGGRR
  w.SelectObject(brush);
  int pen = w.CreatePen(qp::kPenNull, 0, 0);
  w.SelectObject(pen);
  w.Rectangle(0, 0, 51, 101);  // the left half
  return w.Finish();
}

std::vector<uint8_t> BlueEmf() {
  // Header (frame 10 x 10 mm on a 96 dpi reference device), a blue brush, the null pen, a
  // rectangle over the top half, EOF.
  std::vector<uint8_t> b;
  Put32(b, 1), Put32(b, 88);
  for (int v : {0, 0, 37, 37, 0, 0, 1000, 1000}) Put32(b, uint32_t(v));
  Put32(b, 0x464D4520), Put32(b, 0x10000), Put32(b, 0), Put32(b, 5), Put16(b, 2), Put16(b, 0);
  Put32(b, 0), Put32(b, 0), Put32(b, 0), Put32(b, 960), Put32(b, 960), Put32(b, 254), Put32(b, 254);
  Put32(b, 39), Put32(b, 24), Put32(b, 1), Put32(b, 0), Put32(b, 0xFF0000), Put32(b, 0);
  Put32(b, 37), Put32(b, 12), Put32(b, 1);
  Put32(b, 37), Put32(b, 12), Put32(b, 0x80000008);
  Put32(b, 43), Put32(b, 24), Put32(b, 0), Put32(b, 0), Put32(b, 38), Put32(b, 19);
  Put32(b, 14), Put32(b, 20), Put32(b, 0), Put32(b, 16), Put32(b, 20);
  const uint32_t total = uint32_t(b.size());
  std::memcpy(&b[48], &total, 4);
  return b;
}

}  // namespace

TEST(PictureImages, EveryFormatReachesTheClipboardAsPng) {
  const std::string greenSvg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='#00ff00'/></svg>";
  struct Case {
    const char* what;
    std::shared_ptr<qm::Picture> picture;
    double widthPt, heightPt;
    int width, height;             // of the PNG
    int x1, y1, x2, y2;            // two pixels
    uint32_t colour1, colour2;     // 0xRRGGBB, within 8 per channel for JPEG
    const char16_t* alsoAs;        // the file itself under this name too, or null
  };
  const std::vector<Case> cases = {
      {"BMP", Pic(Bmp(0xFF0000, 0x0000FF), "bmp"), 1.5, 0.75, 2, 1, 0, 0, 1, 0, 0xFF0000, 0x0000FF, nullptr},
      {"TIFF", Pic(Tiff(0), "tiff"), 0.75, 0.75, 1, 1, 0, 0, 0, 0, 0x000000, 0x000000, nullptr},
      {"GIF", Pic(kGif, "gif"), 0.75, 0.75, 1, 1, 0, 0, 0, 0, 0xFF0000, 0xFF0000, u"GIF"},
      {"JPEG", Pic(Solid(8, 8, 0x0000FF, "jpeg"), "jpeg"), 6, 6, 8, 8, 0, 0, 7, 7, 0x0000FF, 0x0000FF, u"JFIF"},
      {"SVG drawn at the picture's size", Pic(std::vector<uint8_t>(greenSvg.begin(), greenSvg.end()), "svg"), 30, 15, 40,
       20, 1, 1, 38, 18, 0x00FF00, 0x00FF00, nullptr},
      {"WMF played at the picture's size", Pic(RedWmf(), "wmf"), 75, 75, 100, 100, 10, 50, 90, 50, 0xFF0000, 0xFFFFFF,
       nullptr},
      {"EMF played at the picture's size", Pic(BlueEmf(), "emf"), 75, 75, 100, 100, 50, 10, 50, 90, 0x0000FF, 0xFFFFFF,
       nullptr},
  };
  for (const Case& k : cases) {
    std::string error;
    const auto images = qp::PictureClipboardImages(*k.picture, k.widthPt, k.heightPt, false, false, &error);
    EXPECT_EQ(error, "") << k.what;
    const std::vector<uint8_t>* png = Find(images, u"PNG");
    ASSERT_NE(png, nullptr) << k.what;
    const Png p = ReadPng(*png);
    ASSERT_EQ(p.width, k.width) << k.what;
    ASSERT_EQ(p.height, k.height) << k.what;
    auto near = [](uint32_t a, uint32_t b) {
      for (int s : {0, 8, 16})
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 8) return false;
      return true;
    };
    EXPECT_TRUE(near(p.At(k.x1, k.y1), k.colour1)) << k.what << std::hex << " " << p.At(k.x1, k.y1);
    EXPECT_TRUE(near(p.At(k.x2, k.y2), k.colour2)) << k.what << std::hex << " " << p.At(k.x2, k.y2);
    if (k.alsoAs) {
      const std::vector<uint8_t>* own = Find(images, k.alsoAs);
      ASSERT_NE(own, nullptr) << k.what;
      EXPECT_EQ(*own, *k.picture->bytes) << k.what;
    }
  }
}

TEST(PictureImages, PngAndSvgFallbackGoAsTheyAre) {
  const std::vector<uint8_t> png = Solid(3, 2, 0x123456, "png");
  auto images = qp::PictureClipboardImages(*Pic(png, "png"), 10, 10, false, false, nullptr);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].formatName, u"PNG");
  EXPECT_EQ(images[0].bytes, png);
  // An SVG with its fallback: the fallback is what Excel made of it.
  auto svg = Pic(std::vector<uint8_t>{'<', 's', 'v', 'g'}, "svg");  // not even drawable
  svg->fallback = Pic(png, "png");
  images = qp::PictureClipboardImages(*svg, 10, 10, false, false, nullptr);
  ASSERT_NE(Find(images, u"PNG"), nullptr);
  EXPECT_EQ(*Find(images, u"PNG"), png);
}

TEST(PictureImages, FlipsAreDrawnIntoTheImage) {
  struct Case {
    bool h, v;
    uint32_t left, right;
  };
  for (const Case& k : {Case{false, false, 0xFF0000, 0x0000FF}, Case{true, false, 0x0000FF, 0xFF0000},
                        Case{false, true, 0xFF0000, 0x0000FF}}) {
    const auto images = qp::PictureClipboardImages(*Pic(Bmp(0xFF0000, 0x0000FF), "bmp"), 1.5, 0.75, k.h, k.v, nullptr);
    ASSERT_NE(Find(images, u"PNG"), nullptr);
    const Png p = ReadPng(*Find(images, u"PNG"));
    EXPECT_EQ(p.At(0, 0), k.left) << k.h << k.v;
    EXPECT_EQ(p.At(1, 0), k.right) << k.h << k.v;
  }
  // A flipped JPEG is no longer its own file: PNG only.
  const auto images = qp::PictureClipboardImages(*Pic(Solid(4, 4, 0xFF, "jpeg"), "jpeg"), 3, 3, true, false, nullptr);
  EXPECT_EQ(Find(images, u"JFIF"), nullptr);
  EXPECT_NE(Find(images, u"PNG"), nullptr);
}

TEST(PictureImages, BadDataIsRefusedWithItsReasonAndNothingHuge) {
  struct Case {
    const char* what;
    std::shared_ptr<qm::Picture> picture;
    const char* reason;  // a part of the error
  };
  const std::vector<Case> cases = {
      {"a BMP claiming 100000 x 100000 pixels", Pic(Bmp(0, 0, 100000, 100000), "bmp"), "more than 50 million"},
      {"a TIFF of noise", Pic(std::vector<uint8_t>(64, 0x5A), "tiff"), "TIFF data cannot be read"},
      {"a truncated BMP", Pic([] { auto b = Bmp(0, 0); b.resize(30); return b; }(), "bmp"), "BMP data"},
      {"an SVG that is not XML", Pic(std::vector<uint8_t>{'<', 'x'}, "svg"), "SVG"},
      {"an EMF without its header", Pic(std::vector<uint8_t>(40, 1), "emf"), "EMF data cannot be read"},
      {"no data", std::make_shared<qm::Picture>(), "missing"},
      {"an unknown format", Pic(std::vector<uint8_t>{1, 2, 3}, ""), "not known"},
  };
  for (const Case& k : cases) {
    std::string error;
    EXPECT_TRUE(qp::PictureClipboardImages(*k.picture, 100, 100, false, false, &error).empty()) << k.what;
    EXPECT_NE(error.find(k.reason), std::string::npos) << k.what << ": " << error;
  }
}

TEST(PictureImages, CroppedPicturesShowTheirPart) {
  // A 40 x 20 BMP: red on the left half, blue on the right. Cut the left three quarters off: blue
  // alone. Padded by a quarter on the left (a negative crop): transparent, then red.
  struct Case {
    qm::PictureCrop crop;
    int width, height;
    uint32_t first, last;  // the first and last pixel of the top row, 0xRRGGBB on white
  };
  const std::vector<Case> cases = {{{0.75, 0, 0, 0}, 10, 20, 0x0000FF, 0x0000FF},
                                   {{0, 0, 0.5, 0.5}, 20, 10, 0xFF0000, 0xFF0000},
                                   {{-0.25, 0, 0, 0}, 50, 20, 0xFFFFFF, 0x0000FF}};
  auto bmp40 = [] {
    std::vector<uint8_t> b = {'B', 'M'};
    const int w = 40, h = 20, stride = 120;
    Put32(b, 54 + stride * h), Put32(b, 0), Put32(b, 54), Put32(b, 40), Put32(b, w), Put32(b, h);
    Put16(b, 1), Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = x < 20 ? 0xFF0000 : 0x0000FF;
        b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
      }
    return b;
  };
  for (const Case& k : cases) {
    std::string error;
    const auto images = qp::PictureClipboardImages(*Pic(bmp40(), "bmp"), 30, 15, false, false, &error, k.crop);
    ASSERT_NE(Find(images, u"PNG"), nullptr) << error;
    const Png p = ReadPng(*Find(images, u"PNG"));
    EXPECT_EQ(p.width, k.width);
    EXPECT_EQ(p.height, k.height);
    EXPECT_EQ(p.At(0, 0), k.first);
    EXPECT_EQ(p.At(p.width - 1, 0), k.last);
  }
  // A cropped PNG is no longer its own file.
  const std::vector<uint8_t> png = Solid(4, 4, 0x123456, "png");
  const auto images = qp::PictureClipboardImages(*Pic(png, "png"), 3, 3, false, false, nullptr, {0.5, 0, 0, 0});
  ASSERT_NE(Find(images, u"PNG"), nullptr);
  EXPECT_NE(*Find(images, u"PNG"), png);
  EXPECT_EQ(ReadPng(*Find(images, u"PNG")).width, 2);
}
