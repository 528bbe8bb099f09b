/*
 * Answers lookups about drawing shapes: the font at a character of a shape's text, the AutoShape
 * number of a preset geometry name, and the adjustment values a preset starts with. The two preset
 * lookups use separate tables, both keyed by the exact, case-sensitive preset name, and a name may
 * be in the first without being in the second. Both tables are built on first use and stay
 * unchanged afterwards. Unknown names and positions outside the runs get a fallback value, not an
 * error.
 */
#include "host/model/shape.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace qg::model {

// Scans the runs in list order and returns the first one that covers character i, counting start
// as inside and start + length as outside. With runs 0..4 and 5..7, index 4 takes the first font
// and index 5 the second. The result refers to a font stored in this object, so it must not be
// used after the runs change or the object is gone.
const Font& ShapeText::FontAt(size_t i) const {
  for (const auto& r : runs)
    if (i >= r.start && i < size_t(r.start) + r.length) return r.font;
  // No run covers i, so an index at or after the last run's start lies past its end and continues
  // with that font: index 9 in the example takes the second run's. This relies on the last run in
  // the list being the last in the text. With no runs, or an index before or between them, the
  // default font applies.
  if (!runs.empty() && i >= runs.back().start) return runs.back().font;
  return defaultFont;
}

namespace {

const std::unordered_map<std::string_view, int32_t>& PresetTable() {
  // The keys are views, not copies, which works because string literals live as long as the
  // program; a key made from a temporary string would dangle. The numbers must be written out,
  // since they follow neither the alphabet ("ribbon2" is 97, "ribbon" is 98) nor an unbroken
  // sequence: 112, 116, 120 and 124 to 138 have no entry. If a name were listed twice, only one of
  // its entries would be kept.
  static const std::unordered_map<std::string_view, int32_t> table = {
      {"rect", 1}, {"parallelogram", 2}, {"trapezoid", 3}, {"diamond", 4}, {"roundRect", 5},
      {"octagon", 6}, {"triangle", 7}, {"rtTriangle", 8}, {"ellipse", 9}, {"hexagon", 10},
      {"plus", 11}, {"pentagon", 12}, {"can", 13}, {"cube", 14}, {"bevel", 15},
      {"foldedCorner", 16}, {"smileyFace", 17}, {"donut", 18}, {"noSmoking", 19},
      {"blockArc", 20}, {"heart", 21}, {"lightningBolt", 22}, {"sun", 23}, {"moon", 24},
      {"arc", 25}, {"bracketPair", 26}, {"bracePair", 27}, {"plaque", 28},
      {"leftBracket", 29}, {"rightBracket", 30}, {"leftBrace", 31}, {"rightBrace", 32},
      {"rightArrow", 33}, {"leftArrow", 34}, {"upArrow", 35}, {"downArrow", 36},
      {"leftRightArrow", 37}, {"upDownArrow", 38}, {"quadArrow", 39},
      {"leftRightUpArrow", 40}, {"leftUpArrow", 41}, {"bentUpArrow", 42}, {"bentArrow", 43},
      {"uturnArrow", 44}, {"curvedRightArrow", 45}, {"curvedLeftArrow", 46},
      {"curvedUpArrow", 47}, {"curvedDownArrow", 48}, {"stripedRightArrow", 49},
      {"notchedRightArrow", 50}, {"homePlate", 51}, {"chevron", 52},
      {"rightArrowCallout", 53}, {"leftArrowCallout", 54}, {"upArrowCallout", 55},
      {"downArrowCallout", 56}, {"leftRightArrowCallout", 57}, {"upDownArrowCallout", 58},
      {"quadArrowCallout", 59}, {"circularArrow", 60}, {"flowChartProcess", 61},
      {"flowChartAlternateProcess", 62}, {"flowChartDecision", 63},
      {"flowChartInputOutput", 64}, {"flowChartPredefinedProcess", 65},
      {"flowChartInternalStorage", 66}, {"flowChartDocument", 67},
      {"flowChartMultidocument", 68}, {"flowChartTerminator", 69},
      {"flowChartPreparation", 70}, {"flowChartManualInput", 71},
      {"flowChartManualOperation", 72}, {"flowChartConnector", 73},
      {"flowChartOffpageConnector", 74}, {"flowChartPunchedCard", 75},
      {"flowChartPunchedTape", 76}, {"flowChartSummingJunction", 77}, {"flowChartOr", 78},
      {"flowChartCollate", 79}, {"flowChartSort", 80}, {"flowChartExtract", 81},
      {"flowChartMerge", 82}, {"flowChartOnlineStorage", 83}, {"flowChartDelay", 84},
      {"flowChartMagneticTape", 85}, {"flowChartMagneticDisk", 86},
      {"flowChartMagneticDrum", 87}, {"flowChartDisplay", 88}, {"irregularSeal1", 89},
      {"irregularSeal2", 90}, {"star4", 91}, {"star5", 92}, {"star8", 93}, {"star16", 94},
      {"star24", 95}, {"star32", 96}, {"ribbon2", 97}, {"ribbon", 98},
      {"ellipseRibbon2", 99}, {"ellipseRibbon", 100}, {"verticalScroll", 101},
      {"horizontalScroll", 102}, {"wave", 103}, {"doubleWave", 104},
      {"wedgeRectCallout", 105}, {"wedgeRoundRectCallout", 106},
      {"wedgeEllipseCallout", 107}, {"cloudCallout", 108}, {"borderCallout1", 109},
      {"borderCallout2", 110}, {"borderCallout3", 111}, {"accentCallout1", 113},
      {"accentCallout2", 114}, {"accentCallout3", 115}, {"callout1", 117},
      {"callout2", 118}, {"callout3", 119}, {"accentBorderCallout1", 121},
      {"accentBorderCallout2", 122}, {"accentBorderCallout3", 123},
      {"flowChartOfflineStorage", 139}, {"leftRightRibbon", 140}, {"diagStripe", 141},
      {"pie", 142}, {"nonIsoscelesTrapezoid", 143}, {"decagon", 144}, {"heptagon", 145},
      {"dodecagon", 146}, {"star6", 147}, {"star7", 148}, {"star10", 149}, {"star12", 150},
      {"round1Rect", 151}, {"round2SameRect", 152}, {"round2DiagRect", 153},
      {"snipRoundRect", 154}, {"snip1Rect", 155}, {"snip2SameRect", 156},
      {"snip2DiagRect", 157}, {"frame", 158}, {"halfFrame", 159}, {"teardrop", 160},
      {"chord", 161}, {"corner", 162}, {"mathPlus", 163}, {"mathMinus", 164},
      {"mathMultiply", 165}, {"mathDivide", 166}, {"mathEqual", 167}, {"mathNotEqual", 168},
      {"cornerTabs", 169}, {"squareTabs", 170}, {"plaqueTabs", 171}, {"gear6", 172},
      {"gear9", 173}, {"funnel", 174}, {"pieWedge", 175}, {"leftCircularArrow", 176},
      {"leftRightCircularArrow", 177}, {"swooshArrow", 178}, {"cloud", 179},
      {"chartX", 180}, {"chartStar", 181}, {"chartPlus", 182}, {"lineInv", 183},
      // Lines and connectors have no AutoShape type of their own.
      {"line", -2}, {"straightConnector1", -2}, {"bentConnector2", -2},
      {"bentConnector3", -2}, {"bentConnector4", -2}, {"bentConnector5", -2},
      {"curvedConnector2", -2}, {"curvedConnector3", -2}, {"curvedConnector4", -2},
      {"curvedConnector5", -2},
  };
  return table;
}

}  // namespace

int32_t PresetToAutoShapeType(std::string_view preset) {
  const auto& t = PresetTable();
  auto it = t.find(preset);
  // A line or connector is found and gives -2, while a name not in the table gives
  // msoShapeNotPrimitive, so the two cases go through different paths.
  return it == t.end() ? mso::msoShapeNotPrimitive : it->second;
}

// Looks up by preset name because the AutoShape number is too coarse: "line" and "bentConnector3"
// both map to -2, but only the latter has an entry here. The order of values in a list matters, as
// they are told apart by position alone; "wedgeRoundRectCallout" has the two values of
// "wedgeRectCallout" followed by a third.
std::vector<double> DefaultAdjustments(std::string_view preset) {
  static const std::unordered_map<std::string_view, std::vector<double>> table = {
      {"roundRect", {0.16667}},
      {"rightArrow", {0.5, 0.5}}, {"leftArrow", {0.5, 0.5}}, {"upArrow", {0.5, 0.5}},
      {"downArrow", {0.5, 0.5}}, {"leftRightArrow", {0.5, 0.5}}, {"upDownArrow", {0.5, 0.5}},
      {"arc", {-90.0, 0.0}}, {"octagon", {0.29289}}, {"triangle", {0.5}},
      {"hexagon", {0.25, 1.1547}}, {"parallelogram", {0.25}}, {"trapezoid", {0.25}},
      {"can", {0.25}}, {"cube", {0.25}}, {"bevel", {0.125}}, {"plus", {0.25}},
      {"foldedCorner", {0.16667}}, {"donut", {0.25}}, {"chevron", {0.5}},
      {"homePlate", {0.5}}, {"bentConnector3", {0.5}}, {"curvedConnector3", {0.5}},
      {"wedgeRectCallout", {-0.20833, 0.625}}, {"wedgeRoundRectCallout", {-0.20833, 0.625, 0.16667}},
      {"wedgeEllipseCallout", {-0.20833, 0.625}}, {"star5", {0.19098}},
  };
  auto it = table.find(preset);
  // The caller gets its own copy and may change it without touching the table. An empty result
  // means only that the name has no entry, as for "rect", which PresetTable does know.
  return it == table.end() ? std::vector<double>{} : it->second;
}

}  // namespace qg::model
