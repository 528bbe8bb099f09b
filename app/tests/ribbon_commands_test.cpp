// The commands that press the add-in's buttons as Excel does, run as a user runs them: quillgrid
// ribbon in both languages, quillgrid help with an opener on PATH and without a help file, and
// quillgrid convert with the ProjectWise connector registered by quillgrid register --connector.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/process.h"
#include "app/tests/test_output.h"
#include "companion/tests/isolation.h"
#include "platform/win/registry.h"
#include "base/utf.h"

namespace {

namespace fs = std::filesystem;
using qg::test::IsolatedEnvironment;
using qg::test::ScopedEnv;
using qg::test::TestDir;

using Result = qg::test::Finished;

Result Quillgrid(const std::vector<std::string>& args, const fs::path& stem) {
  std::vector<std::string> argv{QG_QUILLGRID_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return qg::test::Run(argv, stem.string());
}

TEST(RibbonCommand, PrintsTheTabAndEachButtonInBothLanguages) {
  const fs::path dir = TestDir();
  const Result en = Quillgrid({"ribbon", "--lang", "en"}, dir / "en");
  ASSERT_EQ(en.code, 0) << en.err;
  EXPECT_EQ(en.out,
            "tab QuillgridTab \"Quillgrid\"\n"
            "  group Tarvo_Quillgrid_AutoCAD \"Quillgrid\"\n"
            "    button Quillgrid_Finish \"Finish\" onAction OnRibbonFinish, imageMso FileCompatibilityChecker\n"
            "    button Quillgrid_RangeImport \"Range Import\" onAction OnRibbonRangeImport, imageMso TableInsert\n"
            "    button Quillgrid_Options \"Options\" onAction OnRibbonOptions, imageMso PropertySheet\n"
            "    button Quillgrid_Help \"Help\" onAction OnRibbonHelp, imageMso TentativeAcceptInvitation\n");
  // The user's language without --lang.
  ScopedEnv lang("LANGUAGE", "ja");
  const Result ja = Quillgrid({"ribbon"}, dir / "ja");
  ASSERT_EQ(ja.code, 0) << ja.err;
  EXPECT_EQ(ja.out,
            "tab QuillgridTab \"Quillgrid\"\n"
            "  group Tarvo_Quillgrid_AutoCAD \"Quillgrid\"\n"
            "    button Quillgrid_Finish \"終える\" onAction OnRibbonFinish, getImage GetAutoCADImage (a 32 x 32 picture)\n"
            "    button Quillgrid_RangeImport \"範囲をインポート\" onAction OnRibbonRangeImport, imageMso TableInsert\n"
            "    button Quillgrid_Options \"オプション\" onAction OnRibbonOptions, imageMso PropertySheet\n"
            "    button Quillgrid_Help \"ヘルプ\" onAction OnRibbonHelp, imageMso TentativeAcceptInvitation\n");
}

TEST(HelpCommand, HandsTheHelpFileToTheOpenerOrSaysItIsMissing) {
  const fs::path dir = TestDir();
  fs::create_directories(dir / "install");
  fs::create_directories(dir / "bin");
  // The opener writes its one argument into a fifo the test reads: it runs on its own.
  const fs::path record = dir / "opened";
  ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
  std::ofstream(dir / "bin/xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << "'\n";
  ::chmod((dir / "bin/xdg-open").c_str(), 0755);
  ScopedEnv path("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
  ASSERT_EQ(Quillgrid({"reg", "set", "HKLM\\software\\Tarvo\\Tarvo2018\\Quillgrid", "Path", "sz", (dir / "install").string() + "/"},
                dir / "reg")
                .code,
            0);

  const Result missing = Quillgrid({"help"}, dir / "missing");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("quillgrid help: Cannot find \"" + (dir / "install/Quillgrid.chm").string() + "\""),
            std::string::npos)
      << missing.err;

  std::ofstream(dir / "install/Quillgrid.chm") << "help";
  const int fifo = ::open(record.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  const Result opened = Quillgrid({"help"}, dir / "opened");
  EXPECT_EQ(opened.code, 0) << opened.err;
  std::string text;
  for (;;) {  // until the opener has written and closed its end (10 s at most)
    pollfd p{fifo, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    char buf[512];
    const ssize_t n = ::read(fifo, buf, sizeof buf);
    if (n > 0) text.append(buf, size_t(n));
    if (n == 0 && !text.empty()) break;
  }
  ::close(fifo);
  EXPECT_EQ(text, (dir / "install/Quillgrid.chm").string());
}

// The add-in's messages reach a Japanese user in Japanese, an English one in English: a range
// larger than the MaxImportCells option allows is refused with the string table's text.
TEST(ConvertCommand, TheAddinSpeaksTheUsersLanguage) {
  const fs::path dir = TestDir();
  ScopedEnv registry("QUILLGRID_REGISTRY", (dir / "registry.sqlite3").string());
  ASSERT_EQ(Quillgrid({"reg", "set", "HKCU\\Software\\Tarvo\\Quillgrid", "MaxImportCells", "dword", "1"}, dir / "reg").code,
            0);
  const std::string book = (fs::path(QG_APP_FIXTURES) / "table.xlsx").string();
  struct Case {
    const char* lang;
    const char* text;
  } cases[] = {
      {"ja_JP.UTF-8", "Quillgrid: 範囲 $B$2:$C$3 には 4 個のセルがあり、インポートで読み取れる 1 個 (オプション "
                      "MaxImportCells) を超えています。何もインポートされませんでした。\n"},
      {"en_US.UTF-8", "Quillgrid: The range $B$2:$C$3 holds 4 cells, more than the 1 cells an import may read (option "
                      "MaxImportCells). Nothing was imported.\n"},
  };
  for (const Case& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    ScopedEnv all("LC_ALL", "");
    ScopedEnv language("LANGUAGE", "");
    const Result out = Quillgrid({"convert", book, "--range", "B2:C3", "-o", (dir / "t.dxf").string(), "--ui", "terminal"},
                                 dir / c.lang);
    EXPECT_EQ(out.code, 1);
    EXPECT_NE(out.err.find(c.text), std::string::npos) << out.err;
    EXPECT_FALSE(fs::exists(dir / "t.dxf"));
  }
}

// Registered, the connector is loaded by Excel at start-up and asked before Finish; a workbook
// the datasource does not have is imported after the user agrees to its local path.
TEST(ConvertCommand, AsksTheRegisteredConnectorFirst) {
  const fs::path dir = TestDir();
  const std::string db = (dir / "registry.sqlite3").string();
  ScopedEnv registry("QUILLGRID_REGISTRY", db);
  const Result reg = Quillgrid({"register", "--connector"}, dir / "register");
  ASSERT_EQ(reg.code, 0) << reg.err;
  EXPECT_NE(reg.out.find("libquillgrid-connector.so"), std::string::npos) << reg.out;

  const fs::path book = dir / "table.xlsx";
  fs::copy_file(fs::path(QG_APP_FIXTURES) / "table.xlsx", book);
  ASSERT_TRUE(fs::exists(book)) << book;
  const Result out = Quillgrid({"convert", book.string(), "-o", (dir / "b.dxf").string(), "--ui", "terminal"}, dir / "convert");
  EXPECT_EQ(out.code, 0) << out.err;
  EXPECT_TRUE(fs::exists(dir / "b.dxf"));
  // The question came (answered by its default button, Yes, without a terminal) and the
  // connector was told the local path.
  EXPECT_NE(out.err.find("Cannot find table.xlsx on the active ProjectWise datasource."), std::string::npos)
      << out.err;
  RegSetDatabasePath(db);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tarvo\\QuillgridPW", 0, KEY_READ, &key), ERROR_SUCCESS);
  WCHAR buffer[1024] = {};
  DWORD type = 0, size = sizeof buffer - 2;
  EXPECT_EQ(RegQueryValueExW(key, u"TablePath", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  RegSetDatabasePath("");
  EXPECT_EQ(Utf16ToUtf8(buffer), book.string());
}

}  // namespace
