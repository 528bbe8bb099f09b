// Shared pieces of the drawing builder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "companion/build.h"
#include "companion/record_decode.h"

namespace qg::companion::detail {

// Excel's inner cell margins, points: text keeps this far from the cell's sides.
inline constexpr double kCellMarginX = 1.5;
inline constexpr double kCellMarginY = 0.75;
// Width of one indent level, points.
inline constexpr double kIndentPoints = 7.5;
// MTEXT height per font point of the text ratio. Excel's point size measures the em; CAD programs
// take a text's height as the height of its capitals, about 0.7 of the em in the fonts tables
// use. Writing the cap height keeps the drawing's texts the size they are on the worksheet.
inline constexpr double kTextHeightPerFontPoint = 0.7;
// MTEXT lines lie this many text heights apart at a line spacing factor of 1.
inline constexpr double kMTextLineStep = 5.0 / 3.0;
// The default row height, points: the gap between stacked areas.
inline constexpr double kDefaultRowPoints = 15;

struct BuildContext {
  BuildContext(const DrawingOptions& options, Drawing& drawing, BuildStats& buildStats)
      : o(options), d(drawing), stats(buildStats) {}

  const DrawingOptions& o;
  Drawing& d;
  BuildStats& stats;
  double r = 1.0 / 72;   // drawing units per point, cell geometry
  double th = 1.0 / 72;  // drawing units per font point, text heights
  std::string borderLayer, textLayer, fillLayer, shapeLayer, imageLayer;
  std::string drawingFolder;

  // Excel points (x right, y down, from the table's top-left) to block units (y up).
  Vec2 P(double x, double y) const { return {x * r, -y * r}; }
  // The linetype name for an Excel line style, defining it on first use; "" for continuous.
  const char* LinetypeFor(int xlLineStyle);
  // The linetype name for an Office dash style, defining it on first use; "" for solid.
  const char* LinetypeForDash(int msoDash);
  // The linetype scale (group 48) of entities with one of those linetypes: it draws the standard
  // entries at the size of Excel's dashes.
  double LinetypeScale() const;
  // The style of an entity on `layer` with a colour, no lineweight or linetype of its own,
  // remembered by layer and colour, since every cell asks for one.
  StyleId ColorStyle(const std::string& layer, int color);
  StyleId Style(const EntityStyle& st) { return d.Style(st); }

  // Scratch text, reused from entity to entity.
  std::string scratch;

  // Entity colour of a border or shape line by LineClrOpt.
  int LineColor(std::uint32_t colorref, int xlWeight) const;
  // Entity colour of a text by TextClrOpt.
  int TextColor(std::uint32_t colorref, bool bold) const;
  // Entity colour of a fill by FillColorByLayer.
  int FillColor(std::uint32_t colorref) const;
  // NearestAci, remembered: a sheet uses few colours and the search walks the whole palette.
  int Aci(std::uint32_t colorref) const;
  // An Excel colour as the entity's colour: its exact TrueColor where the DXF version has true
  // colours, else its nearest ACI; black is ACI 7 in every version (it prints black and shows
  // white on a dark screen, where true black would vanish).
  int ExcelColor(std::uint32_t colorref) const;

 private:
  struct ColorStyleCache {
    std::string layer;
    std::vector<std::int64_t> ids;  // by ACI 0..256; -1 unknown
    std::unordered_map<int, StyleId> trueColors;
  };
  std::vector<ColorStyleCache> m_colorStyles;
  struct AciSlot {
    std::uint32_t colorref = 0xFFFFFFFF;  // no colour: COLORREFs reaching here are 24-bit
    int aci = 0;
  };
  mutable AciSlot m_aci[256];
};

// Lineweight (1/100 mm) of an Excel border weight.
int LineweightForXlWeight(int xlWeight);
// The standard lineweight nearest to a width in points.
int LineweightForPoints(double points);

// Text ready for MTEXT: line breaks become \P, everything else as Excel gave it.
struct CellTextFormat {
  bool useFonts = true;  // UseFontOpt 1: font switches from the runs
  bool vertical = false; // xlVertical: one character per line
};
// The texts of a cell that its MTEXT content is made of.
struct CellTexts {
  std::u16string_view text;      // szText, escaped for MTEXT
  std::u16string_view fontRuns;  // szFontRuns
  std::u16string_view fontName;  // szFontName
  // FontSwitch(fontName, bold, italic) when the caller has it already, else null.
  const std::string* fontSwitch = nullptr;
  // When `text` is szText laid out (lines broken, cut, kept: MeasuredText::Build), the unit of
  // `text` that each unit of szText became, -1 when left out; the runs' indices are szText's.
  const std::vector<int>* unitMap = nullptr;
};
// Appends the MTEXT content of a cell from its escaped szText, szFontRuns and font fields.
void AppendCellMTextContent(const CellTexts& texts, const CellLook& look, const CellTextFormat& f,
                            std::string& out);
// Escapes plain text for MTEXT (backslash and braces) and turns line breaks into \P.
std::string MTextEscape(std::u16string_view text);
// Undoes the MTEXT escapes of szText for a TEXT entity: plain UTF-8 lines.
std::vector<std::string> PlainLines(std::u16string_view escaped);
// An MTEXT font switch "\f<name>|b<0|1>|i<0|1>;" with characters unsafe in it removed; nothing
// when no character of the name is left.
std::string FontSwitch(std::u16string_view name, bool bold, bool italic);
void AppendFontSwitch(std::u16string_view name, bool bold, bool italic, std::string& out);

// Builds the entities of one shape into `out`.
void BuildShape(BuildContext& ctx, const ShapeData& s, EntityList& out);

class Grid;  // build_grid.h

// The fills of a table into `out`: its solid fills in cell order, then its pattern fills (which
// lie over every solid fill) in cell order.
void BuildFills(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out);

// The texts of a table into `out`, in cell order.
void BuildTexts(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out);

// The borders of a table into `out`: with BorderObjOpt 0 the joined vertical lanes, then the
// horizontal ones, each in the order of their position and look, then the other pieces; with 1
// one LINE per piece as it came (horizontal grid lines, vertical ones, diagonals).
void BuildBorders(BuildContext& ctx, const Grid& g, const ImportedTable& t, EntityList& out);

// True when an edge is drawn: a line, and white only when white borders are imported.
bool KeepEdge(const BuildContext& ctx, const Edge& e);

// Horizontal and vertical text placement.
enum class HPos { Left, Center, Right };
enum class VPos { Top, Middle, Bottom };
Attach AttachFor(HPos h, VPos v);
// Where a cell's XlHAlign and XlVAlign put its text.
HPos HPosFor(int xlHAlign);
VPos VPosFor(int xlVAlign);

// The table object of a table (`TableObjOpt` 1) into *out: its visible rows and columns, each
// cell's text, look, merge and borders, as the block form draws them.
void BuildTableObject(BuildContext& ctx, const Grid& g, const ImportedTable& t, TableObject* out);

}  // namespace qg::companion::detail
