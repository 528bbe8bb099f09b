#include <gtest/gtest.h>

#include "companion/list_block.h"
#include "companion/text.h"
#include "link/messages.h"

namespace qg::companion {
namespace {

std::vector<std::u16string> Split(const std::u16string& s, char16_t sep) {
  std::vector<std::u16string> out(1);
  for (char16_t c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

TEST(ListBlock, LayersAndColoursInTheReadersFormat) {
  DrawingOptions o;
  o.BorderLayer = "Grid";
  o.TextLayer = "grid";  // same layer, other case
  o.FillLayer = "*";
  o.ImageLayer = "画像";
  const auto layers = LayersForListBlock(o);
  EXPECT_EQ(layers, (std::vector<std::string>{"0", "Grid", "画像"}));
  const std::u16string text = CompanionListBlockText({"0", "Grid", "bad|name", "画像"});
  const auto lines = Split(text, u'\n');
  ASSERT_EQ(lines.size(), 3u);  // two lines and the empty rest after the last LF
  EXPECT_EQ(lines[0].substr(0, 36), std::u16string(kListBlockLayerMarker));
  EXPECT_EQ(Split(lines[0].substr(37), u'|'), (std::vector<std::u16string>{u"0", u"Grid", u"画像"}));
  EXPECT_EQ(lines[1].substr(0, 36), std::u16string(kListBlockColorMarker));
  const auto colours = Split(lines[1].substr(37), u'|');
  ASSERT_EQ(colours.size(), 256u);
  EXPECT_EQ(colours[0], u"255");         // ACI 1, red: 0x000000FF
  EXPECT_EQ(colours[1], u"65535");       // ACI 2, yellow: 0x0000FFFF
  EXPECT_EQ(colours[4], u"16711680");    // ACI 5, blue: 0x00FF0000
  EXPECT_EQ(colours[255], u"16777215");  // ByLayer shown white
}

}  // namespace
}  // namespace qg::companion
