// Each page of the options sheet changes its options as a person would (the scripted driver),
// a workbook is converted with the real program, and the change is found in the drawing, read
// back with ezdxf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "options/tests/own_profile.h"
#include "app/tests/process.h"
#include "options/options_sheet.h"
#include "options/registry.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/win/registry.h"
#include "res/res.h"
#include "res/resource.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScalePage = 1, kObjectPage = 2, kOtherPage = 3;
const std::string kTable = std::string(QG_APP_FIXTURES) + "/table.xlsx";

class OptionsDrawing : public qg::test::OwnProfileTest {
 protected:
  OptionsDrawing() : OwnProfileTest("qg-options-dxf-") {}
  void SetUp() override {
    OwnProfileTest::SetUp();
    mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  }
  void TearDown() override {
    mfc::SetUiLanguageOverride(0);
    OwnProfileTest::TearDown();
  }

  // Runs the scripted sheet to its end (the script ends with OK).
  void RunSheet() {
    RunOptionsSheet(0);
    for (const auto& p : ui.Problems()) ADD_FAILURE() << p;
  }

  // Converts the fixture's "Data" sheet and returns the drawing's facts (dxf_facts.py).
  std::vector<std::string> Convert(const std::string& name) {
    const std::string dxf = (m_dir / (name + ".dxf")).string();
    const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--sheet", "Data", "-o", dxf}, (m_dir / name).string());
    EXPECT_EQ(r.code, 0) << r.err;
    const auto facts =
        qg::test::Run({QG_SYSTEM_PYTHON, std::string(QG_APP_TESTS) + "/dxf_facts.py", dxf}, (m_dir / (name + "-facts")).string());
    EXPECT_EQ(facts.code, 0) << facts.err;
    std::vector<std::string> lines;
    std::istringstream in(facts.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static int Count(const std::vector<std::string>& facts, const std::string& prefix) {
    return static_cast<int>(std::count_if(facts.begin(), facts.end(), [&](const std::string& f) { return f.rfind(prefix, 0) == 0; }));
  }
  static bool Has(const std::vector<std::string>& facts, const std::string& line) {
    return std::find(facts.begin(), facts.end(), line) != facts.end();
  }
  // The numbers after a fact's name ("extent 12 3" gives {12, 3}).
  static std::vector<double> Numbers(const std::vector<std::string>& facts, const std::string& name) {
    for (const std::string& f : facts) {
      if (f.rfind(name + " ", 0) != 0) continue;
      std::istringstream in(f.substr(name.size()));
      std::vector<double> out;
      for (double v; in >> v;) out.push_back(v);
      return out;
    }
    return {};
  }

  CModuleStateGuard m_module{QuillgridResources()};
  CScriptedUiDriver ui;
  CUiDriverGuard installed{ui};
};

TEST_F(OptionsDrawing, LayersAndColoursOfTheFirstPage) {
  ui.Type(IDC_BORDER_LAYER, u"Walls").Type(IDC_TEXT_LAYER, u"Notes").Type(IDC_FILL_LAYER, u"Fills");
  ui.Click(IDC_BORDER_BY_LINEWEIGHT).Select(IDC_THIN_COLOR, 4).Select(IDC_THICK_COLOR, 2);  // Blue, Green
  ui.Click(IDC_TEXT_BY_FONT_STYLE).Select(IDC_REGULAR_COLOR, 5).Select(IDC_BOLD_COLOR, 0);  // Magenta, Red
  ui.PressOk();
  RunSheet();
  const auto facts = Convert("layers");
  for (const char* layer : {"layer Walls", "layer Notes", "layer Fills"}) EXPECT_TRUE(Has(facts, layer)) << layer;
  // Thin borders take ACI 5, the medium one under the header ACI 3; nothing else is on Walls.
  EXPECT_GT(Count(facts, "entity LWPOLYLINE Walls 5"), 0);
  EXPECT_GT(Count(facts, "entity LWPOLYLINE Walls 3"), 0);
  EXPECT_EQ(Count(facts, "entity LWPOLYLINE Walls") + Count(facts, "entity LINE Walls"), Count(facts, "entity LWPOLYLINE") + Count(facts, "entity LINE"));
  // The bold title is red, the other texts magenta.
  EXPECT_EQ(Count(facts, "entity MTEXT Notes 1"), 1);
  EXPECT_EQ(Count(facts, "entity MTEXT Notes 6"), Count(facts, "entity MTEXT") - 1);
  EXPECT_EQ(Count(facts, "entity HATCH Fills"), 1);
}

TEST_F(OptionsDrawing, ObjectsLeftOutAndFontsMapped) {
  const auto before = Convert("before");
  ASSERT_EQ(Count(before, "entity HATCH"), 1);
  ASSERT_GT(Count(before, "entity LWPOLYLINE"), 0);
  ASSERT_NE(std::find_if(before.begin(), before.end(), [](const std::string& f) { return f.find("\\fCalibri") != std::string::npos; }),
            before.end());

  ui.SelectPage(kObjectPage).Click(IDC_BORDER_LINE).Click(IDC_ACAD_FONT).Click(IDC_IMPORT_SHADING).PressOk();
  RunSheet();
  const auto after = Convert("after");
  EXPECT_EQ(Count(after, "entity HATCH"), 0);       // Shading left out
  EXPECT_EQ(Count(after, "entity LWPOLYLINE"), 0);  // borders as lines
  EXPECT_GT(Count(after, "entity LINE"), 0);
  EXPECT_EQ(Count(after, "entity MTEXT"), Count(before, "entity MTEXT"));
  for (const std::string& f : after)  // the drawing's own font: no font switches
    if (f.rfind("mtext", 0) == 0) EXPECT_EQ(f.find("\\f"), std::string::npos) << f;
}

TEST_F(OptionsDrawing, RotationAndLineSpacingOfTheOtherPage) {
  ui.SelectPage(kOtherPage).Type(IDC_ROTATION, u"30").Click(IDC_PARAGRAPH).Type(IDC_LINE_SPACING, u"2").PressOk();
  RunSheet();
  const auto facts = Convert("other");
  ASSERT_EQ(Count(facts, "insert"), 1);
  EXPECT_EQ(Numbers(facts, "insert *U1"), std::vector<double>{30});
  ASSERT_GT(Count(facts, "mtext"), 0);
  for (const std::string& f : facts) {
    if (f.rfind("mtext ", 0) != 0) continue;
    std::istringstream in(f.substr(6));
    double height = 0, spacing = 0;
    in >> height >> spacing;
    EXPECT_EQ(spacing, 2) << f;  // the line spacing factor of every text
  }
}

TEST_F(OptionsDrawing, CellAndTextScalesOfTheScalePage) {
  const auto before = Convert("before");
  const auto extentBefore = Numbers(before, "extent");
  const auto heightBefore = Numbers(before, "mtext");
  ASSERT_EQ(extentBefore.size(), 2u);
  ASSERT_FALSE(heightBefore.empty());

  // Cells 1:10 (one unit for ten points instead of seventy-two), texts 1 unit = 36 points.
  ui.SelectPage(kScalePage).Select(IDC_CELL_SCALE_LIST, 5).Click(IDC_TEXT_SCALE);
  ui.Type(IDC_TEXT_DRAWING_UNITS, u"1").Type(IDC_TEXT_EXCEL_POINTS, u"36").PressOk();
  RunSheet();
  const auto after = Convert("after");
  const auto extentAfter = Numbers(after, "extent");
  const auto heightAfter = Numbers(after, "mtext");
  ASSERT_EQ(extentAfter.size(), 2u);
  EXPECT_NEAR(extentAfter[0] / extentBefore[0], 7.2, 1e-6);
  EXPECT_NEAR(extentAfter[1] / extentBefore[1], 7.2, 1e-6);
  ASSERT_FALSE(heightAfter.empty());
  EXPECT_NEAR(heightAfter[0] / heightBefore[0], 2.0, 1e-6);
}

}  // namespace
