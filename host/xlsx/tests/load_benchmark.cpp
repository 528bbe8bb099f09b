// Loading large generated sheets: the full reader against unzipping the sheet part alone and
// against unzipping plus a DOM parse of its XML. Peak memory is measured outside, e.g.
//   /usr/bin/time -v build/host/xlsx/qg_host_xlsx_benchmark --benchmark_filter=Load/1000000
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>

#include "host/xlsx/internal/zip_package.h"
#include "host/xlsx/tests/package_builder.h"
#include "host/xlsx/xlsx_reader.h"

namespace {

using qg::xlsx::testing::BuildZip;
using qg::xlsx::testing::WriteTempFile;

// A workbook of `cells` styled cells, 10 per row: numbers, shared strings and some formulas.
const std::string& BookPath(int64_t cells) {
  static std::map<int64_t, std::string> paths;
  auto it = paths.find(cells);
  if (it != paths.end()) return it->second;
  const int cols = 10;
  int64_t rows = cells / cols;
  std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  sheet.reserve(size_t(cells) * 48);
  char buf[128];
  for (int64_t r = 1; r <= rows; ++r) {
    std::snprintf(buf, sizeof buf, "<row r=\"%lld\" spans=\"1:10\">", static_cast<long long>(r));
    sheet += buf;
    for (int c = 0; c < cols; ++c) {
      char col = char('A' + c);
      int style = 1 + int((r + c) % 3);
      if (c == 0) {
        std::snprintf(buf, sizeof buf, "<c r=\"%c%lld\" s=\"%d\" t=\"s\"><v>%lld</v></c>", col, static_cast<long long>(r), style, static_cast<long long>(r % 1000));
      } else if (c == 9) {
        std::snprintf(buf, sizeof buf, "<c r=\"%c%lld\" s=\"%d\"><f>SUM(B%lld:I%lld)</f><v>%lld</v></c>", col, static_cast<long long>(r), style,
                      static_cast<long long>(r), static_cast<long long>(r), static_cast<long long>(r * 8));
      } else {
        std::snprintf(buf, sizeof buf, "<c r=\"%c%lld\" s=\"%d\"><v>%lld.25</v></c>", col, static_cast<long long>(r), style, static_cast<long long>(r + c));
      }
      sheet += buf;
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < 1000; ++i) sst += "<si><t>label " + std::to_string(i) + "</t></si>";
  sst += "</sst>";
  std::string styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
      "<borders><border/><border><bottom style=\"thin\"/></border></borders>"
      "<cellXfs><xf/><xf fontId=\"1\"/><xf fillId=\"2\" numFmtId=\"4\"/><xf borderId=\"1\" numFmtId=\"10\"/></cellXfs></styleSheet>";
  const char* rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::string zip = BuildZip({
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                              "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
      {"_rels/.rels", std::string(rels) + "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"Big\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", std::string(rels) +
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
           "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/styles.xml", styles},
      {"xl/sharedStrings.xml", sst},
      {"xl/worksheets/sheet1.xml", sheet},
  });
  return paths[cells] = WriteTempFile("bench_" + std::to_string(cells) + ".xlsx", zip);
}

// The sheet part unzipped as the loader unzips it.
std::string ReadSheetPart(const std::string& path) {
  qg::xlsx::detail::ZipPackage package(path, qg::xlsx::LoadLimits{});
  return package.Read("/xl/worksheets/sheet1.xml");
}

void Load(benchmark::State& state) {
  const std::string& path = BookPath(state.range(0));
  for (auto _ : state) {
    auto r = qg::xlsx::LoadWorkbook(path);
    if (!r.ok()) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(r.workbook->Sheet(0).CellCount());
    state.counters["model_MiB"] = double(r.workbook->Sheet(0).MemoryBytes() + r.workbook->strings.MemoryBytes()) / (1 << 20);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Unzip(benchmark::State& state) {
  const std::string& path = BookPath(state.range(0));
  for (auto _ : state) {
    std::string xml = ReadSheetPart(path);
    benchmark::DoNotOptimize(xml.data());
    state.counters["xml_MiB"] = double(xml.size()) / (1 << 20);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void UnzipAndParseXml(benchmark::State& state) {
  const std::string& path = BookPath(state.range(0));
  for (auto _ : state) {
    std::string xml = ReadSheetPart(path);
    pugi::xml_document doc;
    auto res = doc.load_buffer_inplace(xml.data(), xml.size());
    benchmark::DoNotOptimize(res.status);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A workbook given from outside (QG_LOAD_BOOK=/path/book.xlsx), e.g. one written by
// scripts/bench/make_workbook.py.
void LoadFile(benchmark::State& state) {
  const char* path = std::getenv("QG_LOAD_BOOK");
  if (!path) {
    state.SkipWithError("set QG_LOAD_BOOK to a workbook");
    return;
  }
  for (auto _ : state) {
    auto r = qg::xlsx::LoadWorkbook(path);
    if (!r.ok()) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(r.workbook->Sheet(0).CellCount());
    state.counters["cells"] = double(r.workbook->Sheet(0).CellCount());
  }
}

BENCHMARK(LoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Unzip)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(UnzipAndParseXml)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
