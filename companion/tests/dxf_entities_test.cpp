// Each entity kind against a short literal DXF: the group codes in the order the DXF reference
// gives them, through the collecting tag writer.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/dxf_entities.h"

namespace qg::companion::dxf {
namespace {

// The collected tags as "code value" lines.
std::string Lines(const std::vector<Tag>& tags) {
  std::string s;
  for (const Tag& t : tags) s += std::to_string(t.code) + " " + t.value + "\n";
  return s;
}

// A drawing with a style on layer "Lines" in ACI 3, a dashed, weighted, scaled one, and one in
// the true colour FCE4D6 beside its nearest ACI number.
struct Sample {
  Drawing d;
  std::vector<StyleTags> styles{
      {"Lines", "", 3, -1, -1, 1}, {"B", "DASHED", 256, -1, 25, 0.5}, {"F", "", 31, 0xFCE4D6, -1, 1}};
  std::vector<std::string> textStyles{"Standard", "Arial"};
  std::vector<unsigned long> imageDefs{0x2A};
  EntityTables T() const { return {d, styles, textStyles, imageDefs}; }
  std::vector<Tag> tags;
};

TEST(DxfEntities, HeadCarriesTheStyleOnlyWhereItIsNotByLayer) {
  Sample s;
  TagWriter w(&s.tags);
  WriteEntityHead(w, s.T(), "LINE", {0x10, 0x1F}, 1);
  WriteEntityHead(w, s.T(), "LINE", {0x11, 0x1F}, 7);  // no such style: layer 0
  WriteEntityHead(w, s.T(), "HATCH", {0x12, 0x1F}, 2);
  EXPECT_EQ(Lines(s.tags),
            "0 LINE\n5 10\n330 1F\n100 AcDbEntity\n8 B\n6 DASHED\n370 25\n48 0.5\n"
            "0 LINE\n5 11\n330 1F\n100 AcDbEntity\n8 0\n"
            "0 HATCH\n5 12\n330 1F\n100 AcDbEntity\n8 F\n62 31\n420 16573654\n");
}

TEST(DxfEntities, EachKindAsTheReferenceOrdersIt) {
  Sample s;
  Drawing& d = s.d;
  const PoolRange square = d.AddPoints({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  d.patterns.push_back(HatchPattern{"ANSI31", {{45, {0, 0}, {-0.5, 0.5}, {}}}});
  struct Case {
    const char* name;
    std::function<void(TagWriter&, const EntityTables&)> write;
    const char* dxf;  // after the head "0 TYPE / 5 A / 330 1F / 100 AcDbEntity / 8 Lines / 62 3"
  };
  MTextEntity mtext;
  mtext.attach = Attach::MiddleCenter;
  mtext.insert = {1, 2};
  mtext.height = 0.25;
  mtext.width = 3;
  mtext.textStyle = 1;
  mtext.content = d.AddText("A\\Pb");
  MTextEntity turned = mtext;
  turned.rotation = 90;
  turned.lineSpacing = 9;  // beyond the reference's 0.25..4.00
  turned.exactSpacing = true;
  TextEntity text;
  text.hjust = 2;
  text.vjust = 3;
  text.insert = {1, 1};
  text.align = {4, 1};
  text.height = 0.5;
  text.text = d.AddText("x");
  ImageEntity image;
  image.insert = {1, 1};
  image.u = {0.5, 0};
  image.v = {0, 0.5};
  image.widthPx = 4;
  image.heightPx = 2;
  const Case cases[] = {
      {"LINE", [&](TagWriter& w, const EntityTables& t) { WriteLine(w, t, {10, 0x1F}, LineEntity{0, {1, 2}, {3, 4.5}}); },
       "100 AcDbLine\n10 1.0\n20 2.0\n30 0.0\n11 3.0\n21 4.5\n31 0.0\n"},
      {"LWPOLYLINE", [&](TagWriter& w, const EntityTables& t) { WritePolyline(w, t, {10, 0x1F}, PolylineEntity{0, true, square}); },
       "100 AcDbPolyline\n90 4\n70 129\n43 0.0\n10 0.0\n20 0.0\n10 2.0\n20 0.0\n10 2.0\n20 1.0\n10 0.0\n20 1.0\n"},
      {"HATCH", [&](TagWriter& w, const EntityTables& t) {
         HatchEntity h;
         h.loops = d.AddLoops(std::vector<PoolRange>{square});
         WriteHatch(w, t, {10, 0x1F}, h);
       },
       "100 AcDbHatch\n10 0.0\n20 0.0\n30 0.0\n210 0.0\n220 0.0\n230 1.0\n2 SOLID\n70 1\n71 0\n91 1\n"
       "92 3\n72 0\n73 1\n93 4\n10 0.0\n20 0.0\n10 2.0\n20 0.0\n10 2.0\n20 1.0\n10 0.0\n20 1.0\n97 0\n"
       "75 1\n76 1\n98 0\n"},
      {"HATCH", [&](TagWriter& w, const EntityTables& t) {
         HatchEntity h;
         h.solid = false;
         h.pattern = 0;
         h.loops = d.AddLoops(std::vector<PoolRange>{d.AddPoints({{0, 0}, {1, 0}, {1, 1}})});
         WriteHatch(w, t, {10, 0x1F}, h);
       },
       "100 AcDbHatch\n10 0.0\n20 0.0\n30 0.0\n210 0.0\n220 0.0\n230 1.0\n2 ANSI31\n70 0\n71 0\n91 1\n"
       "92 3\n72 0\n73 1\n93 3\n10 0.0\n20 0.0\n10 1.0\n20 0.0\n10 1.0\n20 1.0\n97 0\n75 1\n76 2\n"
       "52 0.0\n41 1.0\n77 0\n78 1\n53 45.0\n43 0.0\n44 0.0\n45 -0.5\n46 0.5\n79 0\n98 0\n"},
      {"MTEXT", [&](TagWriter& w, const EntityTables& t) { WriteMText(w, t, {10, 0x1F}, mtext); },
       "100 AcDbMText\n10 1.0\n20 2.0\n30 0.0\n40 0.25\n41 3.0\n71 5\n72 1\n1 A\\Pb\n7 Arial\n"
       "11 1.0\n21 0.0\n31 0.0\n73 1\n44 1.0\n"},
      {"MTEXT", [&](TagWriter& w, const EntityTables& t) { WriteMText(w, t, {10, 0x1F}, turned); },
       "100 AcDbMText\n10 1.0\n20 2.0\n30 0.0\n40 0.25\n41 3.0\n71 5\n72 1\n1 A\\Pb\n7 Arial\n"
       "11 0.0\n21 1.0\n31 0.0\n73 2\n44 4.0\n"},
      {"TEXT", [&](TagWriter& w, const EntityTables& t) { WriteText(w, t, {10, 0x1F}, text); },
       "100 AcDbText\n10 1.0\n20 1.0\n30 0.0\n40 0.5\n1 x\n50 0.0\n7 Standard\n72 2\n"
       "11 4.0\n21 1.0\n31 0.0\n100 AcDbText\n73 3\n"},
      {"ELLIPSE", [&](TagWriter& w, const EntityTables& t) {
         WriteEllipse(w, t, {10, 0x1F}, EllipseEntity{0, {1, 1}, {2, 0}, 0.5, 0, 1.5});
       },
       "100 AcDbEllipse\n10 1.0\n20 1.0\n30 0.0\n11 2.0\n21 0.0\n31 0.0\n210 0.0\n220 0.0\n230 1.0\n"
       "40 0.5\n41 0.0\n42 1.5\n"},
      {"ARC", [&](TagWriter& w, const EntityTables& t) { WriteArc(w, t, {10, 0x1F}, ArcEntity{0, {1, 1}, 2, 0, 90}); },
       "100 AcDbCircle\n10 1.0\n20 1.0\n30 0.0\n40 2.0\n100 AcDbArc\n50 0.0\n51 90.0\n"},
      {"IMAGE", [&](TagWriter& w, const EntityTables& t) { WriteImage(w, t, {10, 0x1F}, 11, image); },
       "100 AcDbRasterImage\n90 0\n10 1.0\n20 1.0\n30 0.0\n11 0.5\n21 0.0\n31 0.0\n12 0.0\n22 0.5\n"
       "32 0.0\n13 4.0\n23 2.0\n340 2A\n70 7\n280 0\n281 50\n282 50\n283 0\n360 B\n71 1\n91 2\n"
       "14 -0.5\n24 -0.5\n14 3.5\n24 1.5\n"},
      {"INSERT", [&](TagWriter& w, const EntityTables& t) {
         WriteInsert(w, t, {10, 0x1F}, InsertEntity{0, "*U1", {5, 6}, 30, 2});
       },
       "100 AcDbBlockReference\n2 *U1\n10 5.0\n20 6.0\n30 0.0\n41 2.0\n42 2.0\n43 2.0\n50 30.0\n"},
  };
  for (const Case& c : cases) {
    s.tags.clear();
    TagWriter w(&s.tags);
    c.write(w, s.T());
    EXPECT_EQ(Lines(s.tags),
              std::string("0 ") + c.name + "\n5 A\n330 1F\n100 AcDbEntity\n8 Lines\n62 3\n" + c.dxf)
        << c.name;
  }
}

// A long MTEXT content goes in pieces of 250 characters with code 3, the rest with code 1, and
// a piece never ends inside an escape (before 2007) or a UTF-8 sequence (from 2007 on).
TEST(DxfEntities, LongMTextInPiecesThatKeepEscapesWhole) {
  for (int version : {2000, 2013}) {
  Sample s;
  s.d.dxfVersion = version;
  MTextEntity m;
  const std::string plain(260, 'a');
  std::string escaped(249, 'b');
  escaped += "\xC3\xA9" "c";  // é, as \U+00E9 or its two bytes, would straddle the 250th character
  for (const std::string& content : {plain, escaped}) {
    s.tags.clear();
    m.content = s.d.AddText(content);
    TagWriter w(&s.tags);
    WriteMText(w, s.T(), {1, 2}, m);
    std::vector<Tag> pieces;
    for (const Tag& t : s.tags)
      if (t.code == 1 || t.code == 3) pieces.push_back(t);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].code, 3);
    EXPECT_EQ(pieces[1].code, 1);
    if (content == plain) {
      EXPECT_EQ(pieces[0].value, std::string(250, 'a'));
      EXPECT_EQ(pieces[1].value, std::string(10, 'a'));
    } else {
      EXPECT_EQ(pieces[0].value, std::string(249, 'b'));
      EXPECT_EQ(pieces[1].value, version == 2000 ? "\\U+00E9c" : "\xC3\xA9" "c");
    }
  }
  }
}

// The collecting writer and the text writer hold the same tags.
TEST(DxfEntities, CollectedTagsAreTheTagsOfTheText) {
  Sample s;
  std::string text;
  {
    TagWriter w(&text);
    WriteArc(w, s.T(), {0xABC, 1}, ArcEntity{1, {-1.25, 1e-13}, 2, 10, 20});
  }
  TagWriter c(&s.tags);
  WriteArc(c, s.T(), {0xABC, 1}, ArcEntity{1, {-1.25, 1e-13}, 2, 10, 20});
  std::string expected;
  for (const Tag& t : s.tags) {
    std::string code = std::to_string(t.code);
    if (code.size() < 3) code.insert(0, 3 - code.size(), ' ');
    expected += code + "\n" + t.value + "\n";
  }
  EXPECT_EQ(text, expected);
  EXPECT_NE(text.find("  5\nABC\n"), std::string::npos);
  EXPECT_NE(text.find(" 10\n-1.25\n 20\n0.0\n"), std::string::npos);
}

}  // namespace
}  // namespace qg::companion::dxf
