// Cell styles of the workbook model: fonts, fills, borders, alignment and number formats, and
// the cell formats (one per style index) that combine them; plus the differential formats that
// conditional formatting applies. Values are held in Excel's terms (Excel constants, colours
// 0x00BBGGRR, sizes in points), so a Range or Font property is a field read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/model/color.h"
#include "host/model/excel_constants.h"

namespace qg::model {

// Font.Superscript / Font.Subscript as one value.
enum class Script : uint8_t { Normal = 0, Subscript = 1, Superscript = 2 };

struct Font {
  std::u16string name = u"Calibri";  // Font.Name
  double size = 11.0;                // Font.Size, points
  bool bold = false;
  bool italic = false;
  bool strikethrough = false;
  bool outline = false;
  bool shadow = false;
  int32_t underline = xlc::xlUnderlineStyleNone;  // XlUnderlineStyle
  Script script = Script::Normal;
  Color color;         // automatic: Excel shows black and reports Font.Color 0
  int32_t family = 0;  // the file's font family number (0 when unknown)
  int32_t charset = -1;
  friend bool operator==(const Font&, const Font&) = default;
};

// Interior, in Excel's terms: for a solid fill `color` is the cell colour; for a pattern
// `color` is the background and `patternColor` the colour of the pattern's dots and lines.
struct GradientStop {
  double position = 0;  // 0..1
  Rgb color = 0;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Fill {
  int32_t pattern = xlc::xlPatternNone;  // XlPattern
  Color color = Color::NoColor();        // Interior.Color (none: no fill)
  Color patternColor;                    // Interior.PatternColor (automatic by default)
  std::vector<GradientStop> gradient;    // stops of a gradient fill (pattern 4000 or 4001)
  double gradientDegree = 0;
  friend bool operator==(const Fill&, const Fill&) = default;
};

// The line styles a cell edge can have, in the package's order (ST_BorderStyle).
enum class BorderStyle : uint8_t {
  None,
  Thin,
  Medium,
  Dashed,
  Dotted,
  Thick,
  Double,
  Hair,
  MediumDashed,
  DashDot,
  MediumDashDot,
  DashDotDot,
  MediumDashDotDot,
  SlantDashDot,
};

// Border.LineStyle for a style: xlNone, xlContinuous, xlDash, xlDot, xlDouble, xlDashDot,
// xlDashDotDot or xlSlantDashDot.
int32_t ExcelLineStyle(BorderStyle style);
// Border.Weight for a style: xlHairline, xlThin, xlMedium or xlThick (xlThin for none, as Excel
// reports it for an edge without a line).
int32_t ExcelBorderWeight(BorderStyle style);
// The style for an Excel (LineStyle, Weight) pair; the inverse of the two functions above.
BorderStyle BorderStyleFromExcel(int32_t lineStyle, int32_t weight);

struct BorderLine {
  BorderStyle style = BorderStyle::None;
  Color color;  // automatic: black
  bool present() const { return style != BorderStyle::None; }
  friend bool operator==(const BorderLine&, const BorderLine&) = default;
};

struct Border {
  BorderLine left, right, top, bottom;
  BorderLine diagonal;        // the one line style of both diagonals
  bool diagonalUp = false;    // xlDiagonalUp shows `diagonal`
  bool diagonalDown = false;  // xlDiagonalDown shows `diagonal`
  friend bool operator==(const Border&, const Border&) = default;
};

struct Alignment {
  int32_t horizontal = xlc::xlGeneral;  // XlHAlign
  int32_t vertical = xlc::xlBottom;     // XlVAlign
  bool wrapText = false;
  bool shrinkToFit = false;
  int32_t indent = 0;       // IndentLevel
  int32_t rotation = 0;     // the package's textRotation: 0..90 up, 91..180 down, 255 stacked
  int32_t readingOrder = 0; // 0 context, 1 left-to-right, 2 right-to-left
  // Range.Orientation: xlHorizontal for 0, xlVertical for 255 (stacked), xlUpward for 90,
  // xlDownward for -90, otherwise the angle in degrees (-90..90, positive counter-clockwise).
  int32_t ExcelOrientation() const;
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

// One cell format (style index): the parts it combines and its own alignment.
struct CellFormat {
  uint32_t font = 0;          // index into Styles::fonts
  uint32_t fill = 0;          // index into Styles::fills
  uint32_t border = 0;        // index into Styles::borders
  uint32_t numberFormat = 0;  // number format id; Styles::NumberFormatCode gives its code
  Alignment alignment;
  bool locked = true;
  bool hidden = false;
  bool quotePrefix = false;
  friend bool operator==(const CellFormat&, const CellFormat&) = default;
};

// What a differential format (a conditional format's look) sets; an empty optional leaves the
// cell's own value, as Excel reports VT_NULL for it on FormatCondition.Font and the like.
struct DxfFont {
  std::optional<bool> bold, italic, strikethrough;
  std::optional<int32_t> underline;  // XlUnderlineStyle
  std::optional<Color> color;
  std::optional<std::u16string> name;
  std::optional<double> size;
  std::optional<Script> script;
  bool empty() const {
    return !bold && !italic && !strikethrough && !underline && !color && !name && !size && !script;
  }
};
struct DxfFill {
  std::optional<int32_t> pattern;  // XlPattern
  std::optional<Color> color;      // Interior.Color
  std::optional<Color> patternColor;
  bool empty() const { return !pattern && !color && !patternColor; }
};
struct DxfBorder {
  std::optional<BorderLine> left, right, top, bottom;
  bool empty() const { return !left && !right && !top && !bottom; }
};
struct DifferentialFormat {
  DxfFont font;
  DxfFill fill;
  DxfBorder border;
  std::optional<std::u16string> numberFormat;
};

// The code of a built-in number format id (0 "General", 14 "m/d/yyyy", ...), as Excel shows it in
// an English locale; "" for an id that is not built in.
std::u16string_view BuiltinNumberFormat(uint32_t id);

// All styles of one workbook. Index 0 of every table exists from construction (Calibri 11, no
// fill, no border, General), so a default-constructed model answers every cell.
class Styles {
 public:
  Styles();

  std::vector<Font> fonts;
  std::vector<Fill> fills;
  std::vector<Border> borders;
  std::vector<CellFormat> formats;          // cellXfs: the style index of a cell points here
  std::vector<DifferentialFormat> dxfs;     // conditional formats' looks
  std::unordered_map<uint32_t, std::u16string> customNumberFormats;  // id -> code (id >= 164)

  // The format of a style index; index 0 for an index out of range.
  const CellFormat& Format(uint32_t styleIndex) const {
    return styleIndex < formats.size() ? formats[styleIndex] : formats[0];
  }
  // The parts of a format, each checked against its table (index 0 when out of range).
  const Font& FontOf(const CellFormat& f) const { return f.font < fonts.size() ? fonts[f.font] : fonts[0]; }
  const Fill& FillOf(const CellFormat& f) const { return f.fill < fills.size() ? fills[f.fill] : fills[0]; }
  const Border& BorderOf(const CellFormat& f) const {
    return f.border < borders.size() ? borders[f.border] : borders[0];
  }
  // The number format code of an id: a custom code of the file, else the built-in one, else
  // "General".
  std::u16string_view NumberFormatCode(uint32_t id) const;

  // The workbook's default font (the Normal style's font, fonts[0]).
  const Font& DefaultFont() const { return fonts[0]; }

  // Adds a part unless an equal one exists; returns its index. For builders and the reader.
  uint32_t AddFont(const Font& f);
  uint32_t AddFill(const Fill& f);
  uint32_t AddBorder(const Border& b);
  uint32_t AddFormat(const CellFormat& f);
  // Adds a custom number format code (or finds a built-in or earlier custom one with that code)
  // and returns its id.
  uint32_t AddNumberFormat(std::u16string_view code);

 private:
  // Hash -> indexes of the entries seen so far (dedupe for the Add* functions only; entries
  // changed in place after being indexed merely lose the dedupe).
  std::unordered_multimap<size_t, uint32_t> fontIndex_, fillIndex_, borderIndex_, formatIndex_;
  size_t fontsIndexed_ = 0, fillsIndexed_ = 0, bordersIndexed_ = 0, formatsIndexed_ = 0;
};

}  // namespace qg::model
