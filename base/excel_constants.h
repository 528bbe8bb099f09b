// Excel and Office enumeration values, with the values Excel's automation model uses. The add-in
// reads them from Excel (addin/excel/constants.h), the Excel stand-in answers with them, and the
// companion reads them from the records; so they live here, where all three may include them,
// and not in addin/excel, which the companion must not see. Their type is the automation LONG,
// a 32-bit signed integer.
#pragma once

#include <cstdint>

namespace excel {

// Common constants.
inline constexpr std::int32_t xlNone = -4142;
inline constexpr std::int32_t xlAutomatic = -4105;
inline constexpr std::int32_t xlA1 = 1;
inline constexpr std::int32_t xlR1C1 = -4150;

// Find.
inline constexpr std::int32_t xlByRows = 1;
inline constexpr std::int32_t xlByColumns = 2;
inline constexpr std::int32_t xlNext = 1;
inline constexpr std::int32_t xlPrevious = 2;
inline constexpr std::int32_t xlValues = -4163;
inline constexpr std::int32_t xlFormulas = -4123;
inline constexpr std::int32_t xlPart = 2;
inline constexpr std::int32_t xlWhole = 1;

// XlHAlign / XlVAlign.
inline constexpr std::int32_t xlGeneral = 1;
inline constexpr std::int32_t xlLeft = -4131;
inline constexpr std::int32_t xlCenter = -4108;
inline constexpr std::int32_t xlRight = -4152;
inline constexpr std::int32_t xlFill = 5;
inline constexpr std::int32_t xlJustify = -4130;
inline constexpr std::int32_t xlCenterAcrossSelection = 7;
inline constexpr std::int32_t xlDistributed = -4117;
inline constexpr std::int32_t xlTop = -4160;
inline constexpr std::int32_t xlBottom = -4107;

// XlOrientation (or an angle in degrees, -90..90).
inline constexpr std::int32_t xlHorizontal = -4128;
inline constexpr std::int32_t xlVertical = -4166;
inline constexpr std::int32_t xlUpward = -4171;
inline constexpr std::int32_t xlDownward = -4170;

// XlUnderlineStyle.
inline constexpr std::int32_t xlUnderlineStyleNone = -4142;
inline constexpr std::int32_t xlUnderlineStyleSingle = 2;
inline constexpr std::int32_t xlUnderlineStyleDouble = -4119;
inline constexpr std::int32_t xlUnderlineStyleSingleAccounting = 4;
inline constexpr std::int32_t xlUnderlineStyleDoubleAccounting = 5;

// XlBordersIndex.
inline constexpr std::int32_t xlDiagonalDown = 5;
inline constexpr std::int32_t xlDiagonalUp = 6;
inline constexpr std::int32_t xlEdgeLeft = 7;
inline constexpr std::int32_t xlEdgeTop = 8;
inline constexpr std::int32_t xlEdgeBottom = 9;
inline constexpr std::int32_t xlEdgeRight = 10;
inline constexpr std::int32_t xlInsideVertical = 11;
inline constexpr std::int32_t xlInsideHorizontal = 12;

// XlLineStyle.
inline constexpr std::int32_t xlContinuous = 1;
inline constexpr std::int32_t xlDash = -4115;
inline constexpr std::int32_t xlDashDot = 4;
inline constexpr std::int32_t xlDashDotDot = 5;
inline constexpr std::int32_t xlDot = -4118;
inline constexpr std::int32_t xlDouble = -4119;
inline constexpr std::int32_t xlSlantDashDot = 13;
inline constexpr std::int32_t xlLineStyleNone = -4142;

// XlBorderWeight.
inline constexpr std::int32_t xlHairline = 1;
inline constexpr std::int32_t xlThin = 2;
inline constexpr std::int32_t xlMedium = -4138;
inline constexpr std::int32_t xlThick = 4;

// XlPattern.
inline constexpr std::int32_t xlPatternAutomatic = -4105;
inline constexpr std::int32_t xlPatternChecker = 9;
inline constexpr std::int32_t xlPatternCrissCross = 16;
inline constexpr std::int32_t xlPatternDown = -4121;
inline constexpr std::int32_t xlPatternGray16 = 17;
inline constexpr std::int32_t xlPatternGray25 = -4124;
inline constexpr std::int32_t xlPatternGray50 = -4125;
inline constexpr std::int32_t xlPatternGray75 = -4126;
inline constexpr std::int32_t xlPatternGray8 = 18;
inline constexpr std::int32_t xlPatternGrid = 15;
inline constexpr std::int32_t xlPatternHorizontal = -4128;
inline constexpr std::int32_t xlPatternLightDown = 13;
inline constexpr std::int32_t xlPatternLightHorizontal = 11;
inline constexpr std::int32_t xlPatternLightUp = 14;
inline constexpr std::int32_t xlPatternLightVertical = 12;
inline constexpr std::int32_t xlPatternNone = -4142;
inline constexpr std::int32_t xlPatternSemiGray75 = 10;
inline constexpr std::int32_t xlPatternSolid = 1;
inline constexpr std::int32_t xlPatternUp = -4162;
inline constexpr std::int32_t xlPatternVertical = -4166;

// XlFormatConditionType.
inline constexpr std::int32_t xlCellValue = 1;
inline constexpr std::int32_t xlExpression = 2;
inline constexpr std::int32_t xlColorScale = 3;
inline constexpr std::int32_t xlDatabar = 4;
inline constexpr std::int32_t xlTop10 = 5;
inline constexpr std::int32_t xlIconSets = 6;
inline constexpr std::int32_t xlUniqueValues = 8;
inline constexpr std::int32_t xlTextString = 9;
inline constexpr std::int32_t xlBlanksCondition = 10;
inline constexpr std::int32_t xlTimePeriod = 11;
inline constexpr std::int32_t xlAboveAverageCondition = 12;
inline constexpr std::int32_t xlNoBlanksCondition = 13;
inline constexpr std::int32_t xlErrorsCondition = 16;
inline constexpr std::int32_t xlNoErrorsCondition = 17;

// XlFormatConditionOperator.
inline constexpr std::int32_t xlBetween = 1;
inline constexpr std::int32_t xlNotBetween = 2;
inline constexpr std::int32_t xlEqual = 3;
inline constexpr std::int32_t xlNotEqual = 4;
inline constexpr std::int32_t xlGreater = 5;
inline constexpr std::int32_t xlLess = 6;
inline constexpr std::int32_t xlGreaterEqual = 7;
inline constexpr std::int32_t xlLessEqual = 8;

// XlCVError: Range.Value of an error cell is VT_ERROR with 0x800A0000 + the code.
inline constexpr std::int32_t xlErrDiv0 = 2007;
inline constexpr std::int32_t xlErrNA = 2042;
inline constexpr std::int32_t xlErrName = 2029;
inline constexpr std::int32_t xlErrNull = 2000;
inline constexpr std::int32_t xlErrNum = 2036;
inline constexpr std::int32_t xlErrRef = 2023;
inline constexpr std::int32_t xlErrValue = 2015;
constexpr std::int32_t CVErr(std::int32_t code) {
  return static_cast<std::int32_t>(0x800A0000u + static_cast<std::uint32_t>(code));
}

// XlFormControl.
inline constexpr std::int32_t xlButtonControl = 0;
inline constexpr std::int32_t xlCheckBox = 1;
inline constexpr std::int32_t xlDropDown = 2;
inline constexpr std::int32_t xlEditBox = 3;
inline constexpr std::int32_t xlGroupBox = 4;
inline constexpr std::int32_t xlLabel = 5;
inline constexpr std::int32_t xlListBox = 6;
inline constexpr std::int32_t xlOptionButton = 7;
inline constexpr std::int32_t xlScrollBar = 8;
inline constexpr std::int32_t xlSpinner = 9;

// XlPictureAppearance / XlCopyPictureFormat.
inline constexpr std::int32_t xlScreen = 1;
inline constexpr std::int32_t xlPrinter = 2;
inline constexpr std::int32_t xlPicture = -4147;
inline constexpr std::int32_t xlBitmap = 2;

// MsoTriState.
inline constexpr std::int32_t msoTrue = -1;
inline constexpr std::int32_t msoFalse = 0;
inline constexpr std::int32_t msoCTrue = 1;
inline constexpr std::int32_t msoTriStateToggle = -3;
inline constexpr std::int32_t msoTriStateMixed = -2;

// MsoShapeType.
inline constexpr std::int32_t msoShapeTypeMixed = -2;
inline constexpr std::int32_t msoAutoShape = 1;
inline constexpr std::int32_t msoCallout = 2;
inline constexpr std::int32_t msoChart = 3;
inline constexpr std::int32_t msoComment = 4;
inline constexpr std::int32_t msoFreeform = 5;
inline constexpr std::int32_t msoGroup = 6;
inline constexpr std::int32_t msoEmbeddedOLEObject = 7;
inline constexpr std::int32_t msoFormControl = 8;
inline constexpr std::int32_t msoLine = 9;
inline constexpr std::int32_t msoLinkedOLEObject = 10;
inline constexpr std::int32_t msoLinkedPicture = 11;
inline constexpr std::int32_t msoOLEControlObject = 12;
inline constexpr std::int32_t msoPicture = 13;
inline constexpr std::int32_t msoPlaceholder = 14;
inline constexpr std::int32_t msoTextEffect = 15;
inline constexpr std::int32_t msoMedia = 16;
inline constexpr std::int32_t msoTextBox = 17;

// MsoAutoShapeType (the ones the add-in distinguishes, and a few more).
inline constexpr std::int32_t msoShapeMixed = -2;
inline constexpr std::int32_t msoShapeRectangle = 1;
inline constexpr std::int32_t msoShapeParallelogram = 2;
inline constexpr std::int32_t msoShapeTrapezoid = 3;
inline constexpr std::int32_t msoShapeDiamond = 4;
inline constexpr std::int32_t msoShapeRoundedRectangle = 5;
inline constexpr std::int32_t msoShapeOctagon = 6;
inline constexpr std::int32_t msoShapeIsoscelesTriangle = 7;
inline constexpr std::int32_t msoShapeRightTriangle = 8;
inline constexpr std::int32_t msoShapeOval = 9;
inline constexpr std::int32_t msoShapeHexagon = 10;
inline constexpr std::int32_t msoShapeCross = 11;
inline constexpr std::int32_t msoShapeRegularPentagon = 12;
inline constexpr std::int32_t msoShapeArc = 25;
inline constexpr std::int32_t msoShapeRightArrow = 33;
inline constexpr std::int32_t msoShapeLeftArrow = 34;
inline constexpr std::int32_t msoShapeUpArrow = 35;
inline constexpr std::int32_t msoShapeDownArrow = 36;
inline constexpr std::int32_t msoShapeFlowchartConnector = 73;
inline constexpr std::int32_t msoShapeFlowchartExtract = 81;

// MsoConnectorType.
inline constexpr std::int32_t msoConnectorStraight = 1;
inline constexpr std::int32_t msoConnectorElbow = 2;
inline constexpr std::int32_t msoConnectorCurve = 3;

// MsoLineDashStyle.
inline constexpr std::int32_t msoLineSolid = 1;
inline constexpr std::int32_t msoLineSquareDot = 2;
inline constexpr std::int32_t msoLineRoundDot = 3;
inline constexpr std::int32_t msoLineDash = 4;
inline constexpr std::int32_t msoLineDashDot = 5;
inline constexpr std::int32_t msoLineDashDotDot = 6;
inline constexpr std::int32_t msoLineLongDash = 7;
inline constexpr std::int32_t msoLineLongDashDot = 8;

// MsoArrowheadStyle / Length / Width.
inline constexpr std::int32_t msoArrowheadNone = 1;
inline constexpr std::int32_t msoArrowheadTriangle = 2;
inline constexpr std::int32_t msoArrowheadOpen = 3;
inline constexpr std::int32_t msoArrowheadStealth = 4;
inline constexpr std::int32_t msoArrowheadDiamond = 5;
inline constexpr std::int32_t msoArrowheadOval = 6;
inline constexpr std::int32_t msoArrowheadShort = 1;
inline constexpr std::int32_t msoArrowheadLengthMedium = 2;
inline constexpr std::int32_t msoArrowheadLong = 3;
inline constexpr std::int32_t msoArrowheadNarrow = 1;
inline constexpr std::int32_t msoArrowheadWidthMedium = 2;
inline constexpr std::int32_t msoArrowheadWide = 3;

// MsoTextOrientation.
inline constexpr std::int32_t msoTextOrientationHorizontal = 1;
inline constexpr std::int32_t msoTextOrientationUpward = 2;
inline constexpr std::int32_t msoTextOrientationDownward = 3;
inline constexpr std::int32_t msoTextOrientationVerticalFarEast = 4;
inline constexpr std::int32_t msoTextOrientationVertical = 5;

// MsoFillType.
inline constexpr std::int32_t msoFillSolid = 1;
inline constexpr std::int32_t msoFillPatterned = 2;
inline constexpr std::int32_t msoFillGradient = 3;
inline constexpr std::int32_t msoFillTextured = 4;
inline constexpr std::int32_t msoFillBackground = 5;
inline constexpr std::int32_t msoFillPicture = 6;

// MsoLineDashStyle (more).
inline constexpr std::int32_t msoLineLongDashDotDot = 9;
inline constexpr std::int32_t msoLineSysDash = 10;
inline constexpr std::int32_t msoLineSysDot = 11;
inline constexpr std::int32_t msoLineSysDashDot = 12;

// MsoAutoShapeType (more).
inline constexpr std::int32_t msoShapeNotPrimitive = 138;

// XlChartType.
inline constexpr std::int32_t xlColumnClustered = 51;
inline constexpr std::int32_t xlColumnStacked = 52;
inline constexpr std::int32_t xlColumnStacked100 = 53;
inline constexpr std::int32_t xlBarClustered = 57;
inline constexpr std::int32_t xlBarStacked = 58;
inline constexpr std::int32_t xlBarStacked100 = 59;
inline constexpr std::int32_t xlLine = 4;
inline constexpr std::int32_t xlLineStacked = 63;
inline constexpr std::int32_t xlLineStacked100 = 64;
inline constexpr std::int32_t xlLineMarkers = 65;
inline constexpr std::int32_t xlPie = 5;
inline constexpr std::int32_t xlDoughnut = -4120;
inline constexpr std::int32_t xlXYScatter = -4169;
inline constexpr std::int32_t xlXYScatterLines = 74;
inline constexpr std::int32_t xlArea = 1;
inline constexpr std::int32_t xlAreaStacked = 76;
inline constexpr std::int32_t xlAreaStacked100 = 77;
inline constexpr std::int32_t xlRadar = -4151;
inline constexpr std::int32_t xlBubble = 15;

// XlContainsOperator.
inline constexpr std::int32_t xlContains = 0;
inline constexpr std::int32_t xlDoesNotContain = 1;
inline constexpr std::int32_t xlBeginsWith = 2;
inline constexpr std::int32_t xlEndsWith = 3;

// XlDuplicateValues.
inline constexpr std::int32_t xlUnique = 0;
inline constexpr std::int32_t xlDuplicate = 1;

// XlTimePeriods.
inline constexpr std::int32_t xlToday = 0;
inline constexpr std::int32_t xlYesterday = 1;
inline constexpr std::int32_t xlLast7Days = 2;
inline constexpr std::int32_t xlThisWeek = 3;
inline constexpr std::int32_t xlLastWeek = 4;
inline constexpr std::int32_t xlLastMonth = 5;
inline constexpr std::int32_t xlTomorrow = 6;
inline constexpr std::int32_t xlNextWeek = 7;
inline constexpr std::int32_t xlNextMonth = 8;
inline constexpr std::int32_t xlThisMonth = 9;

// XlTopBottom (Top10.TopBottom).
inline constexpr std::int32_t xlTop10Bottom = 0;
inline constexpr std::int32_t xlTop10Top = 1;

// XlAboveBelow (AboveAverage.AboveBelow).
inline constexpr std::int32_t xlAboveAverage = 0;
inline constexpr std::int32_t xlBelowAverage = 1;
inline constexpr std::int32_t xlEqualAboveAverage = 2;
inline constexpr std::int32_t xlEqualBelowAverage = 3;
inline constexpr std::int32_t xlAboveStdDev = 4;
inline constexpr std::int32_t xlBelowStdDev = 5;

// XlConditionValueTypes (ColorScaleCriterion.Type).
inline constexpr std::int32_t xlConditionValueNone = -1;
inline constexpr std::int32_t xlConditionValueNumber = 0;
inline constexpr std::int32_t xlConditionValueLowestValue = 1;
inline constexpr std::int32_t xlConditionValueHighestValue = 2;
inline constexpr std::int32_t xlConditionValuePercent = 3;
inline constexpr std::int32_t xlConditionValueFormula = 4;
inline constexpr std::int32_t xlConditionValuePercentile = 5;
inline constexpr std::int32_t xlConditionValueAutomaticMin = 6;
inline constexpr std::int32_t xlConditionValueAutomaticMax = 7;

// XlCheckBoxValue.
inline constexpr std::int32_t xlOn = 1;
inline constexpr std::int32_t xlOff = -4146;
inline constexpr std::int32_t xlMixed = 2;

// XlPattern (gradients).
inline constexpr std::int32_t xlPatternLinearGradient = 4000;
inline constexpr std::int32_t xlPatternRectangularGradient = 4001;

}  // namespace excel
