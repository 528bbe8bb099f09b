// Excel and Office enumeration values that the workbook model stores as Excel reports them.
// Only the constants the model and its readers produce are listed; the values are those of
// Excel's type library (XlHAlign, XlVAlign, XlPattern, XlLineStyle, XlBorderWeight,
// XlUnderlineStyle, XlFormatConditionType, XlFormatConditionOperator, XlChartType, XlFormControl,
// MsoShapeType, MsoAutoShapeType, MsoLineDashStyle, MsoArrowhead*, MsoConnectorType).
#pragma once

#include <cstdint>

namespace qg::model::xlc {

// Shared values.
inline constexpr int32_t xlNone = -4142;
inline constexpr int32_t xlAutomatic = -4105;

// XlHAlign (Range.HorizontalAlignment).
inline constexpr int32_t xlGeneral = 1;
inline constexpr int32_t xlLeft = -4131;
inline constexpr int32_t xlCenter = -4108;
inline constexpr int32_t xlRight = -4152;
inline constexpr int32_t xlFill = 5;
inline constexpr int32_t xlJustify = -4130;
inline constexpr int32_t xlCenterAcrossSelection = 7;
inline constexpr int32_t xlDistributed = -4117;
// XlVAlign (Range.VerticalAlignment); xlCenter, xlJustify, xlDistributed as above.
inline constexpr int32_t xlTop = -4160;
inline constexpr int32_t xlBottom = -4107;

// XlOrientation (Range.Orientation); other values are degrees -90..90.
inline constexpr int32_t xlHorizontal = -4128;
inline constexpr int32_t xlVertical = -4166;
inline constexpr int32_t xlUpward = -4171;
inline constexpr int32_t xlDownward = -4170;

// XlUnderlineStyle (Font.Underline).
inline constexpr int32_t xlUnderlineStyleNone = -4142;
inline constexpr int32_t xlUnderlineStyleSingle = 2;
inline constexpr int32_t xlUnderlineStyleDouble = -4119;
inline constexpr int32_t xlUnderlineStyleSingleAccounting = 4;
inline constexpr int32_t xlUnderlineStyleDoubleAccounting = 5;

// XlPattern (Interior.Pattern).
inline constexpr int32_t xlPatternNone = -4142;
inline constexpr int32_t xlPatternSolid = 1;
inline constexpr int32_t xlPatternGray50 = -4125;
inline constexpr int32_t xlPatternGray75 = -4126;
inline constexpr int32_t xlPatternGray25 = -4124;
inline constexpr int32_t xlPatternHorizontal = -4128;
inline constexpr int32_t xlPatternVertical = -4166;
inline constexpr int32_t xlPatternDown = -4121;
inline constexpr int32_t xlPatternUp = -4162;
inline constexpr int32_t xlPatternChecker = 9;
inline constexpr int32_t xlPatternSemiGray75 = 10;
inline constexpr int32_t xlPatternLightHorizontal = 11;
inline constexpr int32_t xlPatternLightVertical = 12;
inline constexpr int32_t xlPatternLightDown = 13;
inline constexpr int32_t xlPatternLightUp = 14;
inline constexpr int32_t xlPatternGrid = 15;
inline constexpr int32_t xlPatternCrissCross = 16;
inline constexpr int32_t xlPatternGray16 = 17;
inline constexpr int32_t xlPatternGray8 = 18;
inline constexpr int32_t xlPatternLinearGradient = 4000;
inline constexpr int32_t xlPatternRectangularGradient = 4001;

// XlLineStyle (Border.LineStyle).
inline constexpr int32_t xlContinuous = 1;
inline constexpr int32_t xlDash = -4115;
inline constexpr int32_t xlDashDot = 4;
inline constexpr int32_t xlDashDotDot = 5;
inline constexpr int32_t xlDot = -4118;
inline constexpr int32_t xlDouble = -4119;
inline constexpr int32_t xlSlantDashDot = 13;
inline constexpr int32_t xlLineStyleNone = -4142;

// XlBorderWeight (Border.Weight).
inline constexpr int32_t xlHairline = 1;
inline constexpr int32_t xlThin = 2;
inline constexpr int32_t xlMedium = -4138;
inline constexpr int32_t xlThick = 4;

// XlFormatConditionType (FormatCondition.Type).
inline constexpr int32_t xlCellValue = 1;
inline constexpr int32_t xlExpression = 2;
inline constexpr int32_t xlColorScale = 3;
inline constexpr int32_t xlDatabar = 4;
inline constexpr int32_t xlTop10 = 5;
inline constexpr int32_t xlIconSets = 6;
inline constexpr int32_t xlUniqueValues = 8;
inline constexpr int32_t xlTextString = 9;
inline constexpr int32_t xlBlanksCondition = 10;
inline constexpr int32_t xlTimePeriod = 11;
inline constexpr int32_t xlAboveAverageCondition = 12;
inline constexpr int32_t xlNoBlanksCondition = 13;
inline constexpr int32_t xlErrorsCondition = 16;
inline constexpr int32_t xlNoErrorsCondition = 17;

// XlFormatConditionOperator (FormatCondition.Operator).
inline constexpr int32_t xlBetween = 1;
inline constexpr int32_t xlNotBetween = 2;
inline constexpr int32_t xlEqual = 3;
inline constexpr int32_t xlNotEqual = 4;
inline constexpr int32_t xlGreater = 5;
inline constexpr int32_t xlLess = 6;
inline constexpr int32_t xlGreaterEqual = 7;
inline constexpr int32_t xlLessEqual = 8;

// XlContainsOperator (FormatCondition.TextOperator).
inline constexpr int32_t xlContains = 0;
inline constexpr int32_t xlDoesNotContain = 1;
inline constexpr int32_t xlBeginsWith = 2;
inline constexpr int32_t xlEndsWith = 3;

// XlTimePeriods (FormatCondition.DateOperator).
inline constexpr int32_t xlToday = 0;
inline constexpr int32_t xlYesterday = 1;
inline constexpr int32_t xlLast7Days = 2;
inline constexpr int32_t xlThisWeek = 3;
inline constexpr int32_t xlLastWeek = 4;
inline constexpr int32_t xlLastMonth = 5;
inline constexpr int32_t xlTomorrow = 6;
inline constexpr int32_t xlNextWeek = 7;
inline constexpr int32_t xlNextMonth = 8;
inline constexpr int32_t xlThisMonth = 9;

// XlDupeUnique (UniqueValues.DupeUnique).
inline constexpr int32_t xlUnique = 0;
inline constexpr int32_t xlDuplicate = 1;

// XlFormControl (Shape.FormControlType).
inline constexpr int32_t xlButtonControl = 0;
inline constexpr int32_t xlCheckBox = 1;
inline constexpr int32_t xlDropDown = 2;
inline constexpr int32_t xlEditBox = 3;
inline constexpr int32_t xlGroupBox = 4;
inline constexpr int32_t xlLabel = 5;
inline constexpr int32_t xlListBox = 6;
inline constexpr int32_t xlOptionButton = 7;
inline constexpr int32_t xlScrollBar = 8;
inline constexpr int32_t xlSpinner = 9;

// XlCheckBoxValue (ControlFormat.Value of check boxes and option buttons).
inline constexpr int32_t xlOn = 1;
inline constexpr int32_t xlOff = -4146;
inline constexpr int32_t xlMixed = 2;

// XlChartType (Chart.ChartType), the kinds the reader produces.
inline constexpr int32_t xlColumnClustered = 51;
inline constexpr int32_t xlColumnStacked = 52;
inline constexpr int32_t xlColumnStacked100 = 53;
inline constexpr int32_t xlBarClustered = 57;
inline constexpr int32_t xlBarStacked = 58;
inline constexpr int32_t xlBarStacked100 = 59;
inline constexpr int32_t xlLine = 4;
inline constexpr int32_t xlLineStacked = 63;
inline constexpr int32_t xlLineStacked100 = 64;
inline constexpr int32_t xlLineMarkers = 65;
inline constexpr int32_t xlPie = 5;
inline constexpr int32_t xlDoughnut = -4120;
inline constexpr int32_t xlXYScatter = -4169;
inline constexpr int32_t xlXYScatterLines = 74;
inline constexpr int32_t xlArea = 1;
inline constexpr int32_t xlAreaStacked = 76;
inline constexpr int32_t xlAreaStacked100 = 77;
inline constexpr int32_t xlRadar = -4151;
inline constexpr int32_t xlBubble = 15;

}  // namespace qg::model::xlc

namespace qg::model::mso {

// MsoTriState.
inline constexpr int32_t msoTrue = -1;
inline constexpr int32_t msoFalse = 0;

// MsoShapeType (Shape.Type).
inline constexpr int32_t msoAutoShape = 1;
inline constexpr int32_t msoCallout = 2;
inline constexpr int32_t msoChart = 3;
inline constexpr int32_t msoComment = 4;
inline constexpr int32_t msoFreeform = 5;
inline constexpr int32_t msoGroup = 6;
inline constexpr int32_t msoEmbeddedOLEObject = 7;
inline constexpr int32_t msoFormControl = 8;
inline constexpr int32_t msoLine = 9;
inline constexpr int32_t msoOLEControlObject = 12;
inline constexpr int32_t msoPicture = 13;
inline constexpr int32_t msoTextBox = 17;

// MsoAutoShapeType (Shape.AutoShapeType), the common ones; see PresetToAutoShapeType.
inline constexpr int32_t msoShapeMixed = -2;
inline constexpr int32_t msoShapeNotPrimitive = 138;
inline constexpr int32_t msoShapeRectangle = 1;
inline constexpr int32_t msoShapeRoundedRectangle = 5;
inline constexpr int32_t msoShapeOctagon = 6;
inline constexpr int32_t msoShapeIsoscelesTriangle = 7;
inline constexpr int32_t msoShapeOval = 9;
inline constexpr int32_t msoShapeHexagon = 10;
inline constexpr int32_t msoShapeArc = 25;
inline constexpr int32_t msoShapeRightArrow = 33;
inline constexpr int32_t msoShapeLeftArrow = 34;
inline constexpr int32_t msoShapeUpArrow = 35;
inline constexpr int32_t msoShapeDownArrow = 36;
inline constexpr int32_t msoShapeFlowchartConnector = 73;
inline constexpr int32_t msoShapeFlowchartExtract = 81;

// MsoLineDashStyle (LineFormat.DashStyle).
inline constexpr int32_t msoLineSolid = 1;
inline constexpr int32_t msoLineSquareDot = 2;
inline constexpr int32_t msoLineRoundDot = 3;
inline constexpr int32_t msoLineDash = 4;
inline constexpr int32_t msoLineDashDot = 5;
inline constexpr int32_t msoLineDashDotDot = 6;
inline constexpr int32_t msoLineLongDash = 7;
inline constexpr int32_t msoLineLongDashDot = 8;
inline constexpr int32_t msoLineLongDashDotDot = 9;
inline constexpr int32_t msoLineSysDash = 10;
inline constexpr int32_t msoLineSysDot = 11;
inline constexpr int32_t msoLineSysDashDot = 12;

// MsoArrowheadStyle, MsoArrowheadLength, MsoArrowheadWidth.
inline constexpr int32_t msoArrowheadNone = 1;
inline constexpr int32_t msoArrowheadTriangle = 2;
inline constexpr int32_t msoArrowheadOpen = 3;
inline constexpr int32_t msoArrowheadStealth = 4;
inline constexpr int32_t msoArrowheadDiamond = 5;
inline constexpr int32_t msoArrowheadOval = 6;
inline constexpr int32_t msoArrowheadShort = 1;
inline constexpr int32_t msoArrowheadLengthMedium = 2;
inline constexpr int32_t msoArrowheadLong = 3;
inline constexpr int32_t msoArrowheadNarrow = 1;
inline constexpr int32_t msoArrowheadWidthMedium = 2;
inline constexpr int32_t msoArrowheadWide = 3;

// MsoConnectorType (ConnectorFormat.Type).
inline constexpr int32_t msoConnectorStraight = 1;
inline constexpr int32_t msoConnectorElbow = 2;
inline constexpr int32_t msoConnectorCurve = 3;

// MsoFillType (FillFormat.Type).
inline constexpr int32_t msoFillSolid = 1;
inline constexpr int32_t msoFillPatterned = 2;
inline constexpr int32_t msoFillGradient = 3;
inline constexpr int32_t msoFillTextured = 4;
inline constexpr int32_t msoFillBackground = 5;
inline constexpr int32_t msoFillPicture = 6;

// MsoTextOrientation (TextFrame.Orientation).
inline constexpr int32_t msoTextOrientationHorizontal = 1;
inline constexpr int32_t msoTextOrientationUpward = 2;
inline constexpr int32_t msoTextOrientationDownward = 3;
inline constexpr int32_t msoTextOrientationVerticalFarEast = 4;
inline constexpr int32_t msoTextOrientationVertical = 5;

}  // namespace qg::model::mso
