// Workbooks that ask for unbounded work, converted by the real program: each ends within the
// bound (a safety net, not a measure of speed) and in bounded memory, with a drawing or with one
// message naming the range and its cells.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/tests/process.h"
#include "companion/tests/isolation.h"
#include "host/xlsx/tests/package_builder.h"

namespace {

namespace fs = std::filesystem;
using qg::test::IsolatedEnvironment;
using qg::xlsx::testing::PackageBuilder;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // slower, and shadow memory counts in the peak
#else
constexpr bool kSanitized = false;
#endif
// Under the sanitizers every step is many times slower (the 40 million blanks take over a
// minute): the bound there only keeps a run that never ends from hanging the suite.
constexpr int kBoundSeconds = kSanitized ? 600 : 10;
constexpr long kBoundMiB = 1024;

// Style 1 bold, style 2 a yellow fill.
const char* const kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"11\"/>"
    "<name val=\"Calibri\"/></font></fonts><fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill><fill><patternFill patternType=\"solid\">"
    "<fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills><borders count=\"1\"><border/></borders>"
    "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"3\"><xf/><xf fontId=\"1\" applyFont=\"1\"/>"
    "<xf fillId=\"2\" applyFill=\"1\"/></cellXfs></styleSheet>";

// Rows 1..5 of columns A..C, each cell as `cell` gives it for its reference.
std::string SmallBlock(const std::function<std::string(const std::string&)>& cell) {
  std::string rows;
  for (int r = 1; r <= 5; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (char c : std::string("ABC")) rows += cell(std::string(1, c) + std::to_string(r));
    rows += "</row>";
  }
  return rows;
}
std::string Values(const std::string& ref) { return "<c r=\"" + ref + "\"><v>" + std::to_string(ref.size()) + "</v></c>"; }
std::string Fills(const std::string& ref) { return "<c r=\"" + ref + "\" s=\"2\"/>"; }

std::string Sheet(const std::string& rows) { return "<sheetData>" + rows + "</sheetData>"; }

// A row of 16,384 blank cells of one style: 2,442 of them are 40,009,728 cells.
std::string BlankRow(int style) {
  std::string row = "<row>";
  for (int c = 0; c < 16384; ++c) row += "<c s=\"" + std::to_string(style) + "\"/>";
  return row + "</row>";
}

// A text of `units` letters that packs no better than text does.
std::string Prose(size_t units) {
  std::string s(units, ' ');
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = "abcdefghijklmnopqrstuvwxyz "[(x >> 16) % 27];
  }
  return s;
}

std::string ChartOverTheSheet() {
  const std::string frame =
      "<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>"
      "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>16383</xdr:col><xdr:colOff>0</xdr:colOff>"
      "<xdr:row>1048575</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame macro=\"\">"
      "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
      "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart r:id=\"rIdChart\"/></a:graphicData>"
      "</a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>";
  const std::string chart =
      "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:plotArea><c:barChart>"
      "<c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:val><c:numLit><c:ptCount val=\"2\"/><c:pt idx=\"0\">"
      "<c:v>1</c:v></c:pt><c:pt idx=\"1\"><c:v>2</c:v></c:pt></c:numLit></c:val></c:ser></c:barChart>"
      "</c:plotArea></c:chart></c:chartSpace>";
  PackageBuilder b;
  b.Styles(kStyles)
      .Sheet("S", Sheet(SmallBlock(Values)) + "<drawing r:id=\"rIdD\"/>", {{"rIdD", "drawing", "../drawings/drawing1.xml"}})
      .Part("xl/drawings/drawing1.xml",
            std::string("<?xml version=\"1.0\"?><xdr:wsDr ") + qg::xlsx::testing::kDrawingNs + ">" + frame + "</xdr:wsDr>")
      .Rels("xl/drawings/drawing1.xml", {{"rIdChart", "chart", "../charts/chart1.xml"}})
      .Part("xl/charts/chart1.xml", chart);
  return b.Build();
}

struct Outcome {
  int code = -1;
  std::string out, err;
  long peakMiB = 0;
  double seconds = 0;
};

// Runs quillgrid to its end (killed past twice the bound) and measures its peak memory.
Outcome RunMeasured(const std::vector<std::string>& args, const fs::path& stem) {
  qg::test::Spawned s = qg::test::Spawn(args, stem.string());
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(s.pid, &status, WNOHANG, &usage);
    if (done == s.pid) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2 * kBoundSeconds)) ::kill(s.pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Outcome o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.peakMiB = usage.ru_maxrss / 1024;
  o.out = qg::test::Slurp(s.outPath);
  o.err = qg::test::Slurp(s.errPath);
  return o;
}

// The pixel size of a BMP file.
std::pair<int32_t, int32_t> BitmapSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char header[26] = {};
  in.read(header, sizeof header);
  int32_t w = 0, h = 0;
  std::memcpy(&w, header + 18, 4);
  std::memcpy(&h, header + 22, 4);
  return {w, h};
}

TEST(BoundedWork, HostileWorkbooksEndWithADrawingOrAMessage) {
  struct Case {
    const char* name;
    std::function<std::string()> book;
    const char* message;  // on standard error, with a nonzero exit; null: a drawing
    const char* report;   // the beginning of the drawing's report after "wrote <file>: "
  };
  const Case cases[] = {
      {"a value at XFD1048576 in a small sheet",
       [] {
         return PackageBuilder()
             .Sheet("S", Sheet(SmallBlock(Values) + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"))
             .Build();
       },
       "The range $1:$1048576 holds 17179869184 cells, more than the 10000000 cells an import may read", nullptr},
      {"fills and one bold blank at XFD1048576",
       [] {
         return PackageBuilder()
             .Styles(kStyles)
             .Sheet("S", Sheet(SmallBlock(Fills) + "<row r=\"1048576\"><c r=\"XFD1048576\" s=\"1\"/></row>"))
             .Build();
       },
       nullptr, "1 table, 0 texts, 0 border segments, 15 fills"},
      {"40 million bold blanks",
       [] { return PackageBuilder().Styles(kStyles).RepeatedRowsSheet("S", BlankRow(1), 2442).Build(); }, nullptr,
       "1 table, 0 texts"},
      {"40 million filled blanks",
       [] { return PackageBuilder().Styles(kStyles).RepeatedRowsSheet("S", BlankRow(2), 2442).Build(); },
       "The range $1:$2442 holds 40009728 cells, more than the 10000000 cells", nullptr},
      {"a 30 MB shared string in 16 cells",
       [] {
         std::string rows;
         for (int r = 1; r <= 16; ++r)
           rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
         return PackageBuilder()
             .SharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                            Prose(30u << 20) + "</t></si></sst>")
             .Sheet("S", Sheet(rows))
             .Build();
       },
       nullptr, "1 table, 0 texts"},
      {"a chart over the whole sheet", ChartOverTheSheet, nullptr, "1 table, 15 texts, 0 border segments, 0 fills, 0 shapes, 1 image"},
  };
  const fs::path dir = IsolatedEnvironment::Root() / "out" / "bounded";
  fs::create_directories(dir);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path book = dir / ("book" + std::to_string(n) + ".xlsx"), dxf = dir / ("book" + std::to_string(n) + ".dxf");
    {
      const std::string bytes = c.book();
      std::ofstream(book, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    const Outcome o = RunMeasured({QG_QUILLGRID_EXE, "convert", book.string(), "-o", dxf.string()}, dir / std::to_string(n++));
    EXPECT_LT(o.seconds, kBoundSeconds);
    if (!kSanitized) {
      EXPECT_LT(o.peakMiB, kBoundMiB);
    }
    if (c.message) {
      EXPECT_NE(o.code, 0);
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
      EXPECT_FALSE(fs::exists(dxf));
    } else {
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_NE(o.out.find("wrote " + dxf.string() + ": " + c.report), std::string::npos) << o.out;
    }
  }
  // The chart's bitmap is scaled down to at most 4096 pixels a side, its proportions kept.
  const fs::path pictures = IsolatedEnvironment::Root() / "home" / "Documents" / "Quillgrid Pictures";
  ASSERT_TRUE(fs::exists(pictures / "book5_Chart 1.bmp"));
  const auto [w, h] = BitmapSize(pictures / "book5_Chart 1.bmp");
  EXPECT_EQ(h, 4096);
  EXPECT_EQ(w, 204);  // 786,432 by 15,728,625 points: 1/20 of the height
}

}  // namespace
