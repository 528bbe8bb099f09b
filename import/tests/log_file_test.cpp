#include "import/log_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "options/registry.h"
#include "platform/win/registry.h"

namespace {

namespace fs = std::filesystem;

// Reads a UTF-16LE file back into code units.
std::u16string ReadUtf16(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return units;
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("qg-log-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
    RegSetDatabasePath((m_dir / "registry.sqlite3").string());
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
    m_log = m_dir / "Quillgrid-Import.log";
  }
  void TearDown() override {
    RegSetDatabasePath("");
    fs::remove_all(m_dir);
  }
  CString LogPath() const { return CString(m_log.string().c_str()); }

  fs::path m_dir, m_log;
};

TEST_F(LogFileTest, OffByDefaultAndCreatesNothing) {
  CLogFile log;
  EXPECT_TRUE(log.Open(LogPath()));
  log.Write(u"iRow ", 1);
  EXPECT_FALSE(fs::exists(m_log));
}

TEST_F(LogFileTest, WritesHeaderLinesAndTheEndLine) {
  CRegistry::WriteProfileInt(kGlobalSection, u"LogImport", 1);
  {
    CLogFile log;
    ASSERT_TRUE(log.Open(LogPath()));
    log.Write(CString(u"/src/addin/xqg_addin.cpp"), 1086);
    log.Write(u"iRow ", 7);
    log.Write(CString(u"/data/Book1.xlsx"), 728);
    log.Write(CString(u"Book1.XLS"), 5);
    log.Write(CString(u"Sheet1"), 729);
    log.Write(CString(u"Sheet.1"), 730);
    log.Write(CString(u"$C$5"), 731);
  }
  std::u16string text = ReadUtf16(m_log);
  ASSERT_GE(text.size(), 4u);
  EXPECT_NE(text[0], u'\uFEFF') << "no byte-order mark";
  const std::u16string header = u"Product: Quillgrid.\r\nVersion 5.9.0.0.\r\nSession start: ";
  EXPECT_EQ(text.substr(0, header.size()), header);
  size_t body = text.find(u"\r\n", header.size()) + 2;
  const std::u16string lines =
      u".cpp: 1086\r\niRow : 7\r\n/data/Book1.xlsx: 728\r\nBook1.XLS: 5\r\nSheet1: 729\r\n.1: 730\r\n$C$5: 731\r\n";
  EXPECT_EQ(text.substr(body, lines.size()), lines);
  const std::u16string end = text.substr(body + lines.size());
  EXPECT_EQ(end.substr(0, 13), u"Session end: ");
  EXPECT_EQ(end.back(), u'\n');
  EXPECT_NE(end[end.size() - 2], u'\r') << "the end line ends in LF alone";
}

TEST_F(LogFileTest, TheTimeIsSpelledInEnglish) {
  CString time = FormatLogTime();
  // "December 18, 2026 10:41:11"
  static const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  bool month = false;
  for (auto m : kMonths) month = month || time.Find(m) == 0;
  EXPECT_TRUE(month) << time.str().size();
  EXPECT_EQ(time[time.GetLength() - 3], u':');
}

TEST_F(LogFileTest, ASecondSessionReplacesTheFirst) {
  CRegistry::WriteProfileInt(kGlobalSection, u"LogImport", 1);
  CLogFile log;
  ASSERT_TRUE(log.Open(LogPath()));
  log.Write(u"first", 1);
  ASSERT_TRUE(log.Open(LogPath()));
  log.Write(u"second", 2);
  std::u16string text = ReadUtf16(m_log);
  EXPECT_EQ(text.find(u"first"), std::u16string::npos);
  EXPECT_NE(text.find(u"second: 2\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"Session end"), std::u16string::npos) << "still open";
}

TEST_F(LogFileTest, AnUncreatableFileFailsAndStaysClosed) {
  CRegistry::WriteProfileInt(kGlobalSection, u"LogImport", 1);
  CLogFile log;
  EXPECT_FALSE(log.Open(CString((m_dir / "missing" / "x.log").string().c_str())));
  EXPECT_FALSE(log.IsOpen());
}

// A link planted at the log's name is replaced by the log, never written through; a folder there
// fails the open with the file's message.
TEST_F(LogFileTest, ALinkAtItsNameIsReplacedNotWrittenThrough) {
  CRegistry::WriteProfileInt(kGlobalSection, u"LogImport", 1);
  const fs::path precious = m_dir / "precious";
  std::ofstream(precious) << "keep";
  fs::create_symlink(precious, m_log);
  {
    CLogFile log;
    ASSERT_TRUE(log.Open(LogPath()));
    log.Write(u"iRow ", 3);
  }
  std::ifstream in(precious, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep")
      << "the file behind the link, unchanged";
  EXPECT_FALSE(fs::is_symlink(m_log));
  EXPECT_NE(ReadUtf16(m_log).find(u"iRow : 3"), std::u16string::npos);

  fs::remove(m_log);
  fs::create_directory(m_log);
  CLogFile refused;
  EXPECT_FALSE(refused.Open(LogPath()));
  EXPECT_FALSE(refused.IsOpen());
}

}  // namespace
