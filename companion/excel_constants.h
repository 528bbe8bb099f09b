// The Excel and Office enumeration values that cell and shape records carry.
#pragma once

namespace qg::companion::xl {

// XlHAlign
inline constexpr int kHAlignGeneral = 1;
// The values are sparse, mixing small positive numbers with large negative ones, so they suit a
// switch or an equality test but not an array index or a range check.
inline constexpr int kHAlignLeft = -4131;
inline constexpr int kHAlignCenter = -4108;
inline constexpr int kHAlignRight = -4152;
inline constexpr int kHAlignFill = 5;
inline constexpr int kHAlignJustify = -4130;
// Centres the text over a run of neighbouring cells without merging them, so the text's extent
// can't be taken from its own cell alone.
inline constexpr int kHAlignCenterAcrossSelection = 7;
inline constexpr int kHAlignDistributed = -4117;

// XlVAlign
inline constexpr int kVAlignTop = -4160;
// Centre, justify and distributed have the same numbers as their horizontal counterparts (-4108,
// -4130, -4117), so a bare value doesn't tell which axis it belongs to.
inline constexpr int kVAlignCenter = -4108;
inline constexpr int kVAlignBottom = -4107;
inline constexpr int kVAlignJustify = -4130;
inline constexpr int kVAlignDistributed = -4117;

// XlOrientation (other values are angles from -90 to 90 degrees)
inline constexpr int kOrientHorizontal = -4128;
// The named orientations lie far outside -90 to 90, so one field can hold either kind: 45 is an
// angle, -4171 is this constant. Test for the names before using the value as degrees.
inline constexpr int kOrientUpward = -4171;
inline constexpr int kOrientDownward = -4170;
// Stacks upright letters one below the other, unlike the upward and downward values, which turn
// the whole line of text.
inline constexpr int kOrientVertical = -4166;

// XlLineStyle
inline constexpr int kLineNone = -4142;
inline constexpr int kLineContinuous = 1;
inline constexpr int kLineDash = -4115;
inline constexpr int kLineDashDot = 4;
inline constexpr int kLineDashDotDot = 5;
inline constexpr int kLineDot = -4118;
inline constexpr int kLineDouble = -4119;
inline constexpr int kLineSlantDashDot = 13;

// XlBorderWeight
inline constexpr int kWeightHairline = 1;
inline constexpr int kWeightThin = 2;
// Medium is negative although it ranks between thin (2) and thick (4), so comparing raw weights
// with < gives the wrong order: -4138 sorts below hairline (1).
inline constexpr int kWeightMedium = -4138;
inline constexpr int kWeightThick = 4;

// Colour indexes and fills
inline constexpr int kNone = -4142;
// Neither this nor kNone is a palette position; both must be handled before a colour index is used
// for a lookup.
inline constexpr int kAutomatic = -4105;

// XlPattern
inline constexpr int kPatternSolid = 1;
inline constexpr int kPatternChecker = 9;
inline constexpr int kPatternSemiGray75 = 10;
inline constexpr int kPatternLightHorizontal = 11;
inline constexpr int kPatternLightVertical = 12;
inline constexpr int kPatternLightDown = 13;
inline constexpr int kPatternLightUp = 14;
inline constexpr int kPatternGrid = 15;
inline constexpr int kPatternCrissCross = 16;
inline constexpr int kPatternGray16 = 17;
inline constexpr int kPatternGray8 = 18;
// The number says nothing about the density of the grey: 25, 50 and 75 percent are negative, while
// kPatternGray16 is 17 and kPatternGray8 is 18.
inline constexpr int kPatternGray25 = -4124;
inline constexpr int kPatternGray50 = -4125;
inline constexpr int kPatternGray75 = -4126;
inline constexpr int kPatternHorizontal = -4128;
inline constexpr int kPatternVertical = -4166;
inline constexpr int kPatternDown = -4121;
inline constexpr int kPatternUp = -4162;
inline constexpr int kPatternLinearGradient = 4000;
inline constexpr int kPatternRectangularGradient = 4001;

// XlUnderlineStyle
inline constexpr int kUnderlineNone = -4142;
// "None" is -4142 here, not 0, so testing an underline value for non-zero would take plain text as
// underlined.
inline constexpr int kUnderlineSingle = 2;
inline constexpr int kUnderlineDouble = -4119;
inline constexpr int kUnderlineSingleAccounting = 4;
inline constexpr int kUnderlineDoubleAccounting = 5;

}  // namespace qg::companion::xl

namespace qg::companion::mso {

// Office's true is -1, so a comparison with 1 fails; compare with this constant or with kFalse.
inline constexpr int kTrue = -1;
inline constexpr int kFalse = 0;

// MsoShapeType
inline constexpr int kAutoShape = 1;
inline constexpr int kChart = 3;
inline constexpr int kGroup = 6;
inline constexpr int kFormControl = 8;
// Shape types, AutoShape types and control kinds are numbered independently: 9 is a line here,
// kOval below and kSpinner among the controls.
inline constexpr int kLine = 9;
inline constexpr int kOleControlObject = 12;
inline constexpr int kPicture = 13;
inline constexpr int kTextBox = 17;

// MsoAutoShapeType
inline constexpr int kShapeNone = -2;
inline constexpr int kRectangle = 1;
inline constexpr int kRoundedRectangle = 5;
inline constexpr int kOctagon = 6;
inline constexpr int kIsoscelesTriangle = 7;
inline constexpr int kOval = 9;
inline constexpr int kHexagon = 10;
inline constexpr int kArc = 25;
inline constexpr int kRightArrow = 33;
inline constexpr int kLeftArrow = 34;
inline constexpr int kUpArrow = 35;
inline constexpr int kDownArrow = 36;
inline constexpr int kFlowchartExtract = 81;

// Form control kinds as the shape record carries them
inline constexpr int kButton = 0;
// Kinds count from kButton at 0, so zero is a real control and can't mark a missing one.
inline constexpr int kCheckBox = 1;
inline constexpr int kDropDown = 2;
inline constexpr int kEditBox = 3;
inline constexpr int kGroupBox = 4;
inline constexpr int kLabel = 5;
inline constexpr int kOptionButton = 7;
inline constexpr int kScrollBar = 8;
inline constexpr int kSpinner = 9;
inline constexpr int kListBox = 13;

// MsoConnectorType
inline constexpr int kConnectorStraight = 1;
inline constexpr int kConnectorElbow = 2;
inline constexpr int kConnectorCurve = 3;

// MsoArrowheadStyle
inline constexpr int kArrowNone = 1;
// Numbering starts at 1 for no arrowhead, so a non-zero value doesn't by itself mean that there is
// one.
inline constexpr int kArrowTriangle = 2;
inline constexpr int kArrowOpen = 3;
inline constexpr int kArrowStealth = 4;
inline constexpr int kArrowDiamond = 5;
inline constexpr int kArrowOval = 6;

// MsoLineDashStyle
inline constexpr int kLineSolid = 1;
inline constexpr int kLineSquareDot = 2;
inline constexpr int kLineRoundDot = 3;
// The xl namespace has constants of the same name with other values: 4 is a dash here but a
// dash-dot there. Qualify the name, and translate between the two sets instead of copying numbers.
inline constexpr int kLineDash = 4;
inline constexpr int kLineDashDot = 5;
inline constexpr int kLineDashDotDot = 6;
inline constexpr int kLineLongDash = 7;
inline constexpr int kLineLongDashDot = 8;

// MsoTextOrientation
inline constexpr int kTextHorizontal = 1;
// Unlike cell orientations, these are plain choices with no angles among them: 2 means upward, not
// two degrees.
inline constexpr int kTextUpward = 2;
inline constexpr int kTextDownward = 3;
inline constexpr int kTextVerticalFarEast = 4;
inline constexpr int kTextVertical = 5;
inline constexpr int kTextHorizontalRotatedFarEast = 6;

}  // namespace qg::companion::mso
