// A second, independent reader of our DXF files: dxflib's parser, in process.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "companion/build.h"
#include "companion/dxf_writer.h"
#include "fixture.h"

namespace qg::companion {
namespace {

using namespace test;

struct Counter : DL_CreationAdapter {
  std::map<std::string, int> counts;
  std::vector<std::string> blocks, layers, texts;
  void addLayer(const DL_LayerData& d) override { layers.push_back(d.name); }
  void addBlock(const DL_BlockData& d) override { blocks.push_back(d.name); }
  void addLine(const DL_LineData&) override { ++counts["LINE"]; }
  void addPolyline(const DL_PolylineData&) override { ++counts["LWPOLYLINE"]; }
  void addEllipse(const DL_EllipseData&) override { ++counts["ELLIPSE"]; }
  void addInsert(const DL_InsertData& d) override {
    ++counts["INSERT"];
    texts.push_back("insert:" + d.name);
  }
  void addMText(const DL_MTextData& d) override {
    ++counts["MTEXT"];
    texts.push_back(d.text);
  }
  void addHatch(const DL_HatchData&) override { ++counts["HATCH"]; }
  void addImage(const DL_ImageData&) override { ++counts["IMAGE"]; }
};

TEST(DxflibReader, ReadsOurFile) {
  const auto dir = TestDir();
  const std::string png = (dir / "p.png").string();
  WriteTinyPng(png);
  CompanionSession s;
  FeedRichImport(s, png);
  DrawingOptions o;
  o.BorderLayer = "Borders";
  const Drawing d = BuildDrawing(s, o);
  const std::string path = (dir / "x.dxf").string();
  std::string error;
  ASSERT_TRUE(WriteDxf(d, path, &error)) << error;
  Counter c;
  DL_Dxf dxf;
  ASSERT_TRUE(dxf.in(path, &c));
  EXPECT_EQ(c.counts["INSERT"], 1);
  EXPECT_EQ(c.counts["IMAGE"], 1);
  EXPECT_EQ(c.counts["ELLIPSE"], 1);
  EXPECT_GE(c.counts["HATCH"], 3);
  EXPECT_GE(c.counts["LWPOLYLINE"], 5);
  EXPECT_EQ(c.counts["MTEXT"], 7);
  EXPECT_NE(std::find(c.blocks.begin(), c.blocks.end(), "*U1"), c.blocks.end());
  EXPECT_NE(std::find(c.layers.begin(), c.layers.end(), "Borders"), c.layers.end());
  EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), "insert:*U1"), c.texts.end());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion
