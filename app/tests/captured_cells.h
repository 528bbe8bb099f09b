// The cell records a conversion sent to the companion, read back from its capture file, and the
// conversion of a package built in a test that gives them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/convert_run.h"
#include "companion/capture.h"
#include "host/xlsx/xlsx_reader.h"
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

// A styles part of the default font (Calibri 11), the two fills and the one empty border every
// package has, one cell format, and `count` differential formats `dxfs` for the rules' dxfId.
inline std::string StylesWithDxfs(int count, const std::string& dxfs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
         "<dxfs count=\"" + std::to_string(count) + "\">" + dxfs + "</dxfs></styleSheet>";
}

// Converts the xlsx package `bytes` (called `name` in messages) into dir/book.dxf, capturing the
// records in dir/book.cap, and returns the cell records sent; `inspect` sees the Excel stand-in
// once the add-in is gone. A package that does not load or a conversion that fails is a test
// failure (the cells are then empty or what was sent before it).
inline std::map<std::u16string, CellRecord> ConvertedCells(const std::string& bytes, const char* name,
                                                           const std::filesystem::path& dir,
                                                           std::function<void(const qg::host::ExcelHost&)> inspect = {}) {
  auto loaded = qg::xlsx::LoadWorkbookFromMemory(bytes.data(), bytes.size(), name);
  EXPECT_TRUE(loaded.ok()) << loaded.error;
  if (!loaded.ok()) return {};
  std::filesystem::create_directories(dir);
  qg_app::ConvertRequest request;
  request.dxfPath = (dir / "book.dxf").string();
  request.recordsPath = (dir / "book.cap").string();
  request.inspectHost = std::move(inspect);
  const qg_app::ConvertOutcome out = qg_app::RunConvert(std::move(loaded.workbook), request);
  EXPECT_EQ(out.exitCode, 0) << out.error;
  return CapturedCells(request.recordsPath);
}

}  // namespace qg::test
