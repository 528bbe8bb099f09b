// Shared bits of the reader tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/xlsx/tests/package_builder.h"
#include "host/xlsx/xlsx_reader.h"

namespace qg::xlsx::testing {

// Loads a built package; fails the test (and returns null) when the reader refuses it.
inline std::unique_ptr<model::Workbook> LoadOk(const PackageBuilder& b, const std::string& name = "book.xlsx") {
  std::string bytes = b.Build();
  LoadResult r = LoadWorkbookFromMemory(bytes.data(), bytes.size(), name);
  EXPECT_TRUE(r.ok()) << r.error;
  return std::move(r.workbook);
}

// The message of a load that must fail (empty when it unexpectedly succeeded).
inline std::string LoadError(const std::string& bytes, const std::string& name = "book.xlsx",
                             const LoadLimits& limits = {}) {
  LoadResult r = LoadWorkbookFromMemory(bytes.data(), bytes.size(), name, limits);
  EXPECT_FALSE(r.ok()) << "the package loaded";
  return r.error;
}

inline std::string SheetData(const std::string& rows) { return "<sheetData>" + rows + "</sheetData>"; }

// Styles with the given fonts/fills/borders/cellXfs/dxfs element contents.
inline std::string StylesXml(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + inner + "</styleSheet>";
}

}  // namespace qg::xlsx::testing
