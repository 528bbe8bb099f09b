/*
 * Fills a workbook model through chained calls, taking cells and ranges as A1-style text. A
 * WorkbookBuilder owns the workbook; its Sheet call finds or adds a sheet and gives back a
 * SheetBuilder that writes straight into it, with no separate commit. Styles are registered first
 * with WorkbookBuilder::Style, and the index it returns is what SheetBuilder::Style applies to
 * cells. Addresses that do not parse raise std::invalid_argument. Build hands the workbook over
 * and leaves the builder with an empty one.
 */
#include "host/model/builder.h"

#include <bit>
#include <stdexcept>

#include "host/model/units.h"

namespace qg::model {

namespace {

// Turns a failed parse into an exception that quotes the address, so the callers can use the
// result without a check.
CellRef ParseCellOrThrow(std::string_view a1) {
  auto c = ParseCellRef(a1);
  if (!c) throw std::invalid_argument("bad cell address: " + std::string(a1));
  return *c;
}
RangeRef Range(std::string_view a1) {
  auto r = ParseRangeRef(a1);
  if (!r) throw std::invalid_argument("bad range address: " + std::string(a1));
  return *r;
}

}  // namespace

SheetBuilder& SheetBuilder::Value(std::string_view cell, double number) {
  CellRef c = ParseCellOrThrow(cell);
  ws_->SetNumber(c.row, c.col, number);
  return *this;
}
SheetBuilder& SheetBuilder::Value(std::string_view cell, std::u16string_view text) {
  CellRef c = ParseCellOrThrow(cell);
  ws_->SetString(c.row, c.col, text);
  return *this;
}
SheetBuilder& SheetBuilder::Bool(std::string_view cell, bool value) {
  CellRef c = ParseCellOrThrow(cell);
  ws_->SetBoolean(c.row, c.col, value);
  return *this;
}
SheetBuilder& SheetBuilder::Error(std::string_view cell, CellError error) {
  CellRef c = ParseCellOrThrow(cell);
  ws_->SetError(c.row, c.col, error);
  return *this;
}
SheetBuilder& SheetBuilder::Rich(std::string_view cell, std::u16string_view text,
                                 const std::vector<RunSpec>& runs) {
  CellRef c = ParseCellOrThrow(cell);
  std::vector<TextRun> out;
  uint32_t pos = 0;
  // Runs are given by length only and laid end to end from position 0: lengths 3 and 4 become runs
  // starting at 0 and 3. Each run's font is registered in the workbook's styles and referred to by
  // index.
  for (const RunSpec& r : runs) {
    out.push_back({pos, r.length, int32_t(wb_->styles.AddFont(r.font))});
    pos += r.length;
  }
  ws_->SetStringId(c.row, c.col, wb_->strings.AddRich(text, std::move(out)));
  return *this;
}
// Nothing here evaluates the formula, so cached must be the result the cell is to hold. The
// overload below does the same for text results.
SheetBuilder& SheetBuilder::Formula(std::string_view cell, std::u16string_view formula, double cached) {
  CellRef c = ParseCellOrThrow(cell);
  ws_->SetNumber(c.row, c.col, cached);
  ws_->SetFormula(c.row, c.col, formula);
  return *this;
}
SheetBuilder& SheetBuilder::Formula(std::string_view cell, std::u16string_view formula,
                                    std::u16string_view cached) {
  CellRef c = ParseCellOrThrow(cell);
  ws_->SetString(c.row, c.col, cached);
  ws_->SetFormula(c.row, c.col, formula);
  return *this;
}
SheetBuilder& SheetBuilder::Style(std::string_view range, uint32_t styleIndex) {
  RangeRef r = Range(range);
  // Every cell in the range gets its own SetStyle call, so the size is capped before the first
  // one. Three full columns of 1,048,576 rows fit under the limit; four do not.
  if (r.rows() * r.cols() > 4'000'000) throw std::invalid_argument("style range too large");
  for (int32_t row = r.top; row <= r.bottom; ++row)
    for (int32_t col = r.left; col <= r.right; ++col) ws_->SetStyle(row, col, styleIndex);
  return *this;
}
SheetBuilder& SheetBuilder::ColumnWidth(int32_t first, int32_t last, double points) {
  ws_->SetColumnWidth(first, last, points);
  return *this;
}
SheetBuilder& SheetBuilder::HideColumns(int32_t first, int32_t last) {
  ws_->SetColumnHidden(first, last, true);
  return *this;
}
SheetBuilder& SheetBuilder::RowHeight(int32_t row, double points) {
  ws_->SetRowHeight(row, points, true);
  return *this;
}
SheetBuilder& SheetBuilder::HideRows(int32_t first, int32_t last) {
  // Rows are hidden one at a time, with last included; if last is less than first, nothing
  // happens.
  for (int32_t r = first; r <= last; ++r) ws_->SetRowHidden(r, true);
  return *this;
}
SheetBuilder& SheetBuilder::DefaultSizes(double rowHeightPoints, double columnWidthPoints) {
  ws_->defaultRowHeight = rowHeightPoints;
  ws_->defaultColumnWidth = columnWidthPoints;
  return *this;
}
SheetBuilder& SheetBuilder::Merge(std::string_view range) {
  // Two failures end in an exception: an address that does not parse, thrown by Range, and an area
  // that the sheet refuses to add.
  if (!ws_->AddMergedArea(Range(range)))
    throw std::invalid_argument("merged area not added: " + std::string(range));
  return *this;
}
SheetBuilder& SheetBuilder::Select(std::string_view areas, std::string_view activeCell) {
  std::vector<RangeRef> sel = ParseSqref(areas);
  if (sel.empty()) throw std::invalid_argument("bad selection: " + std::string(areas));
  ws_->view.selection = sel;
  // Without an explicit active cell, the top-left cell of the first selected area is used.
  ws_->view.activeCell = activeCell.empty() ? CellRef{sel[0].top, sel[0].left} : ParseCellOrThrow(activeCell);
  return *this;
}
SheetBuilder& SheetBuilder::Zoom(int32_t percent) {
  ws_->view.zoomScale = percent;
  return *this;
}
SheetBuilder& SheetBuilder::PrintGridlines(bool on) {
  ws_->pageSetup.printGridlines = on;
  return *this;
}
SheetBuilder& SheetBuilder::Visibility(SheetVisibility v) {
  ws_->visibility = v;
  return *this;
}
// The rule arrives by value and is completed here before it is stored: its ranges, priority,
// format index and formula prefixes. Any appliesTo the caller set in it is replaced by the parsed
// address.
SheetBuilder& SheetBuilder::Condition(std::string_view appliesTo, ConditionalRule rule,
                                      const DifferentialFormat& look) {
  rule.appliesTo = ParseSqref(appliesTo);
  if (rule.appliesTo.empty()) throw std::invalid_argument("bad range: " + std::string(appliesTo));
  // Priority 0 asks for the next free number after the highest in use: with rules at 1 and 5 the
  // new one gets 6, and the first rule on a sheet gets 1.
  if (rule.priority == 0) {
    int32_t p = 0;
    for (const auto& r : ws_->conditionalRules) p = std::max(p, r.priority);
    rule.priority = p + 1;
  }
  // A rule that already names a format keeps it, and a look that sets nothing adds no entry,
  // leaving the index negative.
  if (rule.dxf < 0 && (!look.font.empty() || !look.fill.empty() || !look.border.empty() || look.numberFormat)) {
    wb_->styles.dxfs.push_back(look);
    rule.dxf = int32_t(wb_->styles.dxfs.size() - 1);
  }
  // Formulas are stored with a leading '='; callers may leave it out, and empty ones stay empty.
  for (auto& f : rule.formulas)
    if (!f.empty() && f.front() != u'=') f.insert(f.begin(), u'=');
  ws_->conditionalRules.push_back(std::move(rule));
  return *this;
}
Shape& SheetBuilder::AddShape(Shape shape) {
  // Id 0 requests a generated one, counted before the shape is added: the first shape on a sheet
  // gets 2, the next 3.
  if (shape.id == 0) shape.id = uint32_t(ws_->shapes.size() + 2);
  ws_->shapes.push_back(std::move(shape));
  // The reference is to the stored shape, not the argument, so changes made through it reach the
  // sheet.
  return ws_->shapes.back();
}
size_t SheetBuilder::index() const {
  for (size_t i = 0; i < wb_->SheetCount(); ++i)
    if (&wb_->Sheet(i) == ws_) return i;
  return 0;
}

WorkbookBuilder::WorkbookBuilder(std::u16string name, std::u16string path)
    : wb_(std::make_unique<Workbook>()) {
  wb_->name = std::move(name);
  wb_->path = std::move(path);
}

SheetBuilder WorkbookBuilder::Sheet(std::u16string_view name) {
  // Asking again for an existing name continues with that sheet rather than adding a second one.
  if (auto i = wb_->FindSheet(name)) return SheetBuilder(*wb_, wb_->Sheet(*i));
  return SheetBuilder(*wb_, wb_->AddSheet(std::u16string(name)));
}

// A cell format holds indexes into the style tables, so each part is registered first and the
// format is built from the results.
uint32_t WorkbookBuilder::Style(const StyleSpec& spec) {
  CellFormat f;
  f.font = wb_->styles.AddFont(spec.font);
  f.fill = wb_->styles.AddFill(spec.fill);
  f.border = wb_->styles.AddBorder(spec.border);
  f.numberFormat = wb_->styles.AddNumberFormat(spec.numberFormat);
  f.alignment = spec.alignment;
  return wb_->styles.AddFormat(f);
}

WorkbookBuilder& WorkbookBuilder::Name(std::u16string_view name, std::u16string_view refersTo,
                                       int32_t localSheet) {
  DefinedName n;
  n.name = name;
  n.localSheet = localSheet;
  n.refersTo = refersTo.starts_with(u"=") ? std::u16string(refersTo) : u"=" + std::u16string(refersTo);
  wb_->names.push_back(std::move(n));
  return *this;
}

WorkbookBuilder& WorkbookBuilder::PrintArea(int32_t sheetIndex, std::u16string_view address) {
  // The sheet must already exist, because its name is copied into the reference; a later rename is
  // not followed here.
  const Worksheet& ws = wb_->Sheet(size_t(sheetIndex));
  std::u16string q = u"'";
  // Inside a quoted sheet name an apostrophe is written twice.
  for (char16_t c : ws.name) q += c == u'\'' ? std::u16string(u"''") : std::u16string(1, c);
  q += u"'!";
  std::u16string refers;
  size_t start = 0;
  // Each comma-separated area needs its own sheet prefix. On a sheet named Q1's, "A1:B2,D4"
  // becomes 'Q1''s'!A1:B2,'Q1''s'!D4, and Name then puts the '=' in front.
  while (start <= address.size()) {
    size_t comma = address.find(u',', start);
    std::u16string_view part = address.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start);
    if (!refers.empty()) refers += u',';
    refers += q;
    refers += part;
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  // This is Excel's built-in name for a print area; it is local to the sheet, so each sheet can
  // have its own.
  return Name(u"_xlnm.Print_Area", refers, sheetIndex);
}

WorkbookBuilder& WorkbookBuilder::Active(int32_t sheetIndex) {
  wb_->activeSheet = sheetIndex;
  return *this;
}
WorkbookBuilder& WorkbookBuilder::PaletteColor(int32_t index, Rgb color) {
  if (index < 1 || index > 56) throw std::invalid_argument("palette index out of range");
  // Callers count palette entries from 1 to 56, the array from 0.
  wb_->palette[size_t(index - 1)] = color;
  wb_->customPalette = true;
  return *this;
}
WorkbookBuilder& WorkbookBuilder::Date1904(bool on) {
  wb_->date1904 = on;
  return *this;
}
WorkbookBuilder& WorkbookBuilder::DefaultFont(const Font& font) {
  // Font 0 is replaced in place, so formats that refer to index 0 pick up the new font. The digit
  // width is derived from that font and has to be updated with it.
  wb_->styles.fonts[0] = font;
  wb_->maxDigitWidth = MaxDigitWidth(font.name, font.size);
  return *this;
}

std::unique_ptr<Workbook> WorkbookBuilder::Build() {
  auto out = std::move(wb_);
  // A fresh workbook keeps the builder usable, but the name, path and styles set earlier are not
  // carried over. A SheetBuilder obtained before this call still points into the workbook being
  // returned.
  wb_ = std::make_unique<Workbook>();
  return out;
}

}  // namespace qg::model
