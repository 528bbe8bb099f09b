// The reader of the companion list block, over texts and over a block published in shared
// memory as the companion does it.
#include <cstring>

#include "options/colour_table.h"
#include "options/list_block_reader.h"
#include "options/tests/options_fixture.h"
#include "platform/win/filemap.h"

namespace {

const std::u16string kLayer = u"9E8AD1F9-1A5E-48c9-BB9E-20FBA39AA9DB";
const std::u16string kColour = u"0D48CF1C-0FF1-4e58-B770-C6D63E9BF408";

std::vector<std::string> Names(const CompanionLists& l) {
  std::vector<std::string> out;
  for (const CString& n : l.layers) out.push_back(n.ToUtf8());
  return out;
}

TEST(ListBlockReader, LayerLines) {
  struct Case {
    std::u16string text;
    std::vector<std::string> layers;
  } cases[] = {
      {kLayer + u":0|*Walls||Doors", {"0", "Walls", "Doors"}},
      {kLayer, {}},                                        // the marker alone
      {kLayer + u":", {}},                                 // marker and separator, nothing after
      {u"9e8ad1f9-1a5e-48C9-bb9e-20fba39aa9db/A", {"A"}},  // any case, any separator
      {u"\n\n" + kLayer + u" A|B\n" + kLayer + u"\tA\n", {"A", "B", "A"}},  // duplicates as they come
      {u"x" + kLayer + u":A", {}},                         // the marker must start the line
      {kLayer + std::u16string(u":A\0", 3) + kLayer + u":B", {"A"}},          // the text ends at its NUL
      {kLayer + u":**x|*", {"*x"}},                        // one leading asterisk goes; nothing left, no name
  };
  for (const Case& c : cases) EXPECT_EQ(Names(ParseCompanionListBlock(c.text)), c.layers) << CString(c.text).ToUtf8();
}

TEST(ListBlockReader, ColourLines) {
  const CompanionLists three = ParseCompanionListBlock(kColour + u":255| -16711936 |+16777215xyz");
  ASSERT_TRUE(three.hasColours);
  ASSERT_EQ(three.colours.size(), 257u);
  EXPECT_EQ(three.colours[0].name, u"0");
  EXPECT_EQ(three.colours[0].colour, 0xFFu);
  EXPECT_EQ(three.colours[1].colour, 0x00FF00u);  // the low 24 bits of -0xFF0100
  EXPECT_EQ(three.colours[2].colour, 0xFFFFFFu);
  EXPECT_EQ(three.colours[2].name, u"2");
  EXPECT_EQ(three.colours[3].name, u"");
  EXPECT_EQ(three.colours[256].colour, 0u);

  std::u16string many = kColour + u":";
  for (int i = 0; i < 300; ++i) many += u"7|";
  const CompanionLists full = ParseCompanionListBlock(many + u"\n" + kLayer + u":L");
  EXPECT_EQ(full.colours.size(), 257u);
  EXPECT_EQ(full.colours[256].name, u"256");
  EXPECT_EQ(Names(full), std::vector<std::string>{"L"});
  EXPECT_FALSE(ParseCompanionListBlock(kLayer + u":A").hasColours);
  EXPECT_EQ(ParseCompanionListBlock(kColour + u":99999999999999|x").colours[0].colour, 0xFFFFFFu);
}

// Publishes text (with its NUL) under the block's name for the lifetime of the object.
class PublishedBlock {
 public:
  explicit PublishedBlock(const std::u16string& text) {
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
    m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, kCompanionListBlockName);
    EXPECT_NE(m_mapping, nullptr);
    m_view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0);
    EXPECT_NE(m_view, nullptr);
    std::memcpy(m_view, text.c_str(), bytes);
  }
  ~PublishedBlock() {
    UnmapViewOfFile(m_view);
    CloseHandle(m_mapping);
  }

 private:
  HANDLE m_mapping = nullptr;
  void* m_view = nullptr;
};

TEST_F(OptionsTest, TheLayerPageOffersThePublishedLayersAndColours) {
  {
    PublishedBlock block(kLayer + u":0|*Walls||Doors|A-very-long-layer-name-of-the-office\n" + kColour + u":255|65280|16711680");
    ui.Do([&](CDialog& d) {
      CLayerColorPage& lc = dynamic_cast<COptionsSheet&>(d).m_layerColorPage;
      for (CComboBox* c : {&lc.m_cbBorderLayer, &lc.m_cbTextLayer, &lc.m_cbShapeLayer, &lc.m_cbImageLayer, &lc.m_cbFillLayer}) {
        ASSERT_EQ(c->GetCount(), 4);
        // The open list is wide enough for the longest name: 36 characters of 4 units, one
        // more character, a scroll bar and two edges.
        EXPECT_EQ(c->GetDroppedWidth(), 37 * 4 + 11 + 2);
        CString first;
        c->GetLBText(0, first);
        EXPECT_EQ(first, u"0");  // sorted: 0, Doors, Walls
      }
      ASSERT_EQ(lc.m_cbThinColor.GetCount(), 257);
      EXPECT_EQ(lc.m_cbBoldColor.GetItemData(1), 65280u);
      CString name;
      lc.m_cbBoldColor.GetLBText(2, name);
      EXPECT_EQ(name, u"2");
      lc.m_cbBoldColor.GetLBText(3, name);
      EXPECT_EQ(name, u"");
    });
    ui.Select(IDC_BORDER_LAYER, 3).PressOk();
    RunOptionsSheet(0);
    ExpectNoProblems();
    EXPECT_EQ(Str(u"BorderLayer"), u"Walls");
  }
  // Without a block: no layers, and the colour table.
  ui.Do([&](CDialog& d) {
    CLayerColorPage& lc = dynamic_cast<COptionsSheet&>(d).m_layerColorPage;
    EXPECT_EQ(lc.m_cbBorderLayer.GetCount(), 0);
    EXPECT_EQ(lc.m_cbThinColor.GetCount(), 256);
  });
  ui.PressCancel();
  RunOptionsSheet(0);
  ExpectNoProblems();
}

TEST(ColourTable, FollowsTheColourIndex) {
  const auto& t = ColourTable();
  ASSERT_EQ(t.size(), 256u);
  EXPECT_EQ(t[0].name, u"Red");
  EXPECT_EQ(t[0].colour, 0x0000FFu);  // COLORREF of FF0000
  EXPECT_EQ(t[6].name, u"White");
  EXPECT_EQ(t[7].name, u"8");
  EXPECT_EQ(t[7].colour, 0x808080u);
  EXPECT_EQ(t[9].colour, 0x0101FFu);  // the near-duplicate FF0101 of position 9
  EXPECT_EQ(t[19].colour, 0x003FFFu);  // FF3F00
  EXPECT_EQ(t[254].name, u"255");
  EXPECT_EQ(t[254].colour, 0xFCFCFCu);
  EXPECT_EQ(t[255].name, u"ByLayer");
}

}  // namespace
