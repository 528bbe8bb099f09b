// Drawing objects of a worksheet (Worksheet.Shapes): AutoShapes, text boxes, lines and
// connectors, groups, pictures, charts, form controls and ActiveX controls. Each Shape holds what
// the Shape object and its formats (LineFormat, FillFormat, TextFrame, ControlFormat,
// Adjustments) report: positions in points on the sheet, Excel/Office enumeration values,
// colours 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/model/cell_ref.h"
#include "host/model/color.h"
#include "host/model/excel_constants.h"
#include "host/model/styles.h"

namespace qg::model {

enum class ShapeKind : uint8_t {
  AutoShape,       // preset geometry (rectangle, oval, arrows, ...); msoAutoShape
  TextBox,         // msoTextBox
  Line,            // a plain line shape; msoLine
  Connector,       // a connector (straight, elbow, curved); msoAutoShape with Connector true
  Group,           // msoGroup with children
  Picture,         // msoPicture with image bytes
  Chart,           // msoChart with chart data
  FormControl,     // msoFormControl (check box, button, list box, ...)
  ActiveXControl,  // msoOLEControlObject
  Comment,         // a cell comment's box; msoComment
  Freeform,        // custom geometry; msoFreeform
  Other,           // anything else the sheet holds (OLE objects, slicers, ...)
};

struct LineFormat {
  bool visible = true;            // LineFormat.Visible
  Color color;                    // ForeColor.RGB (automatic: black)
  double weight = 0.75;           // points
  double transparency = 0;        // 0..1
  int32_t dashStyle = mso::msoLineSolid;
  int32_t beginArrowheadStyle = mso::msoArrowheadNone;
  int32_t beginArrowheadLength = mso::msoArrowheadLengthMedium;
  int32_t beginArrowheadWidth = mso::msoArrowheadWidthMedium;
  int32_t endArrowheadStyle = mso::msoArrowheadNone;
  int32_t endArrowheadLength = mso::msoArrowheadLengthMedium;
  int32_t endArrowheadWidth = mso::msoArrowheadWidthMedium;
};

struct FillFormat {
  bool visible = true;        // FillFormat.Visible
  Color color;                // ForeColor.RGB (automatic: white)
  double transparency = 0;    // 0..1
  int32_t type = mso::msoFillSolid;  // MsoFillType
};

// A run of shape text with its full font (drawing text has no cell font to fall back on).
struct ShapeTextRun {
  uint32_t start = 0;
  uint32_t length = 0;
  Font font;
};

struct ShapeText {
  std::u16string text;                 // paragraphs joined by "\n"
  std::vector<ShapeTextRun> runs;      // cover the text in order; empty when there is no text
  int32_t horizontalAlignment = xlc::xlLeft;  // TextFrame.HorizontalAlignment (XlHAlign)
  int32_t verticalAlignment = xlc::xlTop;     // TextFrame.VerticalAlignment (XlVAlign)
  int32_t orientation = mso::msoTextOrientationHorizontal;  // TextFrame.Orientation
  bool wrap = true;
  bool autoSize = false;
  // The font of character i (0-based), or the default font when there are no runs.
  const Font& FontAt(size_t i) const;
  Font defaultFont;  // the font used where no run gives one
};

struct Picture {
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // the image file as stored
  std::string format;    // "png", "jpeg", "gif", "bmp", "tiff", "emf", "wmf", "svg" or "" when unknown
  std::string partName;  // the media part it came from, e.g. "/xl/media/image1.png"
  // The image an SVG picture carries for programs that cannot draw SVG (usually a PNG); null
  // when there is none.
  std::shared_ptr<const Picture> fallback;
};

// What the data labels of a series show (DataLabels); all false when it has none.
struct ChartDataLabels {
  bool showValue = false;
  bool showCategory = false;
  bool showSeriesName = false;
  bool showPercent = false;
  std::string position;     // the file's dLblPos ("outEnd", "ctr", "inEnd", "t", "bestFit", ...)
  std::u16string formatCode;  // the labels' own number format; empty: the values' format
  bool Any() const { return showValue || showCategory || showSeriesName || showPercent; }
};

struct ChartSeries {
  int32_t index = 0;                     // the file's c:idx: automatic colours follow it
  std::u16string name;                   // Series.Name (cached text)
  std::u16string nameFormula;            // the reference the name comes from, e.g. "Sheet1!$B$1"
  std::u16string categoriesFormula;      // e.g. "Sheet1!$A$2:$A$5"
  std::u16string valuesFormula;          // e.g. "Sheet1!$B$2:$B$5"
  std::vector<std::u16string> categories;  // cached category texts (or x values as text)
  std::vector<double> values;              // cached values; NaN where a point has none
  std::vector<double> xValues;             // cached x values of scatter/bubble series
  // The series' fill (or line) colour: the file's own, or the theme's automatic colour for its
  // index as Excel picks it; automatic only for a series built without either.
  Color color;
  std::vector<Color> pointColors;        // per point, for a chart that varies colours by point (pie)
  std::u16string formatCode;             // the values' number format as the cache gives it
  ChartDataLabels labels;
  int32_t chartType = 0;                 // XlChartType of the group this series belongs to
};

// An axis: its title and the number format of its labels.
struct ChartAxis {
  bool present = false;
  bool deleted = false;        // hidden (c:delete)
  std::u16string title;        // AxisTitle.Text; empty when it has none
  std::u16string formatCode;   // TickLabels.NumberFormat; empty: General (or the data's own)
};

struct Chart {
  int32_t chartType = 0;         // XlChartType of the first chart group
  std::u16string title;          // ChartTitle.Text; empty when there is none
  bool hasTitle = false;
  bool hasLegend = false;
  // Legend.Position as the file writes it: "r" (right, the default), "l", "t", "b" or "tr".
  std::string legendPosition = "r";
  ChartAxis categoryAxis;  // the x axis of scatter charts
  ChartAxis valueAxis;
  std::vector<ChartSeries> series;
  Color chartAreaColor;          // automatic when the file sets none
  Color plotAreaColor;
  std::string partName;          // e.g. "/xl/charts/chart1.xml"
};

struct FormControl {
  int32_t controlType = xlc::xlButtonControl;  // XlFormControl
  // ControlFormat.Value: xlOn / xlOff / xlMixed for check boxes and option buttons, the
  // position of scroll bars and spinners, the 1-based selection of list boxes and drop-downs.
  int32_t value = 0;
  int32_t min = 0, max = 100, smallChange = 1, largeChange = 10;
  int32_t listIndex = 0;           // ControlFormat.ListIndex: 1-based, 0 when nothing chosen
  std::u16string listFillRange;    // ControlFormat.ListFillRange, e.g. "$K$4:$K$8"
  std::u16string linkedCell;       // ControlFormat.LinkedCell, e.g. "$A$1"
  int32_t dropDownLines = 8;
  bool multiSelect = false;
};

struct ActiveXControl {
  std::u16string classId;   // e.g. "{8BD21D40-EC42-11CE-9E0D-00AA006002F3}"
  std::u16string progId;    // e.g. "Forms.CheckBox.1"; empty when unknown
  std::u16string typeName;  // the control's type name, e.g. "IMdcCheckBox"; empty when unknown
  // The Value property as text ("1"/"0" for a check box), empty when the file does not give it.
  std::u16string value;
  std::u16string caption;
};

// Where a shape is anchored, as the file gives it (the positions in Shape are the result).
struct ShapeAnchor {
  enum class Type : uint8_t { Absolute, OneCell, TwoCell };
  Type type = Type::Absolute;
  CellRef from, to;                     // 1-based cells of the corners (TwoCell; from for OneCell)
  double fromDx = 0, fromDy = 0, toDx = 0, toDy = 0;  // offsets into those cells, points
};

// How much of a picture's image is cut off each side (PictureFormat.Crop*, the file's a:srcRect),
// as fractions of the image; a negative value pads that side with nothing.
struct PictureCrop {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool Any() const { return left != 0 || top != 0 || right != 0 || bottom != 0; }
};

struct Shape {
  ShapeKind kind = ShapeKind::AutoShape;
  int32_t type = mso::msoAutoShape;                 // Shape.Type (MsoShapeType)
  int32_t autoShapeType = mso::msoShapeRectangle;   // Shape.AutoShapeType; -2 for none/mixed
  std::string preset;                               // the file's preset geometry, e.g. "rect"
  bool connector = false;                           // Shape.Connector
  int32_t connectorType = mso::msoConnectorStraight;  // ConnectorFormat.Type
  uint32_t id = 0;                                  // the drawing's shape id
  std::u16string name;                              // Shape.Name
  std::u16string alternativeText;

  // Position on the sheet in points (Shape.Left/Top/Width/Height), the sheet's top-left
  // corner at (0, 0); children of groups are placed on the sheet too.
  double left = 0, top = 0, width = 0, height = 0;
  double rotation = 0;  // Shape.Rotation, degrees clockwise, 0..360
  bool flipH = false, flipV = false;
  bool visible = true;
  ShapeAnchor anchor;

  LineFormat line;
  FillFormat fill;
  // Shape.Adjustments in Excel's units (fractions of the shape's size, degrees for angles).
  std::vector<double> adjustments;
  bool hasText = false;  // the shape has a text frame
  ShapeText text;

  std::vector<Shape> children;  // GroupItems, in order
  std::shared_ptr<const Picture> picture;  // kind Picture (and picture fills of charts: none)
  PictureCrop crop;                        // of the picture's image
  std::shared_ptr<const Chart> chart;      // kind Chart
  std::optional<FormControl> control;      // kind FormControl
  std::optional<ActiveXControl> activeX;   // kind ActiveXControl
};

// MsoAutoShapeType of a preset geometry name ("rect" -> 1, "roundRect" -> 5, "ellipse" -> 9,
// ...); msoShapeNotPrimitive (138) for presets without an AutoShape type and "" (custom).
int32_t PresetToAutoShapeType(std::string_view preset);

// Excel's default Adjustments values for a preset, in Excel's units (empty when it has none).
std::vector<double> DefaultAdjustments(std::string_view preset);

}  // namespace qg::model
