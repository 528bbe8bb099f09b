#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "companion/build.h"
#include "companion/dxf_writer.h"
#include "dxf_reader.h"
#include "fixture.h"

namespace qg::companion {
namespace {

using namespace test;
namespace fs = std::filesystem;

std::vector<const Json*> OfType(const Json& entities, const std::string& type) {
  std::vector<const Json*> out;
  for (const Json& e : entities.a)
    if (e["type"].s == type) out.push_back(&e);
  return out;
}

TEST(DxfOutput, RichImportPassesTheAuditor) {
  const fs::path dir = TestDir();
  const std::string png = (dir / "pic1.png").string();
  WriteTinyPng(png);
  CompanionSession s;
  FeedRichImport(s, png);
  DrawingOptions o;
  o.BorderLayer = "Borders";
  o.TextLayer = "*";
  o.ImageLayer = "Images";
  o.LinkPathType = 1;
  const Drawing d = BuildDrawing(s, o, {10, 20}, dir.string());
  const std::string path = (dir / "out.dxf").string();
  std::string error;
  ASSERT_TRUE(WriteDxf(d, path, &error)) << error;
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();

  const Json r = ReadDxfReport(path);
  EXPECT_EQ(r["version"].s, "AC1015");
  EXPECT_EQ(r["errors"].size(), 0u) << (r["errors"].size() ? r["errors"][0].s : "");
  EXPECT_EQ(r["fixes"].size(), 0u) << (r["fixes"].size() ? r["fixes"][0].s : "");
  EXPECT_EQ(r["recover_errors"].size(), 0u);
  EXPECT_EQ(r["insunits"].n, 1);  // 72 points per unit: inches
  EXPECT_EQ(r["codepage"].s, "ANSI_1252");

  const Json& ms = r["modelspace"];
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(ms[0]["type"].s, "INSERT");
  EXPECT_EQ(ms[0]["name"].s, "*U1");
  EXPECT_DOUBLE_EQ(ms[0]["insert"][0].n, 10);
  EXPECT_DOUBLE_EQ(ms[0]["insert"][1].n, 20);
  const Json& blk = r["blocks"]["*U1"];
  EXPECT_EQ(int(blk["flags"].n) & 1, 1);
  const Json& ents = blk["entities"];
  const auto mtexts = OfType(ents, "MTEXT");
  std::vector<std::string> plain;
  for (const Json* m : mtexts) plain.push_back((*m)["plain"].s);
  const auto has = [&](const std::string& t) {
    return std::find(plain.begin(), plain.end(), t) != plain.end();
  };
  EXPECT_TRUE(has("Title 表題 {x}")) << ::testing::PrintToString(plain);
  EXPECT_TRUE(has("日本語テキスト"));
  EXPECT_TRUE(has("1234.5"));
  EXPECT_TRUE(has("Box {1}"));
  EXPECT_TRUE(has("Hello world, wrapped^"));  // the superscript run is a stack
  EXPECT_EQ(OfType(ents, "IMAGE").size(), 1u);
  EXPECT_EQ(OfType(ents, "IMAGE")[0]->operator[]("path").s, "pic1.png");  // relative
  EXPECT_EQ(OfType(ents, "ELLIPSE").size(), 1u);  // the oval
  EXPECT_GE(OfType(ents, "HATCH").size(), 3u);
  EXPECT_GE(OfType(ents, "LWPOLYLINE").size(), 4u);
  const auto& layers = r["layers"].a;
  const auto hasLayer = [&](const std::string& n) {
    return std::any_of(layers.begin(), layers.end(), [&](const Json& l) { return l.s == n; });
  };
  EXPECT_TRUE(hasLayer("0"));
  EXPECT_TRUE(hasLayer("Borders"));
  EXPECT_TRUE(hasLayer("Images"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion
