// The cell records a conversion sent to the companion, read back from its capture file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "companion/capture.h"
#include "link/cell_record.h"
#include "link/messages.h"

namespace qg::test {

// The cell records of the capture at `path`, by address ("$A$1"); the last record of an address
// wins.
inline std::map<std::u16string, CellRecord> CapturedCells(const std::string& path) {
  std::vector<qg::companion::LinkMessage> messages;
  std::string error;
  EXPECT_TRUE(qg::companion::ReadCapture(path, &messages, &error)) << error;
  std::map<std::u16string, CellRecord> cells;
  for (const auto& m : messages) {
    if (m.id != kLinkCopyDataMessage || m.bytes.size() != sizeof(CellRecord)) continue;
    CellRecord r;
    std::memcpy(&r, m.bytes.data(), sizeof r);
    if (r.cbSize != kCellRecordSize) continue;
    cells[std::u16string(reinterpret_cast<const char16_t*>(r.szAddress))] = r;
  }
  return cells;
}

}  // namespace qg::test
