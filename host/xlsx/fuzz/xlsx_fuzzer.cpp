// libFuzzer entry: any byte string given to the reader must yield a model or one message, never
// a crash, a hang or a leak. Small limits keep each run fast.
//
// An input that starts like a zip is loaded as a package. Any other input becomes one part of a
// small valid package (its first byte picks which: worksheet, styles, shared strings, drawing,
// VML or chart), so mutations reach the XML readers instead of dying at the zip checksum.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/xlsx/xlsx_reader.h"

namespace {

const char* kRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const char* kOd = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string Rel(const char* id, const char* kind, const char* target) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kOd + kind + "\" Target=\"" + target + "\"/>";
}

std::string Zip(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &e);
  if (!src) return {};
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &e);
  if (!z) {
    zip_source_free(src);
    return {};
  }
  for (const auto& [name, data] : parts) {
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    zip_int64_t i = s ? zip_file_add(z, name.c_str(), s, 0) : -1;
    if (i < 0) {
      if (s) zip_source_free(s);
      continue;
    }
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
  }
  std::string out;
  if (zip_close(z) == 0 && zip_source_open(src) == 0) {
    zip_source_seek(src, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    if (size > 0) {
      out.resize(size_t(size));
      zip_source_read(src, out.data(), zip_uint64_t(size));
    }
    zip_source_close(src);
  } else {
    zip_discard(z);
  }
  zip_source_free(src);
  zip_error_fini(&e);
  return out;
}

std::string Package(uint8_t which, const std::string& text) {
  std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>"
      "<row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c><c r=\"B1\"><f>A1</f><v>1</v></c></row></sheetData>"
      "<drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId2\"/></worksheet>";
  std::string styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts><font/></fonts>"
                       "<cellXfs><xf/><xf/></cellXfs></styleSheet>";
  std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>x</t></si></sst>";
  std::string drawing = "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"/>";
  std::string vml = "<xml/>";
  std::string chart = "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>";
  switch (which % 6) {
    case 0: sheet = text; break;
    case 1: styles = text; break;
    case 2: sst = text; break;
    case 3: drawing = text; break;
    case 4: vml = text; break;
    default: chart = text; break;
  }
  return Zip({
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels", std::string(kRels) + Rel("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                          "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", std::string(kRels) + Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                         Rel("rId2", "styles", "styles.xml") + Rel("rId3", "sharedStrings", "sharedStrings.xml") +
                                         "</Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/worksheets/_rels/sheet1.xml.rels", std::string(kRels) + Rel("rId1", "drawing", "../drawings/drawing1.xml") +
                                                  Rel("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml") + "</Relationships>"},
      {"xl/styles.xml", styles},
      {"xl/sharedStrings.xml", sst},
      {"xl/drawings/drawing1.xml", drawing},
      {"xl/drawings/_rels/drawing1.xml.rels", std::string(kRels) + Rel("rId1", "chart", "../charts/chart1.xml") + "</Relationships>"},
      {"xl/drawings/vmlDrawing1.vml", vml},
      {"xl/charts/chart1.xml", chart},
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qg::xlsx::LoadLimits limits;
  limits.maxPartBytes = 16u << 20;
  limits.maxPackageBytes = 64u << 20;
  std::string bytes;
  const void* input = data;
  size_t length = size;
  if (size >= 1 && !(size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0)) {
    bytes = Package(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    input = bytes.data();
    length = bytes.size();
  }
  auto result = qg::xlsx::LoadWorkbookFromMemory(input, length, "fuzz.xlsx", limits);
  if (!result.ok() && result.error.empty()) __builtin_trap();
  if (result.ok()) {
    // Touch the model the way the Excel layer does.
    for (size_t i = 0; i < result.workbook->SheetCount(); ++i) {
      const auto& ws = result.workbook->Sheet(i);
      auto used = ws.UsedRange();
      (void)ws.RangeWidth(used);
      (void)ws.RangeHeight(used);
      ws.ForEachCell([&](int32_t r, int32_t c, const qg::model::Cell& cell) {
        (void)ws.StringOf(cell);
        (void)ws.Formula(r, c);
        (void)ws.MergeAreaAt(r, c);
        (void)ws.RulesAt(r, c);
      });
    }
  }
  return 0;
}
