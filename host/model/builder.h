// WorkbookBuilder: fills a workbook model in a few readable lines, for tests of the Excel
// stand-in and of the add-in. Addresses are A1 text ("B2", "B2:C5"); a malformed address throws
// std::invalid_argument, since builder input is code, not user data.
//
//   WorkbookBuilder b(u"Book.xlsx", u"/tmp");
//   uint32_t bold = b.Style({.font = {.bold = true}});
//   b.Sheet(u"Data").Value("A1", u"Name").Style("A1", bold).Value("B1", 12.5)
//                   .Formula("C1", u"=B1*2", 25.0).ColumnWidth(2, 2, 60).Merge("A3:B4");
//   std::unique_ptr<Workbook> wb = b.Build();
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/model/workbook.h"

namespace qg::model {

// Everything one cell format combines, given by value.
struct StyleSpec {
  Font font;
  Fill fill;
  Border border;
  Alignment alignment;
  std::u16string numberFormat = u"General";
};

// A run of a rich string: `length` characters in `font`.
struct RunSpec {
  uint32_t length = 0;
  Font font;
};

class SheetBuilder {
 public:
  SheetBuilder(Workbook& wb, Worksheet& ws) : wb_(&wb), ws_(&ws) {}

  SheetBuilder& Value(std::string_view cell, double number);
  SheetBuilder& Value(std::string_view cell, std::u16string_view text);
  SheetBuilder& Value(std::string_view cell, const char16_t* text) { return Value(cell, std::u16string_view(text)); }
  SheetBuilder& Bool(std::string_view cell, bool value);
  SheetBuilder& Error(std::string_view cell, CellError error);
  // A string whose runs have their own fonts; runs cover the text from its start.
  SheetBuilder& Rich(std::string_view cell, std::u16string_view text, const std::vector<RunSpec>& runs);
  // A formula with its cached value (a number, or text when given as text).
  SheetBuilder& Formula(std::string_view cell, std::u16string_view formula, double cached);
  SheetBuilder& Formula(std::string_view cell, std::u16string_view formula, std::u16string_view cached);
  // Style index for every cell of the range.
  SheetBuilder& Style(std::string_view range, uint32_t styleIndex);

  SheetBuilder& ColumnWidth(int32_t first, int32_t last, double points);
  SheetBuilder& HideColumns(int32_t first, int32_t last);
  SheetBuilder& RowHeight(int32_t row, double points);
  SheetBuilder& HideRows(int32_t first, int32_t last);
  SheetBuilder& DefaultSizes(double rowHeightPoints, double columnWidthPoints);
  SheetBuilder& Merge(std::string_view range);
  // Active cell and the selected areas ("B2:C3,E5"); the active cell defaults to the first
  // area's top-left cell.
  SheetBuilder& Select(std::string_view areas, std::string_view activeCell = {});
  SheetBuilder& Zoom(int32_t percent);
  SheetBuilder& PrintGridlines(bool on = true);
  SheetBuilder& Visibility(SheetVisibility v);
  // A conditional rule applying to `appliesTo` ("A1:A9 C1"), with its look; priority defaults to
  // the next free one.
  SheetBuilder& Condition(std::string_view appliesTo, ConditionalRule rule,
                          const DifferentialFormat& look = {});
  // Appends a drawing object and returns it for further settings.
  Shape& AddShape(Shape shape);

  Worksheet& sheet() { return *ws_; }
  size_t index() const;

 private:
  Workbook* wb_;
  Worksheet* ws_;
};

class WorkbookBuilder {
 public:
  explicit WorkbookBuilder(std::u16string name = u"Book1.xlsx", std::u16string path = u"");

  // The sheet of that name, added at the end when new.
  SheetBuilder Sheet(std::u16string_view name);
  // A cell format for the style (equal styles share one index).
  uint32_t Style(const StyleSpec& spec);
  // A defined name; refersTo gets a leading "=" when it has none.
  WorkbookBuilder& Name(std::u16string_view name, std::u16string_view refersTo, int32_t localSheet = -1);
  // The print area of a sheet, e.g. PrintArea(0, u"$A$1:$C$9").
  WorkbookBuilder& PrintArea(int32_t sheetIndex, std::u16string_view address);
  WorkbookBuilder& Active(int32_t sheetIndex);
  WorkbookBuilder& PaletteColor(int32_t index, Rgb color);
  WorkbookBuilder& Date1904(bool on = true);
  // The default font (also the Normal style's), which sets the maximum digit width.
  WorkbookBuilder& DefaultFont(const Font& font);

  Workbook& workbook() { return *wb_; }
  // Hands the model over; the builder is empty afterwards.
  std::unique_ptr<Workbook> Build();

 private:
  std::unique_ptr<Workbook> wb_;
};

}  // namespace qg::model
