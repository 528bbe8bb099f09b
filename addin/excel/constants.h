// Excel and Office enumeration values the add-in and the Excel stand-in pass around, with the
// values Excel's automation model uses.
#pragma once

#include "platform/com/types.h"

namespace excel {

// Common constants.
inline constexpr LONG xlNone = -4142;
inline constexpr LONG xlAutomatic = -4105;
inline constexpr LONG xlA1 = 1;
inline constexpr LONG xlR1C1 = -4150;

// Find.
inline constexpr LONG xlByRows = 1;
inline constexpr LONG xlByColumns = 2;
inline constexpr LONG xlNext = 1;
inline constexpr LONG xlPrevious = 2;
inline constexpr LONG xlValues = -4163;
inline constexpr LONG xlFormulas = -4123;
inline constexpr LONG xlPart = 2;
inline constexpr LONG xlWhole = 1;

// XlHAlign / XlVAlign.
inline constexpr LONG xlGeneral = 1;
inline constexpr LONG xlLeft = -4131;
inline constexpr LONG xlCenter = -4108;
inline constexpr LONG xlRight = -4152;
inline constexpr LONG xlFill = 5;
inline constexpr LONG xlJustify = -4130;
inline constexpr LONG xlCenterAcrossSelection = 7;
inline constexpr LONG xlDistributed = -4117;
inline constexpr LONG xlTop = -4160;
inline constexpr LONG xlBottom = -4107;

// XlOrientation (or an angle in degrees, -90..90).
inline constexpr LONG xlHorizontal = -4128;
inline constexpr LONG xlVertical = -4166;
inline constexpr LONG xlUpward = -4171;
inline constexpr LONG xlDownward = -4170;

// XlUnderlineStyle.
inline constexpr LONG xlUnderlineStyleNone = -4142;
inline constexpr LONG xlUnderlineStyleSingle = 2;
inline constexpr LONG xlUnderlineStyleDouble = -4119;
inline constexpr LONG xlUnderlineStyleSingleAccounting = 4;
inline constexpr LONG xlUnderlineStyleDoubleAccounting = 5;

// XlBordersIndex.
inline constexpr LONG xlDiagonalDown = 5;
inline constexpr LONG xlDiagonalUp = 6;
inline constexpr LONG xlEdgeLeft = 7;
inline constexpr LONG xlEdgeTop = 8;
inline constexpr LONG xlEdgeBottom = 9;
inline constexpr LONG xlEdgeRight = 10;
inline constexpr LONG xlInsideVertical = 11;
inline constexpr LONG xlInsideHorizontal = 12;

// XlLineStyle.
inline constexpr LONG xlContinuous = 1;
inline constexpr LONG xlDash = -4115;
inline constexpr LONG xlDashDot = 4;
inline constexpr LONG xlDashDotDot = 5;
inline constexpr LONG xlDot = -4118;
inline constexpr LONG xlDouble = -4119;
inline constexpr LONG xlSlantDashDot = 13;
inline constexpr LONG xlLineStyleNone = -4142;

// XlBorderWeight.
inline constexpr LONG xlHairline = 1;
inline constexpr LONG xlThin = 2;
inline constexpr LONG xlMedium = -4138;
inline constexpr LONG xlThick = 4;

// XlPattern.
inline constexpr LONG xlPatternAutomatic = -4105;
inline constexpr LONG xlPatternChecker = 9;
inline constexpr LONG xlPatternCrissCross = 16;
inline constexpr LONG xlPatternDown = -4121;
inline constexpr LONG xlPatternGray16 = 17;
inline constexpr LONG xlPatternGray25 = -4124;
inline constexpr LONG xlPatternGray50 = -4125;
inline constexpr LONG xlPatternGray75 = -4126;
inline constexpr LONG xlPatternGray8 = 18;
inline constexpr LONG xlPatternGrid = 15;
inline constexpr LONG xlPatternHorizontal = -4128;
inline constexpr LONG xlPatternLightDown = 13;
inline constexpr LONG xlPatternLightHorizontal = 11;
inline constexpr LONG xlPatternLightUp = 14;
inline constexpr LONG xlPatternLightVertical = 12;
inline constexpr LONG xlPatternNone = -4142;
inline constexpr LONG xlPatternSemiGray75 = 10;
inline constexpr LONG xlPatternSolid = 1;
inline constexpr LONG xlPatternUp = -4162;
inline constexpr LONG xlPatternVertical = -4166;

// XlFormatConditionType.
inline constexpr LONG xlCellValue = 1;
inline constexpr LONG xlExpression = 2;
inline constexpr LONG xlColorScale = 3;
inline constexpr LONG xlDatabar = 4;
inline constexpr LONG xlTop10 = 5;
inline constexpr LONG xlIconSets = 6;
inline constexpr LONG xlUniqueValues = 8;
inline constexpr LONG xlTextString = 9;
inline constexpr LONG xlBlanksCondition = 10;
inline constexpr LONG xlTimePeriod = 11;
inline constexpr LONG xlAboveAverageCondition = 12;
inline constexpr LONG xlNoBlanksCondition = 13;
inline constexpr LONG xlErrorsCondition = 16;
inline constexpr LONG xlNoErrorsCondition = 17;

// XlFormatConditionOperator.
inline constexpr LONG xlBetween = 1;
inline constexpr LONG xlNotBetween = 2;
inline constexpr LONG xlEqual = 3;
inline constexpr LONG xlNotEqual = 4;
inline constexpr LONG xlGreater = 5;
inline constexpr LONG xlLess = 6;
inline constexpr LONG xlGreaterEqual = 7;
inline constexpr LONG xlLessEqual = 8;

// XlCVError: Range.Value of an error cell is VT_ERROR with 0x800A0000 + the code.
inline constexpr LONG xlErrDiv0 = 2007;
inline constexpr LONG xlErrNA = 2042;
inline constexpr LONG xlErrName = 2029;
inline constexpr LONG xlErrNull = 2000;
inline constexpr LONG xlErrNum = 2036;
inline constexpr LONG xlErrRef = 2023;
inline constexpr LONG xlErrValue = 2015;
constexpr SCODE CVErr(LONG code) { return static_cast<SCODE>(0x800A0000u + static_cast<std::uint32_t>(code)); }

// XlFormControl.
inline constexpr LONG xlButtonControl = 0;
inline constexpr LONG xlCheckBox = 1;
inline constexpr LONG xlDropDown = 2;
inline constexpr LONG xlEditBox = 3;
inline constexpr LONG xlGroupBox = 4;
inline constexpr LONG xlLabel = 5;
inline constexpr LONG xlListBox = 6;
inline constexpr LONG xlOptionButton = 7;
inline constexpr LONG xlScrollBar = 8;
inline constexpr LONG xlSpinner = 9;

// XlPictureAppearance / XlCopyPictureFormat.
inline constexpr LONG xlScreen = 1;
inline constexpr LONG xlPrinter = 2;
inline constexpr LONG xlPicture = -4147;
inline constexpr LONG xlBitmap = 2;

// MsoTriState.
inline constexpr LONG msoTrue = -1;
inline constexpr LONG msoFalse = 0;
inline constexpr LONG msoCTrue = 1;
inline constexpr LONG msoTriStateToggle = -3;
inline constexpr LONG msoTriStateMixed = -2;

// MsoShapeType.
inline constexpr LONG msoShapeTypeMixed = -2;
inline constexpr LONG msoAutoShape = 1;
inline constexpr LONG msoCallout = 2;
inline constexpr LONG msoChart = 3;
inline constexpr LONG msoComment = 4;
inline constexpr LONG msoFreeform = 5;
inline constexpr LONG msoGroup = 6;
inline constexpr LONG msoEmbeddedOLEObject = 7;
inline constexpr LONG msoFormControl = 8;
inline constexpr LONG msoLine = 9;
inline constexpr LONG msoLinkedOLEObject = 10;
inline constexpr LONG msoLinkedPicture = 11;
inline constexpr LONG msoOLEControlObject = 12;
inline constexpr LONG msoPicture = 13;
inline constexpr LONG msoPlaceholder = 14;
inline constexpr LONG msoTextEffect = 15;
inline constexpr LONG msoMedia = 16;
inline constexpr LONG msoTextBox = 17;

// MsoAutoShapeType (the ones the add-in distinguishes, and a few more).
inline constexpr LONG msoShapeMixed = -2;
inline constexpr LONG msoShapeRectangle = 1;
inline constexpr LONG msoShapeParallelogram = 2;
inline constexpr LONG msoShapeTrapezoid = 3;
inline constexpr LONG msoShapeDiamond = 4;
inline constexpr LONG msoShapeRoundedRectangle = 5;
inline constexpr LONG msoShapeOctagon = 6;
inline constexpr LONG msoShapeIsoscelesTriangle = 7;
inline constexpr LONG msoShapeRightTriangle = 8;
inline constexpr LONG msoShapeOval = 9;
inline constexpr LONG msoShapeHexagon = 10;
inline constexpr LONG msoShapeCross = 11;
inline constexpr LONG msoShapeRegularPentagon = 12;
inline constexpr LONG msoShapeArc = 25;
inline constexpr LONG msoShapeRightArrow = 33;
inline constexpr LONG msoShapeLeftArrow = 34;
inline constexpr LONG msoShapeUpArrow = 35;
inline constexpr LONG msoShapeDownArrow = 36;
inline constexpr LONG msoShapeFlowchartConnector = 73;
inline constexpr LONG msoShapeFlowchartExtract = 81;

// MsoConnectorType.
inline constexpr LONG msoConnectorStraight = 1;
inline constexpr LONG msoConnectorElbow = 2;
inline constexpr LONG msoConnectorCurve = 3;

// MsoLineDashStyle.
inline constexpr LONG msoLineSolid = 1;
inline constexpr LONG msoLineSquareDot = 2;
inline constexpr LONG msoLineRoundDot = 3;
inline constexpr LONG msoLineDash = 4;
inline constexpr LONG msoLineDashDot = 5;
inline constexpr LONG msoLineDashDotDot = 6;
inline constexpr LONG msoLineLongDash = 7;
inline constexpr LONG msoLineLongDashDot = 8;

// MsoArrowheadStyle / Length / Width.
inline constexpr LONG msoArrowheadNone = 1;
inline constexpr LONG msoArrowheadTriangle = 2;
inline constexpr LONG msoArrowheadOpen = 3;
inline constexpr LONG msoArrowheadStealth = 4;
inline constexpr LONG msoArrowheadDiamond = 5;
inline constexpr LONG msoArrowheadOval = 6;
inline constexpr LONG msoArrowheadShort = 1;
inline constexpr LONG msoArrowheadLengthMedium = 2;
inline constexpr LONG msoArrowheadLong = 3;
inline constexpr LONG msoArrowheadNarrow = 1;
inline constexpr LONG msoArrowheadWidthMedium = 2;
inline constexpr LONG msoArrowheadWide = 3;

// MsoTextOrientation.
inline constexpr LONG msoTextOrientationHorizontal = 1;
inline constexpr LONG msoTextOrientationUpward = 2;
inline constexpr LONG msoTextOrientationDownward = 3;
inline constexpr LONG msoTextOrientationVerticalFarEast = 4;
inline constexpr LONG msoTextOrientationVertical = 5;

// MsoFillType.
inline constexpr LONG msoFillSolid = 1;
inline constexpr LONG msoFillPatterned = 2;
inline constexpr LONG msoFillGradient = 3;
inline constexpr LONG msoFillTextured = 4;
inline constexpr LONG msoFillBackground = 5;
inline constexpr LONG msoFillPicture = 6;

// MsoLineDashStyle (more).
inline constexpr LONG msoLineLongDashDotDot = 9;
inline constexpr LONG msoLineSysDash = 10;
inline constexpr LONG msoLineSysDot = 11;
inline constexpr LONG msoLineSysDashDot = 12;

// MsoAutoShapeType (more).
inline constexpr LONG msoShapeNotPrimitive = 138;

// XlChartType.
inline constexpr LONG xlColumnClustered = 51;
inline constexpr LONG xlColumnStacked = 52;
inline constexpr LONG xlColumnStacked100 = 53;
inline constexpr LONG xlBarClustered = 57;
inline constexpr LONG xlBarStacked = 58;
inline constexpr LONG xlBarStacked100 = 59;
inline constexpr LONG xlLine = 4;
inline constexpr LONG xlLineStacked = 63;
inline constexpr LONG xlLineStacked100 = 64;
inline constexpr LONG xlLineMarkers = 65;
inline constexpr LONG xlPie = 5;
inline constexpr LONG xlDoughnut = -4120;
inline constexpr LONG xlXYScatter = -4169;
inline constexpr LONG xlXYScatterLines = 74;
inline constexpr LONG xlArea = 1;
inline constexpr LONG xlAreaStacked = 76;
inline constexpr LONG xlAreaStacked100 = 77;
inline constexpr LONG xlRadar = -4151;
inline constexpr LONG xlBubble = 15;

// XlContainsOperator.
inline constexpr LONG xlContains = 0;
inline constexpr LONG xlDoesNotContain = 1;
inline constexpr LONG xlBeginsWith = 2;
inline constexpr LONG xlEndsWith = 3;

// XlDuplicateValues.
inline constexpr LONG xlUnique = 0;
inline constexpr LONG xlDuplicate = 1;

// XlTimePeriods.
inline constexpr LONG xlToday = 0;
inline constexpr LONG xlYesterday = 1;
inline constexpr LONG xlLast7Days = 2;
inline constexpr LONG xlThisWeek = 3;
inline constexpr LONG xlLastWeek = 4;
inline constexpr LONG xlLastMonth = 5;
inline constexpr LONG xlTomorrow = 6;
inline constexpr LONG xlNextWeek = 7;
inline constexpr LONG xlNextMonth = 8;
inline constexpr LONG xlThisMonth = 9;

// XlTopBottom (Top10.TopBottom).
inline constexpr LONG xlTop10Bottom = 0;
inline constexpr LONG xlTop10Top = 1;

// XlAboveBelow (AboveAverage.AboveBelow).
inline constexpr LONG xlAboveAverage = 0;
inline constexpr LONG xlBelowAverage = 1;
inline constexpr LONG xlEqualAboveAverage = 2;
inline constexpr LONG xlEqualBelowAverage = 3;
inline constexpr LONG xlAboveStdDev = 4;
inline constexpr LONG xlBelowStdDev = 5;

// XlConditionValueTypes (ColorScaleCriterion.Type).
inline constexpr LONG xlConditionValueNone = -1;
inline constexpr LONG xlConditionValueNumber = 0;
inline constexpr LONG xlConditionValueLowestValue = 1;
inline constexpr LONG xlConditionValueHighestValue = 2;
inline constexpr LONG xlConditionValuePercent = 3;
inline constexpr LONG xlConditionValueFormula = 4;
inline constexpr LONG xlConditionValuePercentile = 5;
inline constexpr LONG xlConditionValueAutomaticMin = 6;
inline constexpr LONG xlConditionValueAutomaticMax = 7;

// XlCheckBoxValue.
inline constexpr LONG xlOn = 1;
inline constexpr LONG xlOff = -4146;
inline constexpr LONG xlMixed = 2;

// XlPattern (gradients).
inline constexpr LONG xlPatternLinearGradient = 4000;
inline constexpr LONG xlPatternRectangularGradient = 4001;

}  // namespace excel
