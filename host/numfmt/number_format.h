// Range.Text: a cell's value shown through its number format, as Excel shows it in en-US.
//
//   auto fmt = NumberFormat::Get(u"#,##0.00");             // parsed once, shared, cached
//   FormatResult r = fmt->Format(CellValue::Number(1234.5), FormatContext{});  // "1,234.50"
//   FormatCellValue(CellValue::Number(0.5), u"0%", {}).text;                    // "50%"
//
// What a format code may hold: up to four sections (positive; negative; zero; text), each
// with an optional condition ([>100], [<=-5]) and colour ([Red], [Color10]); digit
// placeholders 0 # ?, the decimal point, thousands separators and scaling commas, %, E+ E-,
// fractions (# ?/?, ?/8), @, quoted text, \x, _x (shown as one space), *x (see fill below),
// [$sym-lcid] currency and locale tags (the symbol shows; the locale stands for the system
// date F800 and time F400 forms, and chooses the numerals of [DBNum1] .. [DBNum3]: Japanese
// and Chinese numerals, see internal/numerals.h), dates and times (y m d h s, AM/PM A/P, .0
// .00 .000, elapsed [h] [mm] [ss]; m and mm are minutes right after h or hh and right before
// s or ss, else the month), and the word General.
//
// Which section shows a number:
// - Without conditions: one section shows every number (a negative one with "-" in front of
//   everything, "-0" included when it rounds to zero); with two, the second shows negative
//   numbers as their absolute value; with three, the third shows zero.
// - With conditions: the first section whose condition holds; a section without a condition
//   after conditional ones takes the rest. A negative number keeps its "-" unless the section's
//   condition admits only negative numbers ([<0], [<=-5]). A number that no section takes
//   shows as "#" marks.
// - Text shows through the fourth section, or through a last section with @ ("0.00;@"); else
//   unchanged. Booleans show TRUE or FALSE, errors their code (#DIV/0!), empty cells "".
//   A number under a format with only a text section (such as "@") shows as General.
//
// Fit (when FormatContext gives a column width): the text is measured in the cell's font in
// the width Excel leaves for it (see AvailableWidthPx). A number or date that does not fit
// becomes "#" repeated as many times as fit; General first tries fewer digits and scientific
// notation. Texts, booleans and errors are never replaced. A *x fill repeats x over the room
// left; without a width the fill shows nothing.
//
// Bad codes (unterminated quotes or brackets, a trailing \ _ or *, a non-numeric condition,
// more than four sections) never fail: the value shows as General and NumberFormat::valid()
// is false. Dates beyond 9999-12-31, and negative dates and times in the 1900 system, show
// as "#" marks; in the 1904 system a negative date or time shows with a "-".
//
// Locale-independent: nothing here reads the C or C++ locale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/numfmt/cell_value.h"
#include "fonts/font_metrics.h"

namespace qg::numfmt {

// The fit rule measures with the fonts every other text measure uses.
using fonts::Font;
using fonts::FontMetrics;
using fonts::FontSpec;

namespace detail { struct FormatCode; }

struct FormatContext {
  // The workbook counts dates from 1904-01-01 (date1904 in workbook.xml).
  bool date1904 = false;
  // The cell's width in points (Range.Width), or < 0 for no fit rule. For a merged cell pass
  // the merged width, for an indented cell the width less the indent; for a shrink-to-fit
  // cell pass no width (Excel shrinks the text instead of replacing it).
  double columnWidthPt = -1;
  // The cell's font for the fit rule; null means Calibri 11 from FontMetrics::Default().
  const Font* font = nullptr;
};

struct FormatResult {
  std::u16string text;
  // The colour of the section used: 0 none, else a palette index 1..56 ([Red] is 3,
  // [Color10] is 10), and its colour in the default palette as 0x00BBGGRR.
  int colorIndex = 0;
  std::uint32_t color = 0;
  // True when the text was replaced by "#" marks.
  bool overflow = false;
};

// The pixels a column of `columnWidthPt` points leaves for a cell's text: its width in
// pixels at 96 dpi less 5 (2 pixels of margin at each side and the 1-pixel grid line, the
// same padding Excel's column width unit counts: 8.43 characters of 7 pixels is 64 pixels).
double AvailableWidthPx(double columnWidthPt);

// The default palette colour (0x00BBGGRR) of index 1..56, 0 outside.
std::uint32_t PaletteColor(int index);

class NumberFormat {
 public:
  // Parses `code` ("" is General).
  explicit NumberFormat(std::u16string_view code);
  ~NumberFormat();
  NumberFormat(const NumberFormat&) = delete;
  NumberFormat& operator=(const NumberFormat&) = delete;

  // The shared parsed format for a code, from a process-wide cache (thread-safe; the cache
  // is emptied when it holds 4096 codes).
  static std::shared_ptr<const NumberFormat> Get(std::u16string_view code);

  // The value as the cell shows it.
  FormatResult Format(const CellValue& value, const FormatContext& context) const;

  const std::u16string& code() const { return code_; }
  // False when the code could not be parsed (the format then acts as General).
  bool valid() const;
  // Why the code could not be parsed ("" when valid).
  const std::string& error() const;
  // True when positive numbers show as a date or time (Range.Value is then a VT_DATE).
  bool IsDateTime() const;
  // True when the format shows numbers as General (General itself, "", "@", bad codes).
  bool IsGeneral() const;
  // True when a section gives its text a colour ([Red], [Color10]).
  bool HasColors() const;

 private:
  std::u16string code_;
  std::unique_ptr<detail::FormatCode> parsed_;
};

// NumberFormat::Get(code)->Format(value, context).
FormatResult FormatCellValue(const CellValue& value, std::u16string_view code, const FormatContext& context);

}  // namespace qg::numfmt
