// Reading a custom UI document as Excel reads an add-in's ribbon.
#include <gtest/gtest.h>

#include "host/excel/ribbon.h"

namespace qg::host {
namespace {

TEST(RibbonXml, TabsGroupsAndButtons) {
  const std::u16string xml =
      u"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\"><ribbon><tabs>"
      u"<tab id=\"T\" label=\"Tab\"><group id=\"G1\" label=\"One\">"
      u"<button id=\"B1\" label=\"Go\" imageMso=\"TableInsert\" size=\"large\" onAction=\"OnGo\" screentip=\"s\" supertip=\"t\"/>"
      u"<toggleButton id=\"X\" onAction=\"Skipped\"/>"
      u"<button id=\"B2\" label=\"暗\" getImage=\"Pic\" onAction=\"OnB2\"/>"
      u"</group><group id=\"G2\"/></tab></tabs></ribbon></customUI>";
  std::vector<RibbonTab> tabs;
  std::string error;
  ASSERT_TRUE(ParseRibbonXml(xml, &tabs, &error)) << error;
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].id, u"T");
  EXPECT_EQ(tabs[0].label, u"Tab");
  ASSERT_EQ(tabs[0].groups.size(), 2u);
  const auto& buttons = tabs[0].groups[0].buttons;
  ASSERT_EQ(buttons.size(), 2u) << "only buttons are kept";
  EXPECT_EQ(buttons[0].id, u"B1");
  EXPECT_EQ(buttons[0].imageMso, u"TableInsert");
  EXPECT_EQ(buttons[0].size, u"large");
  EXPECT_EQ(buttons[0].onAction, u"OnGo");
  EXPECT_EQ(buttons[0].screentip, u"s");
  EXPECT_EQ(buttons[0].supertip, u"t");
  EXPECT_EQ(buttons[1].label, u"暗");
  EXPECT_EQ(buttons[1].getImage, u"Pic");
  EXPECT_TRUE(buttons[1].imageMso.empty());
  EXPECT_TRUE(tabs[0].groups[1].buttons.empty());
}

TEST(RibbonXml, WhatIsNotCustomUiIsRefusedWithItsCause) {
  const struct {
    const char16_t* xml;
    const char* error;
  } cases[] = {
      {u"", "line 1: No document element found"},
      {u"<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">\n<ribbon>\n</customUI>",
       "line 3: Start-end tags mismatch"},
      {u"<customUI><ribbon/></customUI>", "not <customUI> of the custom UI namespace"},
      {u"<ui xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"/>", "the root element is <ui>"},
  };
  for (const auto& c : cases) {
    std::vector<RibbonTab> tabs{RibbonTab{}};
    std::string error;
    EXPECT_FALSE(ParseRibbonXml(c.xml, &tabs, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(tabs.empty());
  }
}

}  // namespace
}  // namespace qg::host
