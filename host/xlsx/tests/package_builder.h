// Test helper: assembles xlsx packages from (part name, XML text) pairs with libzip, so each
// test states exactly the parts it is about.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qg::xlsx::testing {

// A zip holding the given entries, in order, deflated.
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries);

// An OLE2 compound file (version 3, 512-byte sectors) laid out as the compound file format
// documents it: the header, one allocation-table sector, then the directory (four entries a
// sector, chained through the table): the root entry and an empty stream for each name, in order.
std::string BuildCompoundFile(const std::vector<std::string>& streamNames);

// Writes bytes to a new file under the test temporary folder and returns its path.
std::string WriteTempFile(const std::string& fileName, const std::string& bytes);

// A workbook package: sheets, styles, shared strings, theme and any extra parts, with the
// content types and relationships they need generated.
class PackageBuilder {
 public:
  // A worksheet; `body` is the content of <worksheet> (sheetData included when wanted).
  // `rels` are extra relationships of the sheet: (id, type suffix, target).
  PackageBuilder& Sheet(const std::string& name, const std::string& body,
                        std::vector<std::tuple<std::string, std::string, std::string>> rels = {},
                        const std::string& state = "");
  // A worksheet whose <sheetData> holds `times` copies of `row` (rows without an "r" attribute
  // follow one another), streamed into the zip: a fixture of millions of cells takes little
  // memory to build.
  PackageBuilder& RepeatedRowsSheet(const std::string& name, const std::string& row, uint64_t times);
  PackageBuilder& Styles(const std::string& xml);
  PackageBuilder& SharedStrings(const std::string& xml);
  PackageBuilder& Theme(const std::string& xml);
  // Extra content inside <workbook> after <sheets> (e.g. <definedNames>), and its <bookViews>.
  PackageBuilder& WorkbookExtra(const std::string& xml);
  PackageBuilder& BookViews(const std::string& xml);
  PackageBuilder& WorkbookPr(const std::string& xml);
  // Any other part, with its relationships part when given.
  PackageBuilder& Part(const std::string& name, const std::string& data);
  PackageBuilder& Rels(const std::string& ownerPart,
                       std::vector<std::tuple<std::string, std::string, std::string>> rels);
  // Leaves out a generated part ("xl/workbook.xml", "[Content_Types].xml", ...); parts given
  // with Part are kept, so a generated part can be replaced.
  PackageBuilder& Omit(const std::string& name);

  std::string Build() const;

 private:
  struct SheetSpec {
    std::string name, body, state;
    std::vector<std::tuple<std::string, std::string, std::string>> rels;
    std::string repeatedRow;  // with times: the body is <sheetData>, times rows, </sheetData>
    uint64_t times = 0;
  };
  std::vector<SheetSpec> sheets_;
  std::string styles_, sst_, theme_, wbExtra_, bookViews_, wbPr_;
  std::vector<std::pair<std::string, std::string>> parts_;
  std::map<std::string, std::vector<std::tuple<std::string, std::string, std::string>>> rels_;
  std::vector<std::string> omit_;
};

// The namespace declarations a worksheet or drawing part usually carries.
inline constexpr const char* kMainNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
    "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\" "
    "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"";
inline constexpr const char* kDrawingNs =
    "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\"";

}  // namespace qg::xlsx::testing
