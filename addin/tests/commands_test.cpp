// The add-in's commands as Excel reaches them: the ribbon XML and image, and Finish, Range
// Import, Options and Help through their ribbon callbacks (by name, through IDispatch) and their
// automation methods.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "addin/commands.h"
#include "addin/tests/import_fixture.h"
#include "platform/com/dispatch.h"
#include "platform/com/picture.h"
#include "platform/mfc/resources.h"
#include "platform/win/shell.h"
#include "base/utf.h"
#include "res/res.h"

namespace qg::test {
namespace {

using model::WorkbookBuilder;

// A sheet of three rows and two columns, B2:C3 selected.
std::unique_ptr<model::Workbook> SmallSheet() {
  // Six filled cells, four of them inside the selection A2:B3. The tests below tell a whole-sheet
  // import from a range import by these counts: six records against four.
  WorkbookBuilder b(u"Book1.xlsx", u"/data");
  b.Sheet(u"Sheet1").Value("A1", 1.0).Value("B1", 2.0).Value("A2", u"x").Value("B2", 4.0).Value("A3", 5.0)
      .Value("B3", u"y").Select("A2:B3");
  return b.Build();
}

// What one writer writes into the fifo, waiting at most 10 s for it to open and close.
std::string ReadFifo(const fs::path& fifo) {
  // Opening without O_NONBLOCK would wait until a writer opens the fifo, and would hang the test
  // if the opener never started. This way the open returns at once and the waiting is done by
  // poll, which has a time limit.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "(cannot open the fifo)";
  std::string text;
  bool opened = false;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The limit holds for each wait, not for the whole read. A timeout or an error ends the loop
    // and the text read so far is returned, so an opener that never ran gives an empty string.
    if (::poll(&p, 1, 10000) <= 0) break;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      // Data proves that a writer has been there, so a later read of zero bytes means the end of
      // the text and not that nobody has opened the fifo yet.
      text.append(buf, size_t(n));
      opened = true;
    } else if (n == 0 && opened) {
      break;  // the writer closed it
    } else if (n == 0 && (p.revents & POLLHUP)) {
      // A hang-up without any data: a writer opened the fifo and closed it again without writing.
      break;
    }
  }
  ::close(fd);
  return text;
}


class CommandsTest : public ImportTest {
 protected:
  void TearDown() override {
    // The override is not part of the fixture object and would still hold in the next test, so it
    // is reset here rather than in each test that sets one.
    mfc::SetUiLanguageOverride(0);
    ImportTest::TearDown();
  }
  // The ribbon XML the add-in gives Excel, in a language.
  std::string RibbonXml(LANGID language) {
    mfc::SetUiLanguageOverride(language);
    BSTR xml = nullptr;
    EXPECT_EQ(m_addin->GetCustomUI(_bstr_t(u"Microsoft.Excel.Workbook").GetBSTR(), &xml), S_OK);
    // The string is copied by its stored length, and a null BSTR has length 0, so a refused call
    // gives an empty text here. The BSTR belongs to the caller and is freed once copied.
    std::u16string text(xml ? xml : u"", SysStringLen(xml));
    SysFreeString(xml);
    return Utf16ToUtf8(text);
  }
  // Calls a member of the add-in by name, as the ribbon does with its callbacks.
  HRESULT CallByName(const char16_t* name, std::initializer_list<_variant_t> args, VARIANT* result = nullptr) {
    try {
      // The cast picks the IDispatch of the automation interface, where the callback names are
      // defined. A failing call arrives as a _com_error, which is turned back into its HRESULT so
      // that both ways into a command can be compared with S_OK.
      DispatchInvoke(static_cast<IXQGAddin*>(m_addin), name, DISPATCH_METHOD, args, result);
      return S_OK;
    } catch (const _com_error& e) {
      return e.Error();
    }
  }
};

TEST_F(CommandsTest, RibbonXmlInBothLanguages) {
  Connect(SmallSheet());
  struct Button {
    // imageAttr is the attribute that carries the picture: imageMso for an image built into
    // Office, getImage for a callback of the add-in. image is the value expected in it.
    std::string id, label, imageAttr, image, onAction, screentip, supertip;
  };
  struct Case {
    LANGID language;
    // Counted in UTF-16 units, as Excel receives the text. RibbonXml returns UTF-8, where a
    // Japanese character takes three bytes, so the test converts back before it compares.
    size_t length;
    std::vector<Button> buttons;
  } cases[] = {
      {LANGID_ENGLISH_US, 887,
       {{"Quillgrid_Finish", "Finish", "imageMso", "FileCompatibilityChecker", "OnRibbonFinish", "Finish",
         "Imports the entire worksheet"},
        {"Quillgrid_RangeImport", "Range Import", "imageMso", "TableInsert", "OnRibbonRangeImport", "Range Import",
         "Imports the selected range"},
        {"Quillgrid_Options", "Options", "imageMso", "PropertySheet", "OnRibbonOptions", "Quillgrid Options", ""},
        {"Quillgrid_Help", "Help", "imageMso", "TentativeAcceptInvitation", "OnRibbonHelp", "Quillgrid Help", ""}}},
      {LANGID_JAPANESE, 689,
       {{"Quillgrid_Finish", "終える", "getImage", "GetAutoCADImage", "OnRibbonFinish", "", ""},
        {"Quillgrid_RangeImport", "範囲をインポート", "imageMso", "TableInsert", "OnRibbonRangeImport", "", ""},
        {"Quillgrid_Options", "オプション", "imageMso", "PropertySheet", "OnRibbonOptions", "", ""},
        {"Quillgrid_Help", "ヘルプ", "imageMso", "TentativeAcceptInvitation", "OnRibbonHelp", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string xml = RibbonXml(c.language);
    EXPECT_EQ(Utf8ToUtf16(xml).size(), c.length);
    EXPECT_EQ(xml.find('\r'), std::string::npos) << "lines end with LF alone";
    EXPECT_EQ(xml.rfind("<?xml", 0), std::string::npos) << "no declaration";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "customUI");
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://schemas.microsoft.com/office/2006/01/customui");
    pugi::xml_node tab = root.child("ribbon").child("tabs").child("tab");
    EXPECT_STREQ(tab.attribute("id").value(), "QuillgridTab");
    EXPECT_STREQ(tab.attribute("label").value(), "Quillgrid");
    // child() gives the first tab, so having no sibling after it makes it the only one.
    EXPECT_TRUE(tab.next_sibling().empty());
    pugi::xml_node group = tab.child("group");
    EXPECT_STREQ(group.attribute("id").value(), "Tarvo_Quillgrid_AutoCAD");
    EXPECT_STREQ(group.attribute("label").value(), "Quillgrid");
    std::vector<pugi::xml_node> buttons(group.children().begin(), group.children().end());
    // The list holds every child of the group, so an extra or missing element stops the test here,
    // before the loop pairs the buttons with the expected ones by index.
    ASSERT_EQ(buttons.size(), c.buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
      const Button& want = c.buttons[i];
      const pugi::xml_node b = buttons[i];
      EXPECT_STREQ(b.name(), "button");
      EXPECT_EQ(b.attribute("id").value(), want.id);
      EXPECT_EQ(b.attribute("label").value(), want.label);
      EXPECT_EQ(b.attribute(want.imageAttr.c_str()).value(), want.image) << want.id;
      // A button must not carry both image attributes. The Japanese Finish button, for instance,
      // has getImage and must have no imageMso.
      EXPECT_EQ(b.attribute(want.imageAttr == "imageMso" ? "getImage" : "imageMso").empty(), true) << want.id;
      EXPECT_STREQ(b.attribute("size").value(), "large");
      EXPECT_EQ(b.attribute("onAction").value(), want.onAction);
      // A missing attribute reads as an empty string in pugixml, so the empty entries of the table
      // also match buttons that have no screentip or supertip at all.
      EXPECT_EQ(b.attribute("screentip").value(), want.screentip);
      EXPECT_EQ(b.attribute("supertip").value(), want.supertip);
    }
  }
}

TEST_F(CommandsTest, GetCustomUIAnswersByVersion) {
  Connect(SmallSheet());
  struct Case {
    const char16_t* version;
    // The result when a place for the XML is given. The result for a null pointer follows from it:
    // S_OK becomes E_POINTER, while E_NOTIMPL stays as it is.
    HRESULT withPointer;
  } cases[] = {{u"11.0", E_NOTIMPL}, {u"12.0", S_OK}, {u"16.0", S_OK}};
  for (const Case& c : cases) {
    m_host->SetVersion(c.version);
    ASSERT_EQ(m_addin->InitApp(m_host->Application()), S_OK);
    BSTR xml = nullptr;
    EXPECT_EQ(m_addin->GetCustomUI(nullptr, &xml), c.withPointer) << CString(c.version).ToUtf8();
    // The out pointer must be set exactly when the call succeeds. The free below needs no test, as
    // SysFreeString accepts null.
    EXPECT_EQ(xml == nullptr, c.withPointer != S_OK);
    SysFreeString(xml);
    // Below Excel 2007 the version is checked first, so even a null pointer gets E_NOTIMPL.
    EXPECT_EQ(m_addin->GetCustomUI(nullptr, nullptr), c.withPointer == S_OK ? E_POINTER : E_NOTIMPL);
  }
  // Before any connection the version reads 9: no ribbon.
  auto* fresh = new CXQGAddin;
  fresh->AddRef();
  BSTR xml = nullptr;
  EXPECT_EQ(fresh->GetCustomUI(nullptr, &xml), E_NOTIMPL);
  fresh->Release();
}

TEST_F(CommandsTest, TheRibbonImageIsTheBitmapAndLoadsAsAPicture) {
  Connect(SmallSheet());
  // The resource itself: a 32 x 32 bitmap file at 32 bits per pixel.
  HMODULE module = QuillgridResources();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(210), u"IMAGE");
  ASSERT_NE(resource, nullptr);
  // A 14-byte file header, a 40-byte info header and 32 x 32 pixels of 4 bytes: 14 + 40 + 4096 =
  // 4150.
  ASSERT_EQ(SizeofResource(module, resource), 4150u);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  // Builds a little-endian number byte by byte, since the fields of a bitmap file are not aligned:
  // the info header starts at 14, which puts the width at 18, the height at 22 and the bits per
  // pixel at 28.
  auto u32 = [&](int at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(u32(2), 4150u);
  EXPECT_EQ(u32(18), 32u);
  EXPECT_EQ(u32(22), 32u);
  EXPECT_EQ(bytes[28], 32);

  for (LANGID language : {LANGID_ENGLISH_US, LANGID_JAPANESE}) {
    mfc::SetUiLanguageOverride(language);
    IPictureDisp* picture = nullptr;
    ASSERT_EQ(m_addin->GetAutoCADImage(nullptr, &picture), S_OK);
    ASSERT_NE(picture, nullptr);
    // 32 pixels at 96 per inch are 8.467 mm.
    EXPECT_EQ(DispatchGet(picture, u"Width").lVal, 847);
    // The size is in HIMETRIC units of 0.01 mm: 32 * 2540 / 96 = 846.67, rounded to 847.
    EXPECT_EQ(DispatchGet(picture, u"Height").lVal, 847);
    EXPECT_EQ(DispatchGet(picture, u"Type").iVal, PICTYPE_BITMAP);
    // The call hands over a reference, so each turn of the loop releases its own picture.
    picture->Release();
  }
  // LoadAutoCADImage gives the same picture whatever id it is asked for; by name it comes back
  // as a dispatch result, as Excel's loadImage callback expects.
  _variant_t result;
  ASSERT_EQ(CallByName(u"LoadAutoCADImage", {_variant_t(u"anything")}, result.GetAddress()), S_OK);
  ASSERT_EQ(result.vt, VT_DISPATCH);
  // IPicture does not derive from IDispatch, so it has to be asked of the object in the result.
  // The check after it fails if the object does not offer it.
  CComPtr<IPicture> picture(result.pdispVal);
  ASSERT_TRUE(picture);
  OLE_XSIZE_HIMETRIC width = 0;
  EXPECT_EQ(picture->get_Width(&width), S_OK);
  EXPECT_EQ(width, 847);
}

// Finish and Range Import, each way in, send what ImportWorksheet sends for the same range.
TEST_F(CommandsTest, FinishAndRangeImportImportTheSheetAndTheSelection) {
  Connect(SmallSheet());
  // Each run gets a companion window of its own, which starts with an empty list and is destroyed
  // on return. The messages of one way in therefore cannot mix with those of the next.
  auto importOnce = [&](auto&& run) {
    RecordingCompanion companion;
    EXPECT_EQ(run(), S_OK);
    return companion.messages;
  };
  const auto whole = importOnce([&] { return m_addin->ImportWorksheet(0); });
  const auto selected = importOnce([&] { return m_addin->ImportWorksheet(1); });
  // The two reference runs are checked first. If both had sent nothing, every comparison below
  // would succeed without proving anything.
  ASSERT_EQ(Records(whole).size(), 6u);
  ASSERT_EQ(Records(selected).size(), 4u);
  // Two runs are the same when they send equally many messages in the same order, with equal ids,
  // parameters and payload bytes.
  auto same = [](const std::vector<companion::LinkMessage>& a, const std::vector<companion::LinkMessage>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].id != b[i].id || a[i].wParam != b[i].wParam || a[i].lParam != b[i].lParam || a[i].bytes != b[i].bytes)
        return false;
    return true;
  };
  EXPECT_TRUE(same(whole, importOnce([&] { return m_addin->Quillgrid_Finish(); })));
  EXPECT_TRUE(same(whole, importOnce([&] { return CallByName(u"OnRibbonFinish", {_variant_t(static_cast<IDispatch*>(nullptr))}); })));
  EXPECT_TRUE(same(selected, importOnce([&] { return m_addin->Quillgrid_RangeImport(); })));
  EXPECT_TRUE(same(selected,
                   importOnce([&] { return CallByName(u"OnRibbonRangeImport", {_variant_t(static_cast<IDispatch*>(nullptr))}); })));
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
}

// A failed import still returns S_OK from the command: its message is the only report.
TEST_F(CommandsTest, ACommandWhoseImportFailsReturnsSOk) {
  Connect(SmallSheet());
  m_host->SelectNothing();
  // The answer is queued before the command runs, because the message box has to be answered while
  // the command is still inside it.
  m_ui.Answer(IDOK);
  EXPECT_EQ(m_addin->Quillgrid_RangeImport(), S_OK);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  // Compares just the 19 characters of the prefix, up to and including the space after the colon.
  // The rest of the message is left open.
  EXPECT_EQ(m_ui.MessageBoxes()[0].text.Left(19), CString(u"Invalid selection: "));
}

TEST_F(CommandsTest, OptionsRunsTheSheetUnderItsCaption) {
  Connect(SmallSheet());
  // The sheet is called "Current Quillgrid Options" for FuncState 1 with UseGlobalOption 0.
  // Turning the global option on, or FuncState 0 or 2, gives plain "Options".
  struct Case {
    int funcState;
    int useGlobal;
    const char16_t* caption;
  } cases[] = {{0, 0, u"Options"}, {1, 0, u"Current Quillgrid Options"}, {1, 1, u"Options"}, {2, 0, u"Options"}};
  std::vector<CString> captions;
  for (const Case& c : cases) {
    CRegistry::WriteProfileInt(kGlobalSection, u"FuncState", c.funcState);
    CRegistry::WriteProfileInt(kGlobalSection, u"UseGlobalOption", c.useGlobal);
    // Each case opens the sheet twice, first through the automation method and then through the
    // ribbon callback, so case i leaves its captions at 2i and 2i + 1.
    for (int way = 0; way < 2; ++way) {
      m_ui.Do([&](CDialog& d) { captions.push_back(d.GetWindowText()); }).PressCancel();
      EXPECT_EQ(way == 0 ? m_addin->Quillgrid_Option()
                         : CallByName(u"OnRibbonOptions", {_variant_t(static_cast<IDispatch*>(nullptr))}),
                S_OK);
    }
  }
  // A sheet that did not open would leave the list short, so the size is checked before the loop
  // indexes it.
  ASSERT_EQ(captions.size(), 2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(captions[2 * i], CString(cases[i].caption)) << i;
    EXPECT_EQ(captions[2 * i + 1], CString(cases[i].caption)) << i;
  }
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
  EXPECT_TRUE(m_ui.Problems().empty());
}

TEST_F(CommandsTest, TheHelpFileIsInTheInstallFolder) {
  Connect(SmallSheet());
  auto setPath = [](const char16_t* path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\Tarvo\\Tarvo2018\\Quillgrid", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating null: "/opt/tarvo/Quillgrid/" has 21
    // characters, which makes 22 * 2 = 44. The empty path still stores 2 bytes.
    RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                   static_cast<DWORD>((std::char_traits<char16_t>::length(path) + 1) * sizeof(char16_t)));
    RegCloseKey(key);
  };
  // Without the key: next to the add-in's own file (here the test program, which holds it).
  WCHAR self[4096] = {};
  ASSERT_GT(GetModuleFileNameW(reinterpret_cast<HMODULE>(&HelpFilePath), self, 4096), 0u);
  std::u16string folder(self);
  // Keeps the last slash: "/x/bin/test" becomes "/x/bin/", to which the file name can be added
  // directly. This default has to be checked before setPath is first called.
  folder.erase(folder.rfind(u'/') + 1);
  EXPECT_EQ(std::u16string(HelpFilePath()), folder + u"Quillgrid.chm");
  // Path counts as a folder up to its last slash. Without a slash at the end, "Quillgrid" is not
  // taken for a folder and the help file is expected in /opt/tarvo.
  struct Case {
    const char16_t* path;
    const char16_t* help;
  } cases[] = {
      {u"/opt/tarvo/Quillgrid/", u"/opt/tarvo/Quillgrid/Quillgrid.chm"},
      {u"/opt/tarvo/Quillgrid", u"/opt/tarvo/Quillgrid.chm"},
      {u"", nullptr},  // empty: as without the key
  };
  for (const Case& c : cases) {
    setPath(c.path);
    EXPECT_EQ(std::u16string(HelpFilePath()), c.help ? std::u16string(c.help) : folder + u"Quillgrid.chm");
  }
}

// Help hands the help file to the desktop's opener; a missing file is told by the shell, and
// the command itself shows nothing.
TEST_F(CommandsTest, HelpOpensTheHelpFile) {
  Connect(SmallSheet());
  const fs::path install = m_dir / "install";
  const fs::path bin = m_dir / "bin";
  fs::create_directories(install);
  fs::create_directories(bin);
  std::ofstream(install / "Quillgrid.chm") << "help";
  // The opener writes its argument into a fifo, which the test reads: it runs detached.
  const fs::path record = m_dir / "opened";
  ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
  // The shell's open for writing waits until ReadFifo has the fifo open, so nothing is lost if the
  // opener runs first. printf '%s' adds no newline, which lets the path be compared exactly.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << "'\n";
  ::chmod((bin / "xdg-open").c_str(), 0755);
  // Copied into a string, since the pointer from getenv may no longer hold the old value after
  // setenv.
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  // The test's folder comes first, so its xdg-open is found ahead of one installed on the system.
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  // Static, so that the handler can reach it without a capture. It therefore outlives the test
  // body and is cleared before use.
  static std::vector<std::u16string> told;
  told.clear();
  SetShellMessageHandler([](const std::u16string& text) { told.push_back(text); });

  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\Tarvo\\Tarvo2018\\Quillgrid", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                  nullptr);
  // The slash at the end is needed for the value to be read as the folder itself, as the cases of
  // TheHelpFileIsInTheInstallFolder show.
  const std::u16string path = Utf8ToUtf16(install.string() + "/");
  RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);

  EXPECT_EQ(CallByName(u"OnRibbonHelp", {_variant_t(static_cast<IDispatch*>(nullptr))}), S_OK);
  // This also waits for the detached opener to finish, so the help file is not removed below while
  // the first request is still running.
  EXPECT_EQ(ReadFifo(record), (install / "Quillgrid.chm").string());
  EXPECT_TRUE(told.empty());

  fs::remove(install / "Quillgrid.chm");
  EXPECT_EQ(m_addin->Quillgrid_Help(), S_OK);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(Utf8ToUtf16((install / "Quillgrid.chm").string())), std::u16string::npos);
  EXPECT_TRUE(m_ui.MessageBoxes().empty());

  // The handler and PATH belong to the whole process, not to the fixture, so both are put back for
  // the tests that follow.
  SetShellMessageHandler(nullptr);
  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
}  // namespace qg::test

namespace qg::test {
namespace {

// The add-in as Excel holds it: connected by the stand-in, its ribbon read, its buttons pressed.
class RibbonTest : public ImportTest {
 protected:
  void ConnectThroughExcel(std::unique_ptr<model::Workbook> workbook, const char16_t* version = u"16.0") {
    m_host = std::make_unique<host::ExcelHost>(std::move(workbook));
    m_host->SetVersion(version);
    auto* addin = new CXQGAddin;
    CComPtr<IDispatch> dispatch(static_cast<IXQGAddin*>(addin));
    ASSERT_EQ(m_host->ConnectAddIn(u"Quillgrid.QG2018", dispatch), S_OK);
  }
  void TearDown() override {
    // The add-ins are disconnected before the base class takes down the sandbox they ran in.
    // m_host is null if the test ended before it connected.
    if (m_host) m_host->DisconnectAddIns();
    ImportTest::TearDown();
  }
};

TEST_F(RibbonTest, ExcelReadsTheTabAndPressesEachButton) {
  ConnectThroughExcel(SmallSheet());
  std::vector<const host::RibbonTab*> tabs = m_host->AddInRibbon().Tabs();
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0]->id, u"QuillgridTab");
  ASSERT_EQ(tabs[0]->groups.size(), 1u);
  std::vector<std::u16string> ids;
  for (const auto& b : tabs[0]->groups[0].buttons) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"Quillgrid_Finish", u"Quillgrid_RangeImport", u"Quillgrid_Options",
                                              u"Quillgrid_Help"}));
  EXPECT_TRUE(m_host->AddInRibbon().LoadErrors().empty());

  {
    // The block ends this companion's window before the next one is created, so each count covers
    // a single press.
    RecordingCompanion companion;
    EXPECT_EQ(m_host->AddInRibbon().Press(u"Quillgrid_Finish"), S_OK);
    EXPECT_EQ(Records(companion.messages).size(), 6u) << "the whole sheet";
  }
  {
    RecordingCompanion companion;
    EXPECT_EQ(m_host->AddInRibbon().Press(u"Quillgrid_RangeImport"), S_OK);
    EXPECT_EQ(Records(companion.messages).size(), 4u) << "the selection A2:B3";
  }
  CString sheet;
  m_ui.Do([&](CDialog& d) { sheet = d.GetWindowText(); }).PressCancel();
  EXPECT_EQ(m_host->AddInRibbon().Press(u"Quillgrid_Options"), S_OK);
  EXPECT_EQ(sheet, CString(u"Options"));
  EXPECT_TRUE(m_ui.Problems().empty());
  static int told = 0;
  SetShellMessageHandler([](const std::u16string&) { ++told; });
  EXPECT_EQ(m_host->AddInRibbon().Press(u"Quillgrid_Help"), S_OK);  // no help file next to the test
  SetShellMessageHandler(nullptr);
  EXPECT_EQ(told, 1);
  // An id that no button has is refused, so the S_OK of the presses above does mean that a button
  // was found.
  EXPECT_EQ(m_host->AddInRibbon().Press(u"NoSuchButton"), DISP_E_MEMBERNOTFOUND);
}

TEST_F(RibbonTest, TheJapaneseFinishButtonTakesItsPictureFromTheAddin) {
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  ConnectThroughExcel(SmallSheet());
  // The override can go as soon as the add-in is connected: the ribbon was read during the
  // connection, and the label checked below is still the Japanese one.
  mfc::SetUiLanguageOverride(0);
  const host::RibbonButton* finish = m_host->AddInRibbon().FindButton(u"Quillgrid_Finish");
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->label, u"終える");
  EXPECT_EQ(finish->getImage, u"GetAutoCADImage");
  IPictureDisp* picture = nullptr;
  ASSERT_EQ(m_host->AddInRibbon().Image(u"Quillgrid_Finish", &picture), S_OK);
  EXPECT_EQ(DispatchGet(picture, u"Width").lVal, 847);
  picture->Release();
  // S_FALSE is a success code, so a test with SUCCEEDED would not tell this case apart. The button
  // names an imageMso, and the add-in has no picture to give.
  EXPECT_EQ(m_host->AddInRibbon().Image(u"Quillgrid_RangeImport", &picture), S_FALSE) << "a built-in image";
}

TEST_F(RibbonTest, Excel2003ShowsNoRibbon) {
  ConnectThroughExcel(SmallSheet(), u"11.0");
  EXPECT_TRUE(m_host->AddInRibbon().Tabs().empty());
  EXPECT_EQ(m_host->AddInRibbon().Press(u"Quillgrid_Finish"), DISP_E_MEMBERNOTFOUND);
}

}  // namespace
}  // namespace qg::test
