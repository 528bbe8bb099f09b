// The borders of a cell, or of a met format condition.
#include "reader/cell_readers.h"
#include "reader/variant_value.h"

namespace {

// One edge: its index among a cell's own borders, among a condition's, and its field.
struct EdgeIndex {
  LONG cellIndex;
  LONG conditionIndex;
  BorderEdge CellRecord::*field;
};

// In the order they are read.
constexpr EdgeIndex kEdges[] = {
    {excel::xlEdgeTop, excel::xlTop, &CellRecord::edgeTop},
    {excel::xlEdgeBottom, excel::xlBottom, &CellRecord::edgeBottom},
    {excel::xlEdgeLeft, excel::xlLeft, &CellRecord::edgeLeft},
    {excel::xlEdgeRight, excel::xlRight, &CellRecord::edgeRight},
};

void ReadEdge(excel::Borders* borders, LONG index, BorderEdge& edge, BOOL fromCondition, BOOL gridlines) {
  CComPtr<excel::Border> border = borders->GetItem(index);
  if (!border) return;
  const _variant_t lineStyle = border->GetLineStyle();
  if (!HasValue(lineStyle)) return;
  edge.nLineStyle = VariantToLong(lineStyle);
  if (edge.nLineStyle == excel::xlNone) {
    // A printed gridline shows where the cell has no line of its own.
    if (gridlines) {
      edge.nLineStyle = excel::xlContinuous;
      edge.nWeight = excel::xlThin;
      edge.crColor = 0;
    }
  } else {
    const _variant_t weight = border->GetWeight();
    if (HasValue(weight)) {
      edge.nWeight = VariantToLong(weight);
      const _variant_t color = border->GetColor();
      if (HasValue(color)) edge.crColor = static_cast<DWORD>(VariantToLong(color));
    }
  }
  edge.bFromCondition = fromCondition ? 1 : 0;
}

void ReadDiagonal(excel::Borders* borders, LONG index, BorderLine& line) {
  CComPtr<excel::Border> border = borders->GetItem(index);
  if (!border) return;
  const _variant_t lineStyle = border->GetLineStyle();
  if (HasValue(lineStyle)) line.nLineStyle = VariantToLong(lineStyle);
  const _variant_t weight = border->GetWeight();
  if (HasValue(weight)) line.nWeight = VariantToLong(weight);
  const _variant_t color = border->GetColor();
  if (HasValue(color)) line.crColor = static_cast<DWORD>(VariantToLong(color));
}

}  // namespace

void ReadCellBorders(IImportContext* /*context*/, CellRecord& record, excel::Borders* borders, BOOL fromCondition,
                     BOOL gridlines) {
  if (!borders) return;
  try {
    for (const EdgeIndex& e : kEdges)
      ReadEdge(borders, fromCondition ? e.conditionIndex : e.cellIndex, record.*e.field, fromCondition, gridlines);
    // A condition never changes the diagonals.
    if (!fromCondition) {
      ReadDiagonal(borders, excel::xlDiagonalDown, record.diagonalDown);
      ReadDiagonal(borders, excel::xlDiagonalUp, record.diagonalUp);
    }
  } catch (...) {
  }
}
