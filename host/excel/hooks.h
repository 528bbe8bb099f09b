// The seams of the Excel stand-in: what it asks of number formatting (Range.Text, the VARIANT
// type of Range.Value), of formula evaluation (Application.Evaluate, Worksheet.Evaluate) and of
// shape rendering and the clipboard (Shape.Copy, Shape.CopyPicture).
//
// Each seam is a small abstract class. The defaults (default_hooks.cpp) are the number-format
// engine (host/numfmt), the formula engine (host/formula), no shape renderer and the process's
// clipboard (platform/win); simpler built-in implementations stand by (General formatting, an
// evaluator of literals, references and a few operators). Another implementation is wired in by
// changing that one file, or per host with ExcelHost::SetCellText / SetEvaluator /
// SetPictureRenderer / SetClipboard.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/workbook.h"

namespace qg::host {

// ---- number formats ----------------------------------------------------------------------

// How Range.Value reports a number cell, by its number format: VT_R8, VT_DATE for date and
// time formats, VT_CY for currency formats.
enum class NumberKind : uint8_t { Number, Date, Currency };

class CellTextProvider {
 public:
  virtual ~CellTextProvider() = default;
  // The text Excel shows in the cell (Range.Text): the value through the cell's number format,
  // for a cell `columnWidthPoints` wide (Excel shows "#" marks for a number that does not fit).
  virtual std::u16string DisplayText(const model::Workbook& wb, const model::Cell& cell,
                                     std::u16string_view text, double columnWidthPoints) = 0;
  // The kind of number a format code makes of a value (Range.Value's VARIANT type).
  virtual NumberKind Classify(std::u16string_view formatCode) = 0;
  // The text and the text colour of the cell shown through the number format `formatCode`, or
  // through its own when that is null (a met conditional format's number format stands in for
  // the cell's own). The colour is the palette index of the section's colour ([Red] 3,
  // [Color10] 10), 0 when the section gives none. The default ignores the code and the colour.
  struct Look {
    std::u16string text;
    int colorIndex = 0;
  };
  virtual Look DisplayLook(const model::Workbook& wb, const model::Cell& cell, std::u16string_view text,
                           double columnWidthPoints, const std::u16string* formatCode) {
    (void)formatCode;
    return {DisplayText(wb, cell, text, columnWidthPoints), 0};
  }
  // Whether any section of a format code gives the text a colour (else DisplayLook's colour is
  // always 0 and need not be worked out).
  virtual bool FormatHasColors(std::u16string_view formatCode) {
    (void)formatCode;
    return false;
  }
  // A provider that gives the same texts and may work on another thread while this one is in
  // use, or null when there is none (texts are then worked out one call at a time).
  virtual std::unique_ptr<CellTextProvider> CloneForThread() const { return nullptr; }
};

// A number as Excel's General format writes it when the column is wide enough: up to 15
// significant digits, no trailing zeros, "E+nn" for very large or small magnitudes, always
// with a '.' decimal point ("12.5", "0.1", "1E+20", "-3"). Also the text of Range.Formula
// for a number constant.
std::u16string GeneralNumberText(double value);

// ---- formula evaluation ------------------------------------------------------------------

// A value that evaluation produces: a scalar, or an array of scalars (rows x cols, row-major).
struct EvalValue {
  enum class Kind : uint8_t { Empty, Number, Text, Boolean, Error, Array };
  Kind kind = Kind::Empty;
  double number = 0;
  bool boolean = false;
  model::CellError error = model::CellError::Value;
  std::u16string text;
  int32_t rows = 0, cols = 0;
  std::vector<EvalValue> items;

  static EvalValue Number(double v) { EvalValue e; e.kind = Kind::Number; e.number = v; return e; }
  static EvalValue Text(std::u16string v) { EvalValue e; e.kind = Kind::Text; e.text = std::move(v); return e; }
  static EvalValue Bool(bool v) { EvalValue e; e.kind = Kind::Boolean; e.boolean = v; return e; }
  static EvalValue Error(model::CellError v) { EvalValue e; e.kind = Kind::Error; e.error = v; return e; }
};

// Where an expression is evaluated: the sheet it refers to by default and the active cell
// (ROW() and COLUMN() without argument).
struct EvalContext {
  const model::Workbook* workbook = nullptr;
  int32_t sheetIndex = 0;
  model::CellRef activeCell{1, 1};
};

class FormulaEvaluator {
 public:
  virtual ~FormulaEvaluator() = default;
  // Evaluates an expression as Excel's Evaluate does (a leading "=" is allowed): an unknown name
  // or function gives #NAME?; references give the cells' values (an array for more than one
  // cell).
  virtual EvalValue Evaluate(const EvalContext& context, std::u16string_view expression) = 0;
  // The functions that the expressions evaluated so far called and that this evaluator does
  // not have (they gave #NAME?), each once, in the order first met. Default: none.
  virtual std::vector<std::u16string> MissingFunctions() const { return {}; }
};

// ---- shape pictures and the clipboard ------------------------------------------------------

// One clipboard entry that Copy or CopyPicture offers: a registered format name ("PNG", "JFIF",
// "GIF") with the file's bytes, or the metafile (`metafile` true; the bytes are the WMF) with
// its extent in HIMETRIC units (0.01 mm) for the METAFILEPICT.
struct ClipboardItem {
  std::u16string formatName;
  bool metafile = false;
  int32_t xExtHimetric = 0, yExtHimetric = 0;
  std::vector<uint8_t> bytes;
};

// Draws a shape (a chart, an AutoShape, a group, a picture's frame) as a Windows metafile, for
// Shape.Copy and Shape.CopyPicture.
class IShapePictureRenderer {
 public:
  virtual ~IShapePictureRenderer() = default;
  // The WMF bytes (a standard metafile without placeable header) of the shape drawn at
  // widthPoints x heightPoints; nullopt when the shape cannot be drawn.
  virtual std::optional<std::vector<uint8_t>> RenderMetafile(const model::Workbook& wb, const model::Shape& shape,
                                                             double widthPoints, double heightPoints) = 0;
};

// A picture that Copy could not put on the clipboard (its shape's name and why): the shape is
// left out of the drawing, and a conversion says so once.
struct PictureProblem {
  std::u16string name;
  std::string reason;
};

// Where Copy and CopyPicture put their data (the system clipboard, or a recorder in tests).
class ClipboardSink {
 public:
  virtual ~ClipboardSink() = default;
  // Replaces the clipboard's contents with the items; a failure HRESULT when it cannot.
  virtual int32_t Put(std::vector<ClipboardItem> items) = 0;
};

// The defaults (default_hooks.cpp).
std::shared_ptr<CellTextProvider> MakeDefaultCellText();
std::shared_ptr<FormulaEvaluator> MakeDefaultEvaluator();
std::shared_ptr<IShapePictureRenderer> MakeDefaultPictureRenderer();  // null: none
std::shared_ptr<ClipboardSink> MakeDefaultClipboard();

// The implementations.
// Range.Text through host/numfmt: the cell's number format, its font and its column width (a
// number that does not fit shows "#" marks); dates by the format's kind, currency by its symbol.
std::shared_ptr<CellTextProvider> MakeNumberFormatCellText();
// Evaluate through host/formula.
std::shared_ptr<FormulaEvaluator> MakeFormulaEngineEvaluator();
// The clipboard of platform/win: registered formats for image files, CF_METAFILEPICT for the
// metafile.
std::shared_ptr<ClipboardSink> MakeSystemClipboard();

// True when a number format code shows a currency symbol ("$", "\u20AC", [$\u20AC-407], "\"$\"").
bool IsCurrencyFormat(std::u16string_view code);

}  // namespace qg::host
