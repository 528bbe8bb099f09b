// Factories of the host's COM objects, and the private interface through which the host finds
// its own Range objects behind an IDispatch.
#pragma once

#include <vector>

#include "host/excel/internal/address.h"
#include "host/excel/internal/core.h"

namespace qg::host {

// How a Range object counts and indexes its cells (Range.Rows and Range.Columns give the same
// cells seen as rows or columns).
enum class RangeMode : uint8_t { Cells, Rows, Columns };

// Implemented by the host's Range objects only.
struct IHostRange : IUnknown {
  static constexpr IID iid = MakeGuid("3C1E6F0A-9B57-4D8E-A2C4-5F61B0D7E913");
  virtual const SheetRef& HostSheet() const = 0;
  virtual const AreaList& HostAreas() const = 0;
};

// The host range behind an interface pointer, or null when it is not one of ours.
CComPtr<IHostRange> AsHostRange(IUnknown* p);

CComPtr<excel::Range> NewRange(const CoreRef& core, const SheetRef& sheet, AreaList areas,
                               RangeMode mode = RangeMode::Cells);
CComPtr<excel::_Worksheet> NewWorksheet(const CoreRef& core, const SheetRef& sheet);
// The sheet as Application.ActiveSheet gives it, by its kind as Excel does: a Worksheet for a
// worksheet or an Excel 4 macro sheet, a Chart for a chart sheet, a DialogSheet for a dialog
// sheet. The last two have no _Worksheet interface.
CComPtr<IDispatch> NewSheet(const CoreRef& core, const SheetRef& sheet);
CComPtr<excel::_Workbook> NewWorkbook(const CoreRef& core, model::Workbook* wb);
CComPtr<excel::_Application> NewApplication(const CoreRef& core);

// Cell formats over the cells of a range.
CComPtr<excel::Font> NewCellFont(const CoreRef& core, const SheetRef& sheet, const AreaList& areas);
CComPtr<excel::Interior> NewCellInterior(const CoreRef& core, const SheetRef& sheet, const AreaList& areas);
CComPtr<excel::Borders> NewCellBorders(const CoreRef& core, const SheetRef& sheet, const AreaList& areas);
// How the cells of a range show: their formats with the met conditional formats and the colour
// of the number format's section applied (Range.DisplayFormat).
CComPtr<excel::DisplayFormat> NewDisplayFormat(const CoreRef& core, const SheetRef& sheet, const AreaList& areas);
// Characters(start, length) of one cell; start 1-based, length -1: to the end.
CComPtr<excel::Characters> NewCellCharacters(const CoreRef& core, const SheetRef& sheet, model::CellRef cell,
                                             int64_t start, int64_t length);
// The formats of the conditional rule ws.conditionalRules[rule].
CComPtr<excel::FormatConditions> NewFormatConditions(const CoreRef& core, const SheetRef& sheet,
                                                     std::vector<uint32_t> rules);
CComPtr<excel::Font> NewConditionFont(const CoreRef& core, const SheetRef& sheet, uint32_t rule);
CComPtr<excel::Interior> NewConditionInterior(const CoreRef& core, const SheetRef& sheet, uint32_t rule);
CComPtr<excel::Borders> NewConditionBorders(const CoreRef& core, const SheetRef& sheet, uint32_t rule);

// A shape by its index path: the top-level index in ws.shapes, then member indexes in groups.
using ShapePath = std::vector<uint32_t>;
// The shape of a path; null when the path no longer leads to one.
const model::Shape* ResolveShape(const SheetRef& sheet, const ShapePath& path);
CComPtr<excel::Shapes> NewShapes(const CoreRef& core, const SheetRef& sheet);
CComPtr<excel::Shape> NewShape(const CoreRef& core, const SheetRef& sheet, ShapePath path);
// The Font of a run of a shape's text (start 0-based, length in characters).
CComPtr<excel::Font> NewShapeTextFont(const CoreRef& core, const SheetRef& sheet, ShapePath path, size_t start,
                                      size_t length);

}  // namespace qg::host
