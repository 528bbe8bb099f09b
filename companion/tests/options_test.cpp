#include <gtest/gtest.h>

#include "companion/options.h"

namespace qg::companion {
namespace {

TEST(DrawingOptions, FreshProfileGivesTheDefaults) {
  const DrawingOptions o = LoadDrawingOptions(MapOptionSource{}, MapOptionSource{});
  EXPECT_EQ(o.ImportObj, 0x7F);
  EXPECT_EQ(o.LineClrOpt, 1);
  EXPECT_EQ(o.TextClrOpt, 1);
  EXPECT_EQ(o.UseFontOpt, 1);
  EXPECT_EQ(o.CellScaleOpt, 1);
  EXPECT_EQ(o.FontScaleOpt, 0);
  EXPECT_EQ(o.CellDrawingUnits, 1);
  EXPECT_EQ(o.CellExcelPoints, 72);
  EXPECT_EQ(o.ShiftChar, "gjqpy");
  EXPECT_EQ(o.LineSpacing, -1.16);
  EXPECT_FALSE(o.Paragraph());
  EXPECT_EQ(o.TableHasTitle, 1);
  EXPECT_TRUE(o.BorderLayer.empty());
  EXPECT_DOUBLE_EQ(CellRatio(o), 1.0 / 72);
  EXPECT_DOUBLE_EQ(TextHeightRatio(o), 1.0 / 72);
}

// DxfVersion is the companion's own option, in the global section; a year that is no DXF version
// counts as unset.
TEST(DrawingOptions, DxfVersionFromTheGlobalSection) {
  const struct {
    const char* active;
    const char* global;
    int version;
  } cases[] = {{nullptr, nullptr, 2013}, {nullptr, "2000", 2000}, {nullptr, "2018", 2018},
               {"2004", nullptr, 2013}, {"2004", "2007", 2007}, {nullptr, "2005", 2013},
               {nullptr, "0", 2013}, {nullptr, "-1", 2013}};
  for (const auto& c : cases) {
    MapOptionSource active, global;
    if (c.active) active.Set("DxfVersion", c.active);
    if (c.global) global.Set("DxfVersion", c.global);
    EXPECT_EQ(LoadDrawingOptions(active, global).DxfVersion, c.version)
        << (c.active ? c.active : "-") << " " << (c.global ? c.global : "-");
  }
}

TEST(DrawingOptions, SectionBoundAndGlobalValuesComeFromTheirSections) {
  MapOptionSource active({{"BorderLayer", "Grid"},
                          {"ImportObj", "513"},
                          {"RotationDegree", "12.5"},
                          {"LineSpacing", "1.5"},
                          {"LinkPathType", "2"},   // global option: ignored here
                          {"ShiftChar", "xyz"}});  // global option: ignored here
  MapOptionSource global({{"BorderLayer", "Other"},
                          {"LinkPathType", "1"},
                          {"HasShiftChar", "1"},
                          {"ShiftPoints", "abc"},  // does not parse: 0
                          {"InsertionPointType", "2"},
                          {"CurDrawingFolder", "/d"}});
  const DrawingOptions o = LoadDrawingOptions(active, global);
  EXPECT_EQ(o.BorderLayer, "Grid");
  EXPECT_EQ(o.ImportObj, 513);
  EXPECT_TRUE(o.Has(kImportBorder));
  EXPECT_TRUE(o.Has(kImportWhiteBorder));
  EXPECT_FALSE(o.Has(kImportText));
  EXPECT_EQ(o.RotationDegree, 12.5);
  EXPECT_TRUE(o.Paragraph());
  EXPECT_EQ(o.LinkPathType, 1);
  EXPECT_EQ(o.ShiftChar, "gjqpy");
  EXPECT_EQ(o.HasShiftChar, 1);
  EXPECT_EQ(o.ShiftPoints, 0);
  EXPECT_EQ(o.InsertionPointType, 2);  // from the global section when the active one lacks it
  EXPECT_EQ(o.CurDrawingFolder, "/d");
  active.Set("InsertionPointType", "3");
  EXPECT_EQ(LoadDrawingOptions(active, global).InsertionPointType, 3);
}

TEST(DrawingOptions, ScaleTableAndRealParsing) {
  EXPECT_FALSE(ScaleTablePointsPerUnit(0));
  EXPECT_FALSE(ScaleTablePointsPerUnit(32));
  EXPECT_EQ(*ScaleTablePointsPerUnit(10), 50);
  EXPECT_EQ(*ScaleTablePointsPerUnit(24), 48);  // 1/4" = 1'0"
  EXPECT_EQ(*ScaleTablePointsPerUnit(16), 0.01);
  EXPECT_EQ(*ScaleTablePointsPerUnit(31), 1);
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {{"72", 72}, {"-1.16", -1.16}, {" 2.5", 2.5}, {"1e2", 100},
                        {"abc", 0},  {"", 0},          {"3x", 3},     {"+4", 4}};
  for (const Case& c : cases) EXPECT_EQ(ParseOptionReal(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qg::companion
