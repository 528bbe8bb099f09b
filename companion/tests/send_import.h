// Sends a synthetic import to a companion window with SendMessageW, as the add-in's link window
// does: WM_TABLE_SIZE, one WM_COPYDATA per record, then IMPORT_DONE.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "companion/tests/records.h"
#include "platform/win/window.h"

namespace qg::companion::test {

// A 2 x 3 table with borders on every cell and a text in each of the first row's cells.
inline std::vector<std::unique_ptr<CellRecord>> SmallTable() {
  auto cells = Grid({20, 15}, {60, 48, 48});
  const char16_t* texts[] = {u"Item", u"Count", u"Price"};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (BorderEdge* e : {&cells[i]->edgeLeft, &cells[i]->edgeTop, &cells[i]->edgeRight, &cells[i]->edgeBottom})
      *e = BorderEdge{1, 2, 0, 0, {}};
    if (i < 3) SetField(cells[i]->szText, texts[i]);
  }
  return cells;
}

template <typename R>
LRESULT SendRecord(HWND to, HWND from, const R& record) {
  COPYDATASTRUCT cds{kLinkCopyDataTag, DWORD(sizeof(R)), const_cast<R*>(&record)};
  return SendMessageW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds));
}

inline void SendImport(HWND to, int rows, int columns, const std::vector<std::unique_ptr<CellRecord>>& cells,
                       bool done = true) {
  SendMessageW(to, WM_TABLE_SIZE, WPARAM(rows), LPARAM(columns));
  for (const auto& c : cells) SendRecord(to, nullptr, *c);
  if (done) SendMessageW(to, WM_COMPANION_SIGNAL, 0, IMPORT_DONE);
}

}  // namespace qg::companion::test
