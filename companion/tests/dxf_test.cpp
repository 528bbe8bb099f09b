#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "companion/build.h"
#include "companion/dxf_writer.h"
#include "dxf_reader.h"
#include "companion/text.h"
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
  EXPECT_EQ(r["version"].s, "AC1027");  // the default: 2013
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
  // Broken where the cell's width ends; the superscript run holds the break, so it is scaled
  // text rather than a stack.
  EXPECT_TRUE(has("Hello world, \nwrapped")) << ::testing::PrintToString(plain);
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

// Every version reads back clean, with its $ACADVER; from 2004 on fills and lines carry their
// exact colour (group 420) beside the nearest ACI number, black stays ACI 7 without one.
TEST(DxfOutput, EveryVersionPassesTheAuditorWithItsColours) {
  const fs::path dir = TestDir();
  const std::string png = (dir / "pic1.png").string();
  WriteTinyPng(png);
  CompanionSession s;
  FeedRichImport(s, png);
  const struct {
    int version;
    const char* name;
  } versions[] = {{2000, "AC1015"}, {2004, "AC1018"}, {2007, "AC1021"},
                  {2010, "AC1024"}, {2013, "AC1027"}, {2018, "AC1032"}};
  for (const auto& v : versions) {
    DrawingOptions o;
    o.DxfVersion = v.version;
    const Drawing d = BuildDrawing(s, o, {}, dir.string());
    const std::string path = (dir / (std::to_string(v.version) + ".dxf")).string();
    std::string error;
    ASSERT_TRUE(WriteDxf(d, path, &error)) << error;
    const Json r = ReadDxfReport(path);
    EXPECT_EQ(r["version"].s, v.name);
    EXPECT_EQ(r["errors"].size(), 0u) << v.version << (r["errors"].size() ? r["errors"][0].s : "");
    EXPECT_EQ(r["fixes"].size(), 0u) << v.version << (r["fixes"].size() ? r["fixes"][0].s : "");
    EXPECT_EQ(r["recover_errors"].size(), 0u) << v.version;
    const Json& ents = r["blocks"]["*U1"]["entities"];
    bool yellow = false, titled = false;
    for (const Json& e : ents.a) {
      // The yellow fill FFFF00 (ACI 2) of the rich import's fifth cell.
      if (e["type"].s == "HATCH" && e["color"].n == 2) {
        yellow = true;
        EXPECT_EQ(e["true_color"].n, v.version >= 2004 ? 0xFFFF00 : -1) << v.version;
      }
      if (e["type"].s == "MTEXT" && e["plain"].s == "Title 表題 {x}") {
        titled = true;
        EXPECT_EQ(e["color"].n, 7);  // black
        EXPECT_EQ(e["true_color"].n, -1);
      }
      if (e["type"].s == "LWPOLYLINE" && e["color"].n == 1) {  // the red bottom edge 0000FF
        EXPECT_EQ(e["true_color"].n, v.version >= 2004 ? 0xFF0000 : -1) << v.version;
      }
    }
    EXPECT_TRUE(yellow) << v.version;
    EXPECT_TRUE(titled) << v.version;
    const std::string raw = DxfText(d);
    EXPECT_EQ(raw.find("\\U+") == std::string::npos, v.version >= 2007) << v.version;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion

namespace qg::companion {
namespace {

using namespace test;
namespace fs = std::filesystem;
using Cells = std::vector<std::unique_ptr<CellRecord>>;

TEST(DxfText, EncodesEveryCharacterForTheVersion) {
  // Before 2007 the file is in code page 1252 and characters beyond ASCII are \U+ escapes; from
  // 2007 on it is UTF-8 and they are themselves. Carets and control characters are caret codes
  // in both.
  struct Case {
    const char* in;
    const char* codePage;  // 2000, 2004
    const char* utf8;      // 2007 and later
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII", "plain ASCII"},
      {"日本", "\\U+65E5\\U+672C", "日本"},
      {"café", "caf\\U+00E9", "café"},
      {"a^b", "a^ b", "a^ b"},
      {"tab\there", "tab^Ihere", "tab^Ihere"},
      {"\\P and \\fArial;", "\\P and \\fArial;", "\\P and \\fArial;"},
      {"\\U+0041", "\\U+005CU+0041", "\\U+0041"},  // a literal backslash that would start an escape
      {"😀", "\\U+D83D\\U+DE00", "😀"},
      {"a\xFF" "b", "a\\U+FFFDb", "a\xEF\xBF\xBD" "b"},  // an invalid byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDxfText(c.in, 2000), c.codePage) << c.in;
    EXPECT_EQ(EncodeDxfText(c.in, 2004), c.codePage) << c.in;
    for (int v : {2007, 2010, 2013, 2018}) EXPECT_EQ(EncodeDxfText(c.in, v), c.utf8) << c.in << " " << v;
  }
}

// The (code, value) pairs of a DXF text.
std::vector<std::pair<int, std::string>> Tags(const std::string& dxf) {
  std::vector<std::pair<int, std::string>> tags;
  std::size_t pos = 0;
  while (pos < dxf.size()) {
    const std::size_t a = dxf.find('\n', pos);
    const std::size_t b = dxf.find('\n', a + 1);
    if (a == std::string::npos || b == std::string::npos) break;
    tags.emplace_back(std::stoi(dxf.substr(pos, a - pos)), dxf.substr(a + 1, b - a - 1));
    pos = b + 1;
  }
  return tags;
}

TEST(DxfText, RealsInFixedNotationWithAtMostTenDecimals) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "0.5"},
      {3, "3.0"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {1.0 / 72, "0.0138888889"},
      {123456.78901234567, "123456.7890123457"},
      {-1234567.5, "-1234567.5"},
      {0.99999999999, "1.0"},           // rounds up into the integer part
      {1e-13, "0.0"},
      {-1e-13, "0.0"},                  // no negative zero
      {-4e-11, "0.0"},
      {-6e-11, "-0.0000000001"},
      {1e20, "100000000000000000000.0"},
      {std::nan(""), "0.0"},
      {HUGE_VAL, "0.0"},
  };
  Drawing d;
  const StyleId st = d.Style(EntityStyle{});
  for (const Case& c : cases) d.modelSpace.Add(LineEntity{st, {c.v, 0}, {0, 0}});
  std::vector<std::string> xs;
  bool inLine = false;
  for (const auto& [code, value] : Tags(DxfText(d))) {
    if (code == 0) inLine = value == "LINE";
    if (inLine && code == 10) xs.push_back(value);
  }
  ASSERT_EQ(xs.size(), std::size(cases));
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(xs[i], cases[i].text) << cases[i].v;
}

// The header is written before the sections, so the next free handle is counted beforehand.
// Every object has a handle of its own, they run from 1 to $HANDSEED - 1 with none left out, and
// the entities of a block take them in the order they are written, an image's reactor the one
// after the image's. An image without its definition is left out, handles and all.
TEST(DxfText, HandlesAreOneEachAndEndBeforeTheSeed) {
  const fs::path dir = TestDir();
  const std::string png = (dir / "pic.png").string();
  WriteTinyPng(png);
  CompanionSession s;
  FeedRichImport(s, png);
  Drawing d = BuildDrawing(s, DrawingOptions{}, {}, dir.string());
  ASSERT_EQ(d.imageDefs.size(), 1u);
  ImageEntity orphan;
  orphan.imageDef = 1;  // just past the only definition
  ImageEntity again;  // a second image of the same picture
  again.imageDef = 0;
  EntityList& ents = d.blocks[0].entities;
  ents.Add(orphan);
  ents.Add(again);
  ents.Add(orphan);
  ents.Add(LineEntity{0, {0, 0}, {1, 1}});
  d.linetypes.push_back(Linetype{"EXTRA", "", {1, -1}});
  d.layers.push_back(Layer{"More", 3});

  unsigned long seed = 0, previous = 0;
  std::vector<char> used;
  bool nextIsSeed = false, inBlocks = false;
  std::string type;
  std::size_t entities = 0, images = 0, reactors = 0;
  for (const auto& [code, value] : Tags(DxfText(d))) {
    if (code == 0) type = value;
    if (code == 2 && type == "SECTION") inBlocks = value == "BLOCKS";
    if (code == 0 && type == "IMAGEDEF_REACTOR") ++reactors;
    if (code == 9) nextIsSeed = value == "$HANDSEED";
    if (code != 5 && code != 105) continue;
    const unsigned long h = std::stoul(value, nullptr, 16);
    if (nextIsSeed) {
      seed = h;
      used.assign(seed, 0);
      nextIsSeed = false;
      continue;
    }
    ASSERT_GT(h, 0u) << type;
    ASSERT_LT(h, seed) << type;
    ASSERT_FALSE(used[h]) << "handle " << value << " used twice";
    used[h] = 1;
    if (inBlocks && type == "BLOCK") previous = h;
    if (inBlocks && type != "BLOCK" && type != "ENDBLK") {
      ASSERT_EQ(h, previous + 1) << type;
      previous = h + (type == "IMAGE" ? 1 : 0);  // its reactor takes the next
      ++entities;
      images += type == "IMAGE";
    }
  }
  ASSERT_GT(seed, 1u);
  for (unsigned long h = 1; h < seed; ++h) ASSERT_TRUE(used[h]) << "handle " << std::hex << h << " unused";
  std::size_t blockEntities = 0;
  for (const Block& b : d.blocks) blockEntities += b.entities.size();
  EXPECT_EQ(entities, blockEntities - 2);  // all but the two orphans
  EXPECT_EQ(images, 2u);
  EXPECT_EQ(reactors, images);
  fs::remove_all(dir);
}

TEST(DxfOutput, LongCjkTextTextEntitiesAndTheTableNote) {
  const fs::path dir = TestDir();
  Cells cells = Grid({15, 15}, {200, 200});
  std::u16string longText;
  for (int i = 0; i < 300; ++i) longText += char16_t(u'あ' + i % 80);
  longText += u"😀 end";
  // The long text in the last column runs on past the table, as on the sheet: drawn whole.
  SetField(cells[1]->szText, longText);
  SetField(cells[0]->szText, u"line one\nline 二");
  SetField(cells[2]->szText, u"a \\\\U+0041 b");
  CompanionSession s;
  Feed(s, 2, 2, cells);
  // In code page 1252 (2000) every character beyond ASCII is an escape; in UTF-8 (2007 on) each
  // is itself. Either way the reader gets the texts back whole.
  for (int version : {2000, 2013}) {
  DrawingOptions o;
  o.DxfVersion = version;
  o.TableObjOpt = 1;
  const Drawing mtext = BuildDrawing(s, o);
  o.TextObjOpt = 1;
  o.UseFontOpt = 0;
  const Drawing text = BuildDrawing(s, o);
  const std::string p1 = (dir / "mtext.dxf").string(), p2 = (dir / "text.dxf").string();
  std::string error;
  ASSERT_TRUE(WriteDxf(mtext, p1, &error)) << error;
  ASSERT_TRUE(WriteDxf(text, p2, &error)) << error;

  // From 2004 on the table is a table object drawn from its *T block; DXF 2000 has none, the
  // block form is written and a note says so.
  const std::string block = version >= 2004 ? "*T1" : "*U1";
  const Json r1 = ReadDxfReport(p1);
  EXPECT_EQ(r1["errors"].size(), 0u);
  EXPECT_EQ(r1["fixes"].size(), 0u);
  ASSERT_EQ(r1["comments"].size(), version >= 2004 ? 0u : 1u);
  if (version < 2004)
    EXPECT_NE(r1["comments"][0].s.find("needs DXF 2004 or later"), std::string::npos);
  std::vector<std::string> plain;
  for (const Json& e : r1["blocks"][block]["entities"].a)
    if (e["type"].s == "MTEXT") plain.push_back(e["plain"].s);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[1], Utf16ToUtf8(longText));
  EXPECT_EQ(plain[0], "line one\nline 二");
  EXPECT_EQ(plain[2], "a \\U+0041 b");

  const Json r2 = ReadDxfReport(p2);
  EXPECT_EQ(r2["errors"].size(), 0u);
  EXPECT_EQ(r2["fixes"].size(), 0u);
  std::vector<std::string> texts;
  for (const Json& e : r2["blocks"][block]["entities"].a)
    if (e["type"].s == "TEXT") texts.push_back(e["text"].s);
  EXPECT_EQ(texts, (std::vector<std::string>{"line one", "line 二", Utf16ToUtf8(longText), "a \\U+0041 b"}));
  const std::string raw = DxfText(text);
  EXPECT_EQ(raw.find("\\U+3042") == std::string::npos, version >= 2007) << version;  // あ
  EXPECT_EQ(raw.find("line 二") != std::string::npos, version >= 2007) << version;
  }
  fs::remove_all(dir);
}



TEST(DxfOutput, FailedWriteLeavesNothing) {
  const fs::path dir = TestDir();
  std::string error;
  EXPECT_FALSE(WriteDxf(Drawing{}, (dir / "missing" / "x.dxf").string(), &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  // Renaming onto a folder fails after the temporary was written: it is removed again.
  fs::create_directories(dir / "taken.dxf" / "inside");
  EXPECT_FALSE(WriteDxf(Drawing{}, (dir / "taken.dxf").string(), &error));
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion

namespace qg::companion {
namespace {

using namespace test;
namespace fs = std::filesystem;

TEST(DxfOutput, EveryShapeKindAndLineBordersPassTheAuditor) {
  const fs::path dir = TestDir();
  std::vector<std::unique_ptr<ShapeRecord>> shapes;
  int k = 0;
  const auto add = [&](int type, int autoShape, auto&& tweak) {
    auto s = MakeShape(type, autoShape, (k % 6) * 60, (k / 6) * 40, 50, 30);
    s->nFillVisible = -1;
    s->crFillColor = 0x00AADDFF;
    s->nLineDashStyle = 1 + k % 8;
    s->dRotation = k * 7;
    tweak(*s);
    shapes.push_back(std::move(s));
    ++k;
  };
  for (int a : {1, 5, 6, 7, 9, 10, 25, 33, 34, 35, 36, 81, 137}) add(1, a, [](ShapeRecord&) {});
  add(17, 1, [](ShapeRecord& s) { SetField(s.szText, u"text box ü"); s.nValue = 2; });
  for (int arrow = 1; arrow <= 6; ++arrow)
    add(9, -2, [&](ShapeRecord& s) {
      s.nBeginArrowStyle = arrow;
      s.nEndArrowStyle = 7 - arrow;
      s.nEndArrowLength = 3;
      s.nVerticalFlip = -1;
    });
  for (int ct = 1; ct <= 3; ++ct)
    add(1, -2, [&](ShapeRecord& s) {
      s.nConnector = -1;
      s.nConnectorType = ct;
      s.dAdjust1 = 0.3;
    });
  for (int fc : {0, 1, 2, 3, 4, 5, 7, 8, 9, 13})
    add(8, -2, [&](ShapeRecord& s) {
      s.nFormControlType = fc;
      s.nValue = 1;
      SetField(s.szText, u"Ctl");
    });
  add(13, 1, [](ShapeRecord& s) { SetField(s.szPicturePath, u"/nowhere/chart.wmf"); });
  Cells cells = Grid({15, 15}, {48, 48});
  for (auto& c : cells)
    for (BorderEdge* e : {&c->edgeLeft, &c->edgeTop, &c->edgeRight, &c->edgeBottom})
      *e = BorderEdge{5, 2, 0x00FF8000, 0, {}};
  CompanionSession s;
  Feed(s, 2, 2, cells, shapes);
  DrawingOptions o;
  o.BorderObjOpt = 1;
  o.InsertionPointType = 3;
  o.RotationDegree = 15;
  o.LineSpacing = 2;
  BuildStats stats;
  const Drawing d = BuildDrawing(s, o, {100, -50}, {}, &stats);
  EXPECT_EQ(stats.skippedShapes, 1u);  // the metafile
  const std::string path = (dir / "shapes.dxf").string();
  std::string error;
  ASSERT_TRUE(WriteDxf(d, path, &error)) << error;
  const Json r = ReadDxfReport(path);
  EXPECT_EQ(r["errors"].size(), 0u) << (r["errors"].size() ? r["errors"][0].s : "");
  EXPECT_EQ(r["fixes"].size(), 0u) << (r["fixes"].size() ? r["fixes"][0].s : "");
  std::map<std::string, int> counts;
  for (const Json& e : r["blocks"]["*U1"]["entities"].a) ++counts[e["type"].s];
  EXPECT_EQ(counts["LINE"], 12);  // 2 x 2 cells: 12 distinct edges
  EXPECT_GE(counts["ELLIPSE"], 2);
  EXPECT_GE(counts["HATCH"], 15);
  EXPECT_EQ(counts["MTEXT"], 7);  // the text box and six captioned controls
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion
