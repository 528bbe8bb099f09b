// Range.Text through the number-format engine.
#include <array>
#include <algorithm>
#include <cmath>
#include <memory>

#include "host/excel/hooks.h"
#include "host/numfmt/number_format.h"

namespace qg::host {

namespace {

numfmt::CellValue ToNumfmt(const model::Cell& cell, std::u16string_view text) {
  switch (cell.type) {
    case model::CellType::Empty: return {};
    case model::CellType::Number: return numfmt::CellValue::Number(cell.number);
    case model::CellType::String: return numfmt::CellValue::Text(std::u16string(text));
    case model::CellType::Boolean: return numfmt::CellValue::Boolean(cell.boolean);
    case model::CellType::Error: {
      numfmt::ErrorCode code = numfmt::ErrorCode::Value;
      numfmt::ParseErrorText(model::ErrorText(cell.error), &code);
      return numfmt::CellValue::Error(code);
    }
  }
  return {};
}

class NumberFormatCellText final : public CellTextProvider {
 public:
  std::u16string DisplayText(const model::Workbook& wb, const model::Cell& cell, std::u16string_view text,
                             double columnWidthPoints) override {
    if (cell.type == model::CellType::Empty) return {};
    const model::CellFormat& format = wb.styles.Format(cell.style);
    return Format(wb, cell, text, columnWidthPoints, format, wb.styles.NumberFormatCode(format.numberFormat)).text;
  }

  Look DisplayLook(const model::Workbook& wb, const model::Cell& cell, std::u16string_view text,
                   double columnWidthPoints, const std::u16string* formatCode) override {
    if (cell.type == model::CellType::Empty) return {};
    const model::CellFormat& format = wb.styles.Format(cell.style);
    numfmt::FormatResult r = Format(wb, cell, text, columnWidthPoints, format,
                                    formatCode ? std::u16string_view(*formatCode)
                                               : wb.styles.NumberFormatCode(format.numberFormat));
    return {std::move(r.text), r.colorIndex};
  }

  bool FormatHasColors(std::u16string_view code) override { return FormatOf(code).format->HasColors(); }

  NumberKind Classify(std::u16string_view code) override { return FormatOf(code).kind; }

  // The faces and parsed formats are shared and locked where they are made; the caches here
  // are each provider's own.
  std::unique_ptr<CellTextProvider> CloneForThread() const override {
    return std::make_unique<NumberFormatCellText>();
  }

 private:
  numfmt::FormatResult Format(const model::Workbook& wb, const model::Cell& cell, std::u16string_view text,
                              double columnWidthPoints, const model::CellFormat& format, std::u16string_view code) {
    const fonts::Font font = FontFor(wb.styles.FontOf(format));  // a copy: FontFor may reuse its slot
    numfmt::FormatContext ctx;
    ctx.date1904 = wb.date1904;
    ctx.font = &font;
    if (!format.alignment.shrinkToFit && columnWidthPoints >= 0) {
      // An indent level takes three spaces of the default font out of the room (10 pixels in
      // Calibri 11, 7.5 points: the companion's indent), as the sheet is printed.
      double indent = 0;
      if (format.alignment.indent > 0)
        indent = format.alignment.indent * 3 * FontFor(wb.styles.DefaultFont()).LatinAdvancePx(u' ') * 0.75;
      ctx.columnWidthPt = std::max(0.0, columnWidthPoints - indent);
    }
    // The same as FormatCellValue(value, code, ctx), with the parsed format from the codes kept
    // here (a row of cells goes through several codes in turn).
    return FormatOf(code).format->Format(ToNumfmt(cell, text), ctx);
  }

  // The face of a cell font, remembered for the last few fonts asked for (a sheet uses few).
  const fonts::Font& FontFor(const model::Font& f) {
    for (const FaceEntry& e : faces_)
      if (e.used && e.size == f.size && e.bold == f.bold && e.italic == f.italic && e.name == f.name) return e.font;
    FaceEntry& e = faces_[nextFace_];
    nextFace_ = (nextFace_ + 1) % faces_.size();
    fonts::FontSpec spec;
    spec.name = f.name;
    spec.sizePt = f.size;
    spec.bold = f.bold;
    spec.italic = f.italic;
    e.font = fonts::FontMetrics::Default().Resolve(spec);
    e.name = f.name;
    e.size = f.size;
    e.bold = f.bold;
    e.italic = f.italic;
    e.used = true;
    return e.font;
  }

  struct FaceEntry {
    bool used = false;
    std::u16string name;
    double size = 0;
    bool bold = false, italic = false;
    fonts::Font font;
  };
  std::array<FaceEntry, 4> faces_;
  size_t nextFace_ = 0;

  // The parsed formats of the last few codes, with the kind of number each makes.
  struct FormatEntry {
    std::u16string code;
    std::shared_ptr<const numfmt::NumberFormat> format;
    NumberKind kind = NumberKind::Number;
  };
  const FormatEntry& FormatOf(std::u16string_view code) {
    for (size_t i = 0; i < formatCount_; ++i)
      if (formats_[i].code == code) return formats_[i];
    auto format = numfmt::NumberFormat::Get(code);
    const NumberKind kind = format->IsDateTime() ? NumberKind::Date
                            : IsCurrencyFormat(code) ? NumberKind::Currency
                                                     : NumberKind::Number;
    std::u16string key(code);
    FormatEntry& e = formats_[nextFormat_];
    e.code = std::move(key);
    e.format = std::move(format);
    e.kind = kind;
    nextFormat_ = (nextFormat_ + 1) % formats_.size();
    formatCount_ = std::min(formatCount_ + 1, formats_.size());
    return e;
  }
  std::array<FormatEntry, 16> formats_;
  size_t formatCount_ = 0, nextFormat_ = 0;
};

}  // namespace

std::shared_ptr<CellTextProvider> MakeNumberFormatCellText() { return std::make_shared<NumberFormatCellText>(); }

}  // namespace qg::host
