// Metafiles the add-in wrote, played into PNG files the drawing can show: built here record by
// record from the WMF layout, the PNG read back with Cairo's own reader.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "companion/metafile_image.h"

namespace {

namespace fs = std::filesystem;

// A standard WMF of 200 x 100 units holding a red rectangle over its left half.
std::vector<uint8_t> HalfRed() {
  std::vector<uint16_t> words;
  auto rec = [&](uint16_t fn, std::vector<int16_t> params) {
    const uint32_t size = uint32_t(3 + params.size());
    words.push_back(uint16_t(size)), words.push_back(uint16_t(size >> 16)), words.push_back(fn);
    for (int16_t p : params) words.push_back(uint16_t(p));
  };
  rec(0x020B, {0, 0});                // SetWindowOrg
  rec(0x020C, {100, 200});            // SetWindowExt (y, x)
  rec(0x02FC, {0, 0x00FF, 0, 0});     // CreateBrushIndirect: solid red
  rec(0x012D, {0});                   // SelectObject
  rec(0x02FA, {5, 0, 0, 0, 0});       // CreatePenIndirect: PS_NULL
  rec(0x012D, {1});
  rec(0x041B, {101, 101, 0, 0});      // Rectangle (bottom, right, top, left)
  rec(0x0000, {});
  std::vector<uint8_t> out;
  auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
  const uint32_t total = uint32_t(9 + words.size());
  put16(1), put16(9), put16(0x300), put16(uint16_t(total)), put16(uint16_t(total >> 16)), put16(2), put16(8), put16(0), put16(0);
  for (uint16_t w : words) put16(w);
  return out;
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint32_t At(int x, int y) const { return argb[std::size_t(y) * width + x]; }
};

Png Read(const std::string& path) {
  Png p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        p.argb.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride)[x]);
  }
  cairo_surface_destroy(s);
  return p;
}

fs::path Folder() {
  fs::path d = fs::temp_directory_path() / ("qg-metafile-" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST(MetafileImage, PlayedWhereItDrawsAndTransparentElsewhere) {
  const fs::path dir = Folder();
  const std::string wmf = (dir / "Group 1.wmf").string();
  const std::vector<uint8_t> bytes = HalfRed();
  std::ofstream(wmf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  std::string error;
  const std::string png = qg::companion::MetafileToPng(wmf, 150, 75, &error);  // 150 x 75 points
  ASSERT_EQ(png, wmf + ".png") << error;
  const Png p = Read(png);
  ASSERT_EQ(p.width, 400);  // 192 pixels an inch
  ASSERT_EQ(p.height, 200);
  EXPECT_EQ(p.At(100, 100), 0xFFFF0000u) << "opaque red";
  EXPECT_EQ(p.At(300, 100) >> 24, 0u) << "nothing drawn: transparent";
  fs::remove_all(dir);
}

TEST(MetafileImage, WhatCannotBePlayedGivesNoImage) {
  const fs::path dir = Folder();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    double w, h;
  };
  const std::vector<Case> cases = {{"not a metafile", std::vector<uint8_t>(64, 0x41), 100, 50},
                                   {"a shape without area", HalfRed(), 0, 50},
                                   {"an empty file", {}, 100, 50}};
  for (const Case& k : cases) {
    const std::string path = (dir / "bad.wmf").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(k.bytes.data()), std::streamsize(k.bytes.size()));
    std::string error;
    EXPECT_EQ(qg::companion::MetafileToPng(path, k.w, k.h, &error), "") << k.what;
    EXPECT_NE(error.find("bad.wmf"), std::string::npos) << k.what << ": " << error;
    EXPECT_FALSE(fs::exists(path + ".png")) << k.what;
  }
  EXPECT_EQ(qg::companion::MetafileToPng((dir / "missing.wmf").string(), 10, 10, nullptr), "");
  fs::remove_all(dir);
}
