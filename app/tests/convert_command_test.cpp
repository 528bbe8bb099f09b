// quillgrid convert and quillgrid import against a committed workbook: the drawing of one
// process, the same drawing from two processes, and every bad input refused before anything is
// written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/tests/process.h"
#include "app/tests/test_output.h"
#include "companion/tests/dxf_reader.h"
#include "companion/tests/isolation.h"
#include "link/messages.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using qg::companion::test::Json;
using qg::test::IsolatedEnvironment;
using qg::test::TestDir;
using qg::test::Files;

const std::string kTable = QG_APP_FIXTURES "/table.xlsx";

std::vector<Json> Records(const std::string& capture, const fs::path& dir) {
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "records", capture}, (dir / "records").string());
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<Json> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) out.push_back(Json::Parse(line));
  return out;
}

// A socket file bound at p (the socket closed, the file left); its path.
std::string MakeSocket(const fs::path& p) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
  EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << p;
  ::close(s);
  return p.string();
}

// The report of the independent reader without what depends on the file's own identity.
std::string Entities(const std::string& dxf) {
  const Json r = qg::companion::test::ReadDxfReport(dxf);
  EXPECT_EQ(r["errors"].size(), 0u);
  EXPECT_EQ(r["fixes"].size(), 0u);
  const std::string cmd = std::string(QG_SYSTEM_PYTHON) + " " + QG_COMPANION_TEST_DIR + "/dxf_check.py '" + dxf + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;  // no handles in it: entities, layers, linetypes, blocks in order
}

TEST(ConvertCommand, WholeSheetOfTheChosenSheet) {
  const fs::path dir = TestDir("work");
  const std::string dxf = (dir / "work" / "data.dxf").string(), cap = (dir / "data.cap").string();
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--sheet", "data", "-o", dxf, "--records", cap,
                                "--preview", (dir / "work" / "data.png").string()},
                               (dir / "convert").string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("wrote " + dxf + " and " + (dir / "work" / "data.png").string() + ": 1 table", 0), 0u) << r.out;
  EXPECT_EQ(Files(dir / "work"), (std::vector<std::string>{"data.dxf", "data.png"}));

  const Json report = qg::companion::test::ReadDxfReport(dxf);
  EXPECT_EQ(report["errors"].size(), 0u);
  EXPECT_EQ(report["fixes"].size(), 0u);
  EXPECT_EQ(report["recover_errors"].size(), 0u);
  ASSERT_EQ(report["modelspace"].size(), 1u);
  EXPECT_EQ(report["modelspace"][0]["type"].s, "INSERT");

  // The whole used range of "Data" (A1:C5) went over the link, row by row, with the merged title.
  const std::vector<Json> lines = Records(cap, dir);
  ASSERT_EQ(lines.size(), 1u + 15u + 2u);
  EXPECT_EQ(lines[0]["msg"].s, "WM_TABLE_SIZE");
  EXPECT_EQ(lines[0]["rows"].n, 5);
  EXPECT_EQ(lines[0]["columns"].n, 3);
  EXPECT_DOUBLE_EQ(lines[1]["dMergeWidth"].n, lines[1]["dWidth"].n + lines[2]["dWidth"].n + lines[3]["dWidth"].n);
  EXPECT_DOUBLE_EQ(lines[1]["dHeight"].n, 20);
  EXPECT_DOUBLE_EQ(lines[4]["dTop"].n, 20);
  EXPECT_EQ(lines[16]["signal"].s, "IMPORT_DONE");
  EXPECT_EQ(lines[17]["signal"].s, "ADDIN_DISCONNECTING");  // UninitApp, before the window closes
}

// The texts come back from the drawing as the worksheet shows them.
TEST(ConvertCommand, TextsReadBackFromTheDrawing) {
  const fs::path dir = TestDir("work");
  const std::string dxf = (dir / "work" / "t.dxf").string(), cap = (dir / "t.cap").string();
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--sheet", "Data", "-o", dxf, "--records", cap},
                               (dir / "convert").string());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<Json> lines = Records(cap, dir);
  ASSERT_EQ(lines.size(), 18u);
  // The records carry the texts as the worksheet shows them ...
  EXPECT_EQ(lines[1]["szText"].s, "Stock");
  EXPECT_EQ(lines[9]["szText"].s, "0.25");  // C3
  EXPECT_EQ(lines[15]["szText"].s, "0.05");
  // ... and the drawing gives them back.
  const Json report = qg::companion::test::ReadDxfReport(dxf);
  std::vector<std::string> texts;
  for (const auto& [name, block] : report["blocks"].o)
    for (const Json& e : block["entities"].a)
      if (e["type"].s == "MTEXT") texts.push_back(e["plain"].s);
  EXPECT_EQ(texts, (std::vector<std::string>{"Stock", "Item", "Count", "Price", "Bolts", "120", "0.25", "Nuts", "80",
                                             "0.5", "Washers", "300", "0.05"}));
}

// --dxf-version picks the file's version ($ACADVER); without it the drawing is AutoCAD 2013's;
// a year that is no DXF version is refused before any work.
TEST(ConvertCommand, DxfVersionChoosesTheFilesVersion) {
  const fs::path dir = TestDir("work");
  const struct {
    const char* flag;
    const char* acadver;
  } cases[] = {{nullptr, "AC1027"}, {"2000", "AC1015"}, {"2004", "AC1018"}, {"2018", "AC1032"}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string dxf = (dir / "work" / ("v" + std::to_string(n) + ".dxf")).string();
    std::vector<std::string> args{QG_QUILLGRID_EXE, "convert", kTable, "-o", dxf};
    if (c.flag) args.insert(args.end(), {"--dxf-version", c.flag});
    const auto r = qg::test::Run(args, (dir / ("run" + std::to_string(n++))).string());
    ASSERT_EQ(r.code, 0) << r.err;
    const Json report = qg::companion::test::ReadDxfReport(dxf);
    EXPECT_EQ(report["version"].s, c.acadver) << (c.flag ? c.flag : "default");
    EXPECT_EQ(report["errors"].size(), 0u);
  }
  const std::string refused = (dir / "work" / "refused.dxf").string();
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "-o", refused, "--dxf-version", "2005"},
                               (dir / "refused").string());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--dxf-version"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(refused));
}

TEST(ConvertCommand, ActiveSheetAndDefaultOutputName) {
  const fs::path dir = TestDir("work");
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--records", (dir / "a.cap").string()},
                               (dir / "convert").string(), (dir / "work").string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Files(dir / "work"), std::vector<std::string>{"table.dxf"});
  const std::vector<Json> lines = Records((dir / "a.cap").string(), dir);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["rows"].n, 1);  // "Summary", the active sheet: A1:B1
  EXPECT_EQ(lines[0]["columns"].n, 2);
}

TEST(ConvertCommand, RangeImportsTheSelection) {
  const fs::path dir = TestDir("work");
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--sheet", "Data", "--range", "B3:C4", "-o",
                                (dir / "work" / "r.dxf").string(), "--records", (dir / "r.cap").string()},
                               (dir / "convert").string());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<Json> lines = Records((dir / "r.cap").string(), dir);
  ASSERT_EQ(lines.size(), 1u + 4u + 2u);
  EXPECT_EQ(lines[0]["rows"].n, 2);
  EXPECT_EQ(lines[0]["columns"].n, 2);
  EXPECT_DOUBLE_EQ(lines[1]["dLeft"].n, 0);  // positions relative to the selection's corner
  EXPECT_DOUBLE_EQ(lines[1]["dTop"].n, 0);
  EXPECT_EQ(qg::companion::test::ReadDxfReport((dir / "work" / "r.dxf").string())["errors"].size(), 0u);
}

// A range of more cells than an import reads is refused before anything is read or written.
TEST(ConvertCommand, RangeOfTheWholeWidthIsRefusedNamingItsCells) {
  const fs::path dir = TestDir("work");
  const std::string dxf = (dir / "work" / "wide.dxf").string();
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--sheet", "Data", "--range", "A:XFD", "-o", dxf},
                               (dir / "convert").string());
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("The range $1:$1048576 holds 17179869184 cells, more than the 10000000 cells an import may read "
                       "(option MaxImportCells). Nothing was imported."),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(Files(dir / "work").empty());
}

TEST(ConvertCommand, TwoProcessesDrawWhatOneDraws) {
  const fs::path dir = TestDir("work");
  const std::string one = (dir / "work" / "one.dxf").string(), two = (dir / "work" / "two.dxf").string();
  const auto c = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--sheet", "Data", "--at", "10,-5", "-o", one},
                               (dir / "convert").string());
  ASSERT_EQ(c.code, 0) << c.err;

  auto companion = qg::test::Spawn({QG_QUILLGRID_EXE, "companion", "--once", "--at", "10,-5", "-o", two},
                                   (dir / "companion").string());
  ASSERT_TRUE(qg::test::WaitUntil([] { return FindWindowW(nullptr, kCompanionWindowCaption) != nullptr; }))
      << qg::test::Slurp(companion.errPath);
  const auto i = qg::test::Run({QG_QUILLGRID_EXE, "import", kTable, "--sheet", "Data"}, (dir / "import").string());
  EXPECT_EQ(i.code, 0) << i.err;
  ASSERT_EQ(qg::test::Wait(companion), 0) << qg::test::Slurp(companion.errPath);

  const std::string a = Entities(one), b = Entities(two);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST(ConvertCommand, ImportWithoutCompanionIsRefused) {
  const fs::path dir = TestDir("work");
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "import", kTable}, (dir / "import").string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no companion is running"), std::string::npos) << r.err;
}

TEST(ConvertCommand, BadInputsLeaveNothingBehind) {
  const fs::path dir = TestDir("work");
  const std::string broken = (dir / "broken.xlsx").string();
  std::ofstream(broken) << "not a zip package";
  fs::create_directories(dir / "work" / "folder.dxf");
  const std::string copy = (dir / "copy.xlsx").string();
  fs::copy_file(kTable, copy);
  const std::string out = (dir / "work" / "x.dxf").string();
  ASSERT_EQ(::mkfifo((dir / "fifo.dxf").c_str(), 0600), 0);
  const std::string socket = MakeSocket(dir / "socket.dxf");
  std::ofstream(dir / "old.cap") << "old capture";
  fs::create_hard_link(dir / "old.cap", dir / "same-file.png");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string expect;
  } cases[] = {
      {"missing workbook", {"convert", (dir / "none.xlsx").string(), "-o", out}, "no such file"},
      {"broken workbook", {"convert", broken, "-o", out}, "broken.xlsx"},
      {"unknown sheet", {"convert", kTable, "--sheet", "Nope", "-o", out}, "no sheet named 'Nope' (the workbook has: Data, Summary)"},
      {"bad range", {"convert", kTable, "--range", "B3:ZZZZ9", "-o", out}, "bad range 'B3:ZZZZ9'"},
      {"empty range area", {"convert", kTable, "--range", "A1,", "-o", out}, "bad range"},
      {"unwritable output", {"convert", kTable, "-o", (dir / "work" / "no" / "x.dxf").string()}, "does not exist"},
      {"output is a folder", {"convert", kTable, "-o", (dir / "work" / "folder.dxf").string()}, "is a folder"},
      {"unwritable preview", {"convert", kTable, "-o", out, "--preview", (dir / "no" / "p.png").string()}, "does not exist"},
      {"output over the workbook", {"convert", copy, "-o", copy}, "is the workbook itself"},
      {"records over the workbook", {"convert", copy, "-o", out, "--records", copy}, "is the workbook itself"},
      {"output is a fifo", {"convert", kTable, "-o", (dir / "fifo.dxf").string()}, "fifo.dxf: is a fifo (named pipe)"},
      {"output is a socket", {"convert", kTable, "-o", socket}, "socket.dxf: is a socket"},
      {"preview to standard output", {"convert", kTable, "-o", out, "--preview", "-"}, "standard output (-): not available"},
      {"drawing and preview the same", {"convert", kTable, "-o", out, "--preview", out},
       "-o " + out + " and --preview " + out + " name the same file"},
      {"drawing and records the same path", {"convert", kTable, "-o", out, "--records", "../work/./x.dxf"},
       "name the same file"},
      {"preview and records the same file", {"convert", kTable, "-o", out, "--preview", (dir / "same-file.png").string(),
       "--records", (dir / "old.cap").string()}, "name the same file"},
      {"drawing and records standard output", {"convert", kTable, "-o", "-", "--records", "-"}, "not available"},
      {"bad insertion point", {"convert", kTable, "-o", out, "--at", "1;2"}, "--at"},
      {"import: unknown sheet", {"import", kTable, "--sheet", "Nope"}, "no sheet named 'Nope'"},
      {"import: bad range", {"import", kTable, "--range", "1A"}, "bad range"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args{QG_QUILLGRID_EXE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = qg::test::Run(args, (dir / ("run" + std::to_string(n++))).string(), (dir / "work").string());
    EXPECT_NE(r.code, 0) << c.name;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_EQ(Files(dir / "work"), std::vector<std::string>{"folder.dxf"}) << c.name;
  }
  EXPECT_EQ(qg::test::Slurp(copy), qg::test::Slurp(kTable));
  EXPECT_EQ(qg::test::Slurp((dir / "old.cap").string()), "old capture");
  EXPECT_EQ(fs::status(dir / "fifo.dxf").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status(socket).type(), fs::file_type::socket);
}

// A character device as an output gets the bytes and stays a device: /dev/null, and a terminal,
// whose other side reads the very bytes a file gets; /dev/full says the disk is full and names
// itself (a preview failing so leaves no drawing either).
TEST(ConvertCommand, DevicesAreWrittenNotReplaced) {
  const fs::path dir = TestDir("work");
  const std::string file = (dir / "work" / "file.dxf").string();
  ASSERT_EQ(qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "-o", file}, (dir / "file").string()).code, 0);
  const std::string expected = qg::test::Slurp(file);
  fs::remove(file);

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  // Held open until the end, so that the terminal does not hang up between its writers.
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);  // the bytes as written, no line ends made into two
  ::tcsetattr(slave, TCSANOW, &raw);
  std::string fromTerminal;
  std::thread reader([&] {
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (fromTerminal.size() < expected.size() && ::poll(&p, 1, 20000) == 1) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      fromTerminal.append(buf, std::size_t(n));
    }
  });

  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string device;
    int code;
    std::string error;
  } cases[] = {
      {"drawing to /dev/null", {"-o", "/dev/null"}, "/dev/null", 0, ""},
      {"preview and capture to /dev/null", {"-o", (dir / "p.dxf").string(), "--preview", "/dev/null", "--records", "/dev/zero"},
       "/dev/null", 0, ""},
      {"drawing to a terminal", {"-o", terminal}, terminal, 0, ""},
      {"drawing to /dev/full", {"-o", "/dev/full"}, "/dev/full", 1, "/dev/full: cannot write: No space left on device"},
      {"preview to /dev/full", {"-o", (dir / "work" / "none.dxf").string(), "--preview", "/dev/full"}, "/dev/full", 1,
       "/dev/full: cannot write: No space left on device"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args{QG_QUILLGRID_EXE, "convert", kTable};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = qg::test::Run(args, (dir / ("run" + std::to_string(n++))).string());
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
    if (!c.error.empty()) {
      EXPECT_NE(r.err.find("quillgrid convert: " + c.error + "\n"), std::string::npos) << c.name << ": " << r.err;
    }
    EXPECT_TRUE(fs::is_character_file(c.device)) << c.name;
  }
  reader.join();
  ::close(slave);
  ::close(master);
  EXPECT_EQ(fromTerminal, expected);
  EXPECT_TRUE(fs::is_character_file("/dev/zero"));
  EXPECT_EQ(Files(dir / "work"), std::vector<std::string>{});  // none.dxf went with its preview
  EXPECT_EQ(qg::test::Slurp((dir / "p.dxf").string()), expected);
}

// "-o -" pipes the drawing to a reader that takes it as a valid DXF: standard output carries the
// drawing alone, the very bytes a file gets (the report goes to standard error), with a preview
// and a capture written beside it.
TEST(ConvertCommand, StandardOutputCarriesTheDrawingAlone) {
  const fs::path dir = TestDir("work");
  const std::string file = (dir / "file.dxf").string();
  ASSERT_EQ(qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "-o", file}, (dir / "file").string()).code, 0);

  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "-o", "-", "--preview",
                                (dir / "work" / "s.png").string(), "--records", (dir / "work" / "s.cap").string()},
                               (dir / "stdout").string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, qg::test::Slurp(file));
  EXPECT_NE(r.err.find("wrote - and " + (dir / "work" / "s.png").string() + ": 1 table"), std::string::npos) << r.err;
  EXPECT_EQ(Files(dir / "work"), (std::vector<std::string>{"s.cap", "s.png"}));

  // Through a pipe into the independent reader, and the same read from the file.
  const std::string read =
      std::string(QG_SYSTEM_PYTHON) +
      " -c 'import sys, ezdxf; d = ezdxf.read(sys.stdin); print(len(d.audit().errors), "
      "[e.dxftype() for e in d.modelspace()], [e.plain_text() for b in d.blocks for e in b if e.dxftype() == \"MTEXT\"])'";
  const auto output = [](const std::string& command) {
    std::FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << command;
    return out;
  };
  const std::string piped = output(std::string(QG_QUILLGRID_EXE) + " convert '" + kTable + "' -o - 2>/dev/null | " + read);
  EXPECT_EQ(piped, "0 ['INSERT'] ['Total', '500']\n");
  EXPECT_EQ(piped, output(read + " < '" + file + "'"));
}

// True once an entry whose name contains `part` is in dir.
bool Appeared(const fs::path& dir, const std::string& part) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().find(part) != std::string::npos) return true;
  return false;
}

// A stop signal mid-write, once the temporary of the capture, the drawing or the preview is
// there: every temporary goes, the files before are as they were, and the run ends with
// 128 + the signal and a message saying so.
TEST(ConvertCommand, StopSignalMidWriteKeepsTheOldFiles) {
  const fs::path dir = TestDir("work");
  const std::string book = (dir / "big.xlsx").string();
  ASSERT_EQ(std::system((std::string(QG_SYSTEM_PYTHON) + " " + QG_SOURCE_DIR + "/scripts/bench/make_workbook.py '" +
                         book + "' 1500 60 > /dev/null")
                            .c_str()),
            0);
  const fs::path work = dir / "work";
  const std::string dxf = (work / "o.dxf").string(), png = (work / "o.png").string(), cap = (work / "o.cap").string();
  const struct {
    int signal;
    const char* name;
    std::vector<std::string> outputs;
    const char* temporary;  // sent once this appears
  } cases[] = {
      {SIGTERM, "SIGTERM", {"-o", dxf, "--records", cap}, "o.cap.part-"},
      {SIGINT, "SIGINT", {"-o", dxf, "--preview", png}, "o.dxf.part-"},
      {SIGHUP, "SIGHUP", {"-o", dxf, "--preview", png}, "o.png.part-"},
  };
  for (const auto& c : cases) {
    for (const std::string& f : {dxf, png, cap}) std::ofstream(f) << "old " << f;
    std::vector<std::string> args{QG_QUILLGRID_EXE, "convert", book};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    auto run = qg::test::Spawn(args, (dir / c.name).string());
    const bool seen = qg::test::WaitUntil([&] { return Appeared(work, c.temporary); }, std::chrono::seconds(60));
    ::kill(run.pid, c.signal);
    const int code = qg::test::Wait(run);
    ASSERT_TRUE(seen) << c.name << ": " << c.temporary << " never appeared";
    EXPECT_EQ(code, 128 + c.signal) << c.name << ": " << qg::test::Slurp(run.errPath);
    EXPECT_NE(qg::test::Slurp(run.errPath).find(std::string("quillgrid convert: stopped by ") + c.name), std::string::npos)
        << c.name << ": " << qg::test::Slurp(run.errPath);
    EXPECT_EQ(Files(work), (std::vector<std::string>{"o.cap", "o.dxf", "o.png"})) << c.name;
    for (const std::string& f : {dxf, png, cap}) EXPECT_EQ(qg::test::Slurp(f), "old " + f) << c.name;
  }
}

}  // namespace

namespace {

const std::string kPictures = QG_APP_FIXTURES "/pictures.xlsx";

// The pictures workbook with one media part replaced by the given bytes.
std::string PicturesWith(const fs::path& dir, const std::string& part, const std::string& bytes) {
  const std::string out = (dir / "work" / "changed.xlsx").string();
  const std::string cmd = std::string(QG_SYSTEM_PYTHON) +
                          " -c 'import sys, zipfile\n"
                          "src, dst, part, data = sys.argv[1:5]\n"
                          "with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, \"w\") as b:\n"
                          "    for i in a.infolist(): b.writestr(i, data.encode() if i.filename == part else a.read(i))' '" +
                          kPictures + "' '" + out + "' '" + part + "' '" + bytes + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return out;
}

}  // namespace

TEST(ConvertCommand, PictureDiagnosticsOnlyWhenVerbose) {
  const fs::path dir = TestDir("work");
  const std::string dxf = (dir / "work" / "p.dxf").string();
  auto quiet = qg::test::Run({QG_QUILLGRID_EXE, "convert", kPictures, "-o", dxf}, (dir / "quiet").string());
  ASSERT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("pricture"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.err.find("pricture"), std::string::npos) << quiet.err;
  EXPECT_NE(quiet.out.find(": 1 table, 1 text, 0 border segments, 0 fills"), std::string::npos) << quiet.out;

  // The pictures are user-named and their files are there now: each is reused, and says so.
  auto verbose = qg::test::Run({QG_QUILLGRID_EXE, "convert", kPictures, "-o", dxf, "--verbose"}, (dir / "verbose").string());
  ASSERT_EQ(verbose.code, 0) << verbose.err;
  EXPECT_NE(verbose.out.find("Export the pricture Bitmap.\n"), std::string::npos) << verbose.out;
  EXPECT_NE(verbose.out.find("Export the pricture Vector EMF.\n"), std::string::npos) << verbose.out;

  // A drawing on standard output gets no diagnostic line into it: they go to standard error.
  auto piped = qg::test::Run({QG_QUILLGRID_EXE, "convert", kPictures, "-o", "-", "-v"}, (dir / "piped").string());
  ASSERT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out.find("pricture"), std::string::npos);
  EXPECT_EQ(piped.out.rfind("  0\nSECTION", 0), 0u) << piped.out.substr(0, 40);
  EXPECT_NE(piped.err.find("Export the pricture Bitmap.\n"), std::string::npos) << piped.err;
}

TEST(ConvertCommand, APictureThatCannotBeReadIsOneWarningNamingIt) {
  const fs::path dir = TestDir("work");
  const std::string book = PicturesWith(dir, "xl/media/image2.tiff", "II*\\x00 not a tiff");
  const std::string dxf = (dir / "work" / "p.dxf").string();
  auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", book, "-o", dxf}, (dir / "run").string());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string start = "quillgrid: warning: the picture \"Scan\" cannot be exported (the TIFF data cannot be read";
  const std::size_t at = r.err.find(start);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("quillgrid: warning:", at + 1), std::string::npos) << "one line: " << r.err;
  EXPECT_NE(r.err.find("); it is left out of the drawing\n", at), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("AutoShapes Error"), std::string::npos) << r.err;
  // The other pictures are drawn, the group and the embedded object too.
  EXPECT_NE(r.out.find(", 8 images"), std::string::npos) << r.out;
}

// Every picture of the fixture reaches the drawing: each as a PNG the pictures folder holds, the
// group and the embedded object as metafiles the drawing shows as images.
TEST(ConvertCommand, EveryPictureFormatIsDrawn) {
  const fs::path dir = TestDir("work");
  const std::string dxf = (dir / "work" / "p.dxf").string(), cap = (dir / "work" / "p.cap").string();
  auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kPictures, "-o", dxf, "--records", cap, "--preview",
                          (dir / "work" / "p.png").string()},
                         (dir / "run").string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(", 0 shapes, 9 images"), std::string::npos) << r.out;
  std::vector<std::pair<int, std::string>> shapes;  // nType and the picture file's name
  for (const Json& rec : Records(cap, dir))
    if (rec["kind"].s == "shape") shapes.emplace_back(int(rec["nType"].n), fs::path(rec["szPicturePath"].s).filename().string());
  const std::vector<std::pair<int, std::string>> expected = {
      {13, "Bitmap.png"}, {13, "Scan.png"},   {13, "Vector EMF.png"},      {13, "Vector WMF.png"},
      {13, "Flipped.png"}, {13, "Icon.png"}, {13, "Icon 2.png"},          {6, "pictures_Group 1.wmf"},
      {7, "pictures_Object 1.wmf"}};
  EXPECT_EQ(shapes, expected);
  const Json report = qg::companion::test::ReadDxfReport(dxf);
  EXPECT_EQ(report["errors"].size(), 0u);
}
