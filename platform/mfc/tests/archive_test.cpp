/*
 * Checks the archive byte format against literal bytes in memory, then file access and the
 * choosers against a temporary folder. The archive tests go through two helpers, one returning the
 * bytes that a write produces and one reading a string back from given bytes. The file tests share
 * a fixture that installs a scripted UI driver, so message boxes and choosers are answered from
 * its queue, and answers must be queued before the call that needs them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/scripted_driver.h"

namespace {

// The bytes are copied out while the archive is still open, so the helper counts on each write
// having reached the file by then.
std::vector<BYTE> Stored(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  write(ar);
  return file.Bytes();
}

CString Loaded(std::vector<BYTE> bytes) {
  CMemFile file(std::move(bytes), u"test.opt");
  CArchive ar(&file, CArchive::load);
  CString s;
  ar >> s;
  // The string must use up the whole input: a length read too short would leave bytes behind and
  // fail here.
  EXPECT_EQ(file.GetPosition(), file.GetLength());
  return s;
}

TEST(Archive, NumbersAreLittleEndian) {
  const auto bytes = Stored([](CArchive& ar) { ar << 6 << -2 << 1.5; });
  // The values are packed without padding: 4 + 4 + 8 = 16 bytes. -2 is 0xFFFFFFFE, and 1.5 is the
  // double 0x3FF8000000000000, both stored lowest byte first.
  const std::vector<BYTE> expected = {6, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  EXPECT_EQ(bytes, expected);
  CMemFile file(bytes);
  CArchive ar(&file, CArchive::load);
  int a = 0, b = 0;
  double c = 0;
  ar >> a >> b >> c;
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, 1.5);
}

TEST(Archive, StringsCarryTheUnicodeTagAndTheirLengthPrefix) {
  // FF FE FF marks UTF-16 text, and the 2 that follows counts code units, not bytes: four bytes of
  // text come after it.
  EXPECT_EQ(Stored([](CArchive& ar) { ar << CString(u"Ab"); }),
            (std::vector<BYTE>{0xFF, 0xFE, 0xFF, 2, 'A', 0, 'b', 0}));
  EXPECT_EQ(Stored([](CArchive& ar) { ar << CString(); }), (std::vector<BYTE>{0xFF, 0xFE, 0xFF, 0}));
  // 255 characters no longer fit the one-byte length; 0xFFFE do not fit the 16-bit one.
  struct Case {
    // Each wider length is announced by filling the narrower one with ones: 255 is FF, then FF 00.
    // 0xFFFE cannot be a 16-bit length because FF followed by FE FF would read as the Unicode tag,
    // so it moves on to 32 bits.
    int length;
    std::vector<BYTE> prefix;
  } cases[] = {
      {254, {0xFF, 0xFE, 0xFF, 0xFE}},
      {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    // U+65E5 has two different bytes, E5 and 65, so the check of the first text byte below also
    // proves the byte order.
    const CString text(u'\x65E5', c.length);
    const auto bytes = Stored([&](CArchive& ar) { ar << text; });
    // Must stop the test on failure, since the next checks index into bytes. For 254 characters
    // the size is 4 + 508 = 512.
    ASSERT_EQ(bytes.size(), c.prefix.size() + 2u * c.length) << c.length;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;
    EXPECT_EQ(bytes[c.prefix.size()], 0xE5);
    EXPECT_EQ(Loaded(bytes), text) << c.length;
  }
}

TEST(Archive, OlderFilesHoldEightBitText) {
  // Without the tag the first byte is the length, here 3, and the text is Windows-1252: E9 is é
  // and 80 is the euro sign.
  EXPECT_EQ(Loaded({3, 'a', 0xE9, 0x80}), CString(u"a\u00E9\u20AC"));
  // FF announces a 16-bit length, and 2C 01 is 0x012C = 300.
  std::vector<BYTE> longer = {0xFF, 0x2C, 0x01};  // 300 bytes
  longer.insert(longer.end(), 300, 'x');
  EXPECT_EQ(Loaded(longer), CString(u'x', 300));
}

TEST(Archive, OlderFilesOfAJapaneseUserHoldShiftJis) {
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  // The length counts bytes, not characters: four bytes make two double-byte characters.
  EXPECT_EQ(Loaded({4, 0x89, 0xE6, 0x91, 0x77}), CString(u"画層"));
  EXPECT_EQ(Loaded({2, 'a', 0xB1}), CString(u"aｱ"));  // half-width katakana
  EXPECT_EQ(Loaded({1, 0x89}), CString(u"\u2030"));  // half a character: taken as Windows-1252
  mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  // The same lead byte, 0x89, is a character of its own under English, which shows that the UI
  // language selects the code page.
  EXPECT_EQ(Loaded({2, 0x89, 0xE6}), CString(u"\u2030\u00E6"));
  // The override outlives the test, so it is cleared to let later tests use the environment's
  // language again.
  mfc::SetUiLanguageOverride(0);
}

TEST(Archive, ReadingPastTheEndIsAnArchiveErrorNamingTheFile) {
  // The short inputs stop at successive stages: before the length, inside the tag, after the tag,
  // and halfway through the second character. The two long ones claim 0x7FFFFFFF code units and
  // 0xFFFFFFFF bytes.
  const std::vector<std::vector<BYTE>> truncated = {
      {}, {0xFF}, {0xFF, 0xFE}, {0xFF, 0xFE, 0xFF}, {0xFF, 0xFE, 0xFF, 2, 'A', 0, 'b'},
      // lengths far beyond the file are refused before anything is allocated for them
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  for (const auto& bytes : truncated) {
    CMemFile file(bytes, u"/tmp/short.opt");
    CArchive ar(&file, CArchive::load);
    CString s;
    // Caught by hand instead of with EXPECT_THROW, because the cause and the message are checked
    // too.
    try {
      ar >> s;
      ADD_FAILURE() << "read " << bytes.size() << " bytes";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
      EXPECT_EQ(e.GetErrorMessage(), u"Unexpected end of file while reading /tmp/short.opt.");
    }
  }
  // Three bytes are one short of an int, so numbers must fail in the same way as strings.
  CMemFile file({1, 2, 3});
  CArchive ar(&file, CArchive::load);
  int v = 0;
  EXPECT_THROW(ar >> v, CArchiveException);
}

// Gives each test its own folder, removed afterwards. ui is declared before installed because the
// guard refers to it: members are destroyed in reverse order, so the guard goes first.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, as mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/qg-file-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string m_dir;
  CScriptedUiDriver ui;
  CUiDriverGuard installed{ui};
};

// A file that cannot be opened gives an empty string, so a missing file and an empty one look the
// same here.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FileTest, AWrittenFileAppearsOnlyWhenClosed) {
  const std::string path = m_dir + "/a.opt";
  {
    // The temporary stream is closed at the end of the statement, so "old" is on disk before the
    // file is opened for writing.
    std::ofstream(path) << "old";
    CFile file;
    ASSERT_TRUE(file.Open(CString(path.c_str()), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    file.Write("new!", 4);
    EXPECT_EQ(Slurp(path), "old");
    // abandoned: the destructor leaves the old file
  }
  EXPECT_EQ(Slurp(path), "old");
  CFile file(CString(path.c_str()), CFile::modeCreate | CFile::modeWrite);
  file.Write("new!", 4);
  // Close is what puts the new content at the path; until then readers see the old file.
  file.Close();
  EXPECT_EQ(Slurp(path), "new!");
  CFile in(CString(path.c_str()), CFile::modeRead);
  EXPECT_EQ(in.GetLength(), 4u);
  // Zero-filled, so that the four bytes read are followed by a terminator when buf is made into a
  // string.
  char buf[8] = {};
  EXPECT_EQ(in.Read(buf, 8), 4u);
  EXPECT_EQ(std::string(buf), "new!");
}

TEST_F(FileTest, FailuresCarryTheFrameworkMessage) {
  struct Case {
    std::string path;
    int cause;
    std::string message;
  } cases[] = {
      {m_dir + "/missing.opt", CFileException::fileNotFound, m_dir + "/missing.opt was not found."},
      {m_dir + "/no/such/folder.opt", CFileException::fileNotFound, m_dir + "/no/such/folder.opt was not found."},
      {m_dir, CFileException::accessDenied, m_dir + " could not be accessed."},
  };
  for (const Case& c : cases) {
    CFile file;
    CFileException e;
    // With an exception object passed in, Open reports failure by returning FALSE and filling the
    // object. A missing folder gives the same cause as a missing file, while opening a folder
    // itself gives accessDenied.
    EXPECT_FALSE(file.Open(CString(c.path.c_str()), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, c.cause) << c.path;
    EXPECT_EQ(e.GetErrorMessage().ToUtf8(), c.message);
  }
  CFile file;
  CFileException e;
  EXPECT_FALSE(file.Open(CString((m_dir + "/no/such/folder.opt").c_str()), CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_NE(e.m_cause, CFileException::none);
  // Queued first, because ReportError shows its message box before it returns.
  ui.Answer(IDOK);
  e.ReportError();
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, e.GetErrorMessage());
}

TEST_F(FileTest, ChoosersGoThroughTheDriver) {
  const std::string existing = m_dir + "/x.opt";
  std::ofstream(existing) << "x";
  CFileDialog save(FALSE, u"opt", u"Untitled", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"Options (*.opt)|*.opt||");
  // One DoModal uses all three actions: the existing file raises the overwrite prompt, No brings
  // the chooser back, and y.opt, which does not exist, is accepted without a prompt.
  ui.ChooseFile(CString(existing.c_str())).Answer(IDNO).ChooseFile(CString((m_dir + "/y.opt").c_str()));
  EXPECT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName().ToUtf8(), m_dir + "/y.opt");
  EXPECT_EQ(save.GetFileName(), u"y.opt");
  EXPECT_EQ(save.GetFolderPath().ToUtf8(), m_dir + "/");
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text.ToUtf8(), existing + " already exists.\nDo you want to replace it?");

  CFileDialog open(TRUE, u"opt");
  open.m_ofn.lpstrInitialDir = u"/somewhere";
  ui.CancelChooser();
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_EQ(ui.Choosers().back().initialFolder, u"/somewhere");
  EXPECT_FALSE(ui.Choosers().back().save);

  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW bi{nullptr, nullptr, name, u"Pick a Directory", BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN, nullptr, 0, 0};
  // Serves the two SHBrowseForFolderW calls below: the first returns an item list that the test
  // must free, and the second is cancelled and returns null.
  ui.ChooseFolder(u"/data/pictures").CancelChooser();
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  ASSERT_NE(pidl, nullptr);
  WCHAR path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(CString(path), u"/data/pictures");
  EXPECT_EQ(CString(name), u"pictures");
  ILFree(pidl);
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
  EXPECT_EQ(ui.Choosers().back().title, u"Pick a Directory");
  EXPECT_TRUE(ui.Choosers().back().folder);
  // The message indexes Problems() only when the check fails, when there is at least one entry.
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
}

}  // namespace
