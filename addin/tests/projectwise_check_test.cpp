// The ProjectWise check before Finish and Range Import, against the connector stand-in
// registered as a COM server (its library loaded by the registry's path) and loaded by the Excel
// stand-in as an add-in, with the user's answers scripted.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "addin/excel/projectwise.h"
#include "addin/tests/import_fixture.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/activation.h"
#include "res/resource.h"

namespace qg::test {
namespace {

using model::WorkbookBuilder;

constexpr const char16_t* kServerPath = u"pw:\\\\Projects\\Bridge\\Book1.xlsx";
constexpr const char16_t* kConnectorKey = u"Software\\Tarvo\\QuillgridPW";

// Sets a text value of the connector's datasource key (or of its Documents sub-key).
void SetText(const std::u16string& subKey, const char16_t* name, const std::u16string& text) {
  HKEY key = nullptr;
  const std::u16string path = subKey.empty() ? std::u16string(kConnectorKey) : kConnectorKey + (u"\\" + subKey);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

void SetStatus(DWORD status, const std::u16string& message) {
  SetText(u"", u"Message", message);
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kConnectorKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  RegSetValueExW(key, u"Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), sizeof status);
  RegCloseKey(key);
}

// What the connector was told, or "(none)".
std::u16string Told(const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kConnectorKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(none)";
  WCHAR buffer[1024] = {};
  DWORD type = 0, size = sizeof buffer - 2;
  const LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::u16string(buffer) : u"(none)";
}

class ProjectWiseTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    WorkbookBuilder b(u"Book1.xlsx", u"/data");
    b.Sheet(u"Sheet1").Value("A1", 1.0).Value("B1", 2.0).Select("A1:B1");
    m_host = std::make_unique<host::ExcelHost>(b.Build());
  }
  void TearDown() override {
    if (m_host) m_host->DisconnectAddIns();
    ImportTest::TearDown();
  }
  // Registers the connector's library and connects it to Excel as Excel loads an add-in.
  void LoadConnector() {
    void* library = dlopen(QG_CONNECTOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    dlclose(library);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(projectwise::kConnectorProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, projectwise::CLSID_QuillgridPWConnect);
    IDispatch* connector = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&connector)),
              S_OK);
    ASSERT_EQ(m_host->ConnectAddIn(projectwise::kConnectorProgId, AdoptRef(connector)), S_OK);
  }
  void ConnectAddin() {
    auto* addin = new CXQGAddin;
    ASSERT_EQ(m_host->ConnectAddIn(u"Quillgrid.QG2018", CComPtr<IDispatch>(static_cast<IXQGAddin*>(addin))), S_OK);
  }
  // Presses Finish; the number of cell records the companion received.
  size_t PressFinish() {
    RecordingCompanion companion;
    EXPECT_EQ(m_host->AddInRibbon().Press(u"Quillgrid_Finish"), S_OK);
    return Records(companion.messages).size();
  }
};

TEST_F(ProjectWiseTest, EachChoiceOfAManagedDocument) {
  LoadConnector();
  ConnectAddin();
  SetText(u"Documents", u"/data/Book1.xlsx", kServerPath);
  struct Case {
    int button;
    const char16_t* state;
    const char16_t* tablePath;
  } cases[] = {
      {IDOK, u"|1010", u"?"},                             // Check In
      {IDC_PW_UPDATE_SERVER_COPY, u"|1010", kServerPath},  // Update Server Copy
      {IDC_PW_FREE, u"|1013", u"?"},                      // Free
      {IDCANCEL, u"|1013", kServerPath},                  // Cancel: the import still runs
  };
  uint32_t saves = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    CString shown;
    m_ui.Do([&](CDialog& d) { shown = d.GetDlgItem(IDC_PW_DOCUMENT)->GetWindowText(); }).Click(c.button);
    EXPECT_EQ(PressFinish(), 2u);
    EXPECT_EQ(shown, CString(u"Document: Book1.xlsx"));
    EXPECT_EQ(Told(u"DocumentState"), kServerPath + std::u16string(c.state));
    EXPECT_EQ(Told(u"TablePath"), std::u16string(c.tablePath));
    EXPECT_EQ(m_host->SaveCount(0), ++saves) << "the workbook is saved before the dialog";
  }
  ASSERT_EQ(m_ui.Dialogs().size(), 4u);
  EXPECT_EQ(m_ui.Dialogs()[0].caption, CString(u"Quillgrid for ProjectWise"));
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
  EXPECT_TRUE(m_ui.Problems().empty());
}

// The answers other than a managed document: the local path after a Yes, no import after a No
// or a refusal that is not meant for the user.
TEST_F(ProjectWiseTest, DocumentsTheDatasourceDoesNotHave) {
  LoadConnector();
  ConnectAddin();
  struct Case {
    DWORD status;
    const char16_t* message;
    int answer;       // 0: no question is asked
    const char16_t* question;
    size_t records;
    const char16_t* tablePath;
  } cases[] = {
      {50000, u"", IDYES,
       u"Cannot find Book1.xlsx on the active ProjectWise datasource. Are you sure you want to use the local path of the "
       u"workbook for the imported table?",
       2, u"/data/Book1.xlsx"},
      {50000, u"", IDNO, nullptr, 0, u"(none)"},
      {7, u"**Access denied..", IDNO,
       u"Access denied. Are you sure you want to use the local path of the workbook for the imported table?", 0,
       u"(none)"},
      {7, u"*Server down", IDYES, u"Server down. Are you sure you want to use the local path of the workbook for the "
                                  u"imported table?", 2, u"/data/Book1.xlsx"},
      {7, u"Server down", 0, nullptr, 0, u"(none)"},
      {0, u"", 0, nullptr, 0, u"(none)"},  // managed, but without a usable path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + CString(c.message).ToUtf8());
    RegDeleteTreeW(HKEY_CURRENT_USER, kConnectorKey);
    if (c.status == 0)
      SetText(u"Documents", u"/data/Book1.xlsx", u"");
    else
      SetStatus(c.status, c.message);
    const size_t boxes = m_ui.MessageBoxes().size();
    if (c.answer) m_ui.Answer(c.answer);
    EXPECT_EQ(PressFinish(), c.records);
    ASSERT_EQ(m_ui.MessageBoxes().size(), boxes + (c.answer ? 1 : 0));
    if (c.question) {
      EXPECT_EQ(m_ui.MessageBoxes().back().text, CString(c.question));
    }
    if (c.answer) {
      EXPECT_EQ(m_ui.MessageBoxes().back().type & MB_TYPEMASK, MB_YESNO);
    }
    EXPECT_EQ(Told(u"TablePath"), std::u16string(c.tablePath));
    EXPECT_EQ(Told(u"DocumentState"), u"(none)");
  }
  EXPECT_TRUE(m_ui.Dialogs().empty());
  EXPECT_EQ(m_host->SaveCount(0), 0u);
  EXPECT_TRUE(m_ui.Problems().empty());
}

TEST_F(ProjectWiseTest, WithoutTheConnectorNoCheckRuns) {
  ConnectAddin();
  m_host->ResetCounts();
  EXPECT_EQ(PressFinish(), 2u);
  EXPECT_EQ(m_host->CallCount(u"Workbooks.Count"), 0u);
  EXPECT_EQ(m_host->CallCount(u"Application.COMAddIns"), 0u);
  EXPECT_TRUE(m_ui.Dialogs().empty());
}

// Whatever fails inside the check lets the import go on.
TEST_F(ProjectWiseTest, AFailingCheckLetsTheImportGoOn) {
  LoadConnector();
  ConnectAddin();
  SetText(u"Documents", u"/data/Book1.xlsx", kServerPath);
  // A workbook the stand-in cannot save.
  m_host->SetSaved(0, false);
  EXPECT_EQ(PressFinish(), 2u);
  EXPECT_TRUE(m_ui.Dialogs().empty());
  EXPECT_EQ(Told(u"TablePath"), u"(none)");
  m_host->SetSaved(0, true);
  // Excel failing its add-in list.
  m_host->FailOn(u"COMAddIns.Item", 1, E_FAIL);
  EXPECT_EQ(PressFinish(), 2u);
  EXPECT_TRUE(m_ui.Dialogs().empty());
  EXPECT_EQ(m_host->SaveCount(0), 1u);  // the one that failed
}

TEST_F(ProjectWiseTest, InstalledButNotLoadedOrNoWorkbook) {
  LoadConnector();  // registered: its class key exists
  m_host = std::make_unique<host::ExcelHost>();  // an Excel with no workbook, the connector not loaded
  ConnectAddin();
  m_ui.Answer(IDOK);  // the import's own message: there is no worksheet
  EXPECT_EQ(m_host->AddInRibbon().Press(u"Quillgrid_Finish"), S_OK);
  EXPECT_EQ(m_host->CallCount(u"Workbooks.Count"), 1u);
  EXPECT_EQ(m_host->CallCount(u"Application.COMAddIns"), 0u) << "no workbook: no connector asked";
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(m_ui.MessageBoxes()[0].text.Left(26), CString(u"Invalid active worksheet: "));
  // A workbook now, but still no connector among Excel's add-ins: the import goes on.
  WorkbookBuilder b(u"Book1.xlsx", u"/data");
  b.Sheet(u"Sheet1").Value("A1", 1.0);
  m_host->AddWorkbook(b.Build());
  SetText(u"Documents", u"/data/Book1.xlsx", kServerPath);
  EXPECT_EQ(PressFinish(), 1u);
  EXPECT_EQ(m_host->CallCount(u"COMAddIns.Item"), 1u);
  EXPECT_TRUE(m_ui.Dialogs().empty());
  EXPECT_TRUE(m_ui.Problems().empty());
}

// ImportWorksheet skips the check, and so does the companion's request.
TEST_F(ProjectWiseTest, ImportWorksheetSkipsTheCheck) {
  LoadConnector();
  ConnectAddin();
  SetText(u"Documents", u"/data/Book1.xlsx", kServerPath);
  CComPtr<excel::COMAddIn> item = m_host->Application()->GetCOMAddIns()->GetItem(_variant_t(u"Quillgrid.QG2018"));
  CComPtr<IXQGAddin> addin(item->GetObject().p());
  ASSERT_TRUE(addin);
  RecordingCompanion companion;
  EXPECT_EQ(addin->ImportWorksheet(0), S_OK);
  EXPECT_EQ(Records(companion.messages).size(), 2u);
  EXPECT_TRUE(m_ui.Dialogs().empty());
  EXPECT_EQ(m_host->SaveCount(0), 0u);
}

}  // namespace
}  // namespace qg::test
