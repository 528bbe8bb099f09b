#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/scripted_driver.h"
#include "res/res.h"
#include "res/resource.h"

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  void TearDown() override { mfc::SetUiLanguageOverride(0); }
  const mfc::CResourceModule& Module() { return *mfc::CResourceModule::FromHandle(QuillgridResources()); }
  CModuleStateGuard m_module{QuillgridResources()};
};

TEST_F(ResourcesTest, BothLanguagesParse) {
  ASSERT_NE(mfc::CResourceModule::FromHandle(QuillgridResources()), nullptr);
  EXPECT_EQ(Module().LoadError(), "");
  ASSERT_EQ(Module().Sets().size(), 2u);
  EXPECT_EQ(Module().Sets()[0].language, LANGID_ENGLISH_US);
  EXPECT_EQ(Module().Sets()[1].language, LANGID_JAPANESE);
}

TEST_F(ResourcesTest, ProgressWindowTemplate) {
  for (LANGID language : {LANGID_ENGLISH_US, LANGID_JAPANESE}) {
    mfc::SetUiLanguageOverride(language);
    const mfc::DialogTemplate* t =
        AfxFindDialogTemplate(mfc::ResourceName(u"IDD_877DD189_4E3A_4AAB_AFAA_6A3F3478573F"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->language, language);
    EXPECT_EQ(t->name.id, static_cast<UINT>(IDD_877DD189_4E3A_4AAB_AFAA_6A3F3478573F));
    EXPECT_EQ(t->cx, 220);
    EXPECT_EQ(t->cy, 38);
    EXPECT_NE(t->style & WS_POPUP, 0u);
    EXPECT_EQ(t->style & WS_CAPTION, 0u);  // no caption bar
    EXPECT_EQ(t->fontSize, 8);
    EXPECT_EQ(t->fontFace, u"Microsoft Sans Serif");
    ASSERT_EQ(t->controls.size(), 2u);
    const mfc::DialogControl* bar = t->FindControl(IDC_PROGRESS);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->className, u"msctls_progress32");
    EXPECT_NE(bar->style & PBS_SMOOTH, 0u);
    EXPECT_EQ((std::vector<int>{bar->x, bar->y, bar->cx, bar->cy}), (std::vector<int>{7, 17, 206, 14}));
    const mfc::DialogControl* text = t->FindControl(IDC_MESSAGE_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->className, u"Static");
    EXPECT_EQ((std::vector<int>{text->x, text->y, text->cx, text->cy}), (std::vector<int>{7, 7, 206, 8}));
    EXPECT_EQ(text->text, language == LANGID_JAPANESE ? u"Excelデータを読み出す..." : u"Reading the Excel data...");
  }
}

TEST_F(ResourcesTest, LinkWindowTemplateHasTheSameCaptionInEveryLanguage) {
  for (LANGID language : {LANGID_ENGLISH_US, LANGID_JAPANESE}) {
    mfc::SetUiLanguageOverride(language);
    const mfc::DialogTemplate* t = AfxFindDialogTemplate(mfc::ResourceName(IDD_1BB651A6_7851_4B35_88D0_5E157812D3A4));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->language, language);
    EXPECT_EQ(t->caption, u"EE31D9CE-5075-4dd4-B3B9-431D727FADD0");
    EXPECT_EQ(t->cx, 223);
    EXPECT_EQ(t->cy, 132);
    EXPECT_TRUE(t->controls.empty());
    const DWORD wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    EXPECT_EQ(t->style & wanted, wanted);
    EXPECT_EQ(t->style & WS_VISIBLE, 0u);  // created hidden
    EXPECT_EQ(t->fontFace, u"MS Sans Serif");
  }
}

// The add-in's messages, exactly as it shows them.
TEST_F(ResourcesTest, MessageTexts) {
  struct Case {
    UINT id;
    const char16_t* english;
  } cases[] = {
      {IDS_NO_APPLICATION, u"Can't get the application object."},
      {IDS_CANNOT_INITIALIZE, u"Can't initialize Quillgrid add-in."},
      {IDS_CONNECT_COM_ERROR, u"Failed to add the toolbar: %s: %d"},
      {IDS_CONNECT_UNKNOWN_ERROR, u"Unknown fatal error raised: %d."},
      {IDS_DISCONNECT_COM_ERROR, u"Failed to disconnect from Excel: %s"},
      {IDS_DISCONNECT_UNKNOWN_ERROR, u"Unknown fatal error in ondisconnect."},
      {IDS_DISPATCH_ERROR, u"IDispatch error #%d"},
      {IDS_UNKNOWN_HRESULT, u"Unknown error 0x%0lX"},
      {IDS_READING_EXCEL_DATA, u"Reading the Excel data..."},
      {IDS_TABLE_SIZE, u"Table Size: %d rows X %d columns"},
      {IDS_INVALID_ACTIVE_WORKSHEET, u"Invalid active worksheet: 0x%x, %d"},
      {IDS_INVALID_SELECTION, u"Invalid selection: 0x%x, %d"},
      {IDS_INVALID_SELECTED_RANGE, u"Invalid selected range: 0x%x, %d"},
      {IDS_INVALID_RANGE, u"Invalid range: %ld, %ld"},
      {IDS_IMPORT_COM_ERROR, u"Tarvo Quillgrid Error: %s, %d, %d, %d, %d"},
      {IDS_IMPORT_UNKNOWN_ERROR, u"Unknown Error: %d, %d, %d, %d"},
      {IDS_READING_SHAPES, u"Reading %ld shapes."},
      {IDS_TEMPLATE_BUTTON, u"Template"},
      {IDS_PW_DOCUMENT, u"Document: %s"},
      {IDS_PW_NOT_ON_DATASOURCE, u"Cannot find %s on the active ProjectWise datasource. Are you sure you want to use "
                                 u"the local path of the workbook for the imported table?"},
      {IDS_PW_ERROR, u"%s. Are you sure you want to use the local path of the workbook for the imported table?"},
      {IDS_OPTIONS_CAPTION, u"Options"},
      {IDS_CURRENT_OPTIONS_CAPTION, u"Current Quillgrid Options"},
  };
  mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  for (const auto& c : cases) {
    CString s;
    ASSERT_TRUE(s.LoadString(c.id)) << c.id;
    EXPECT_EQ(s, c.english) << c.id;
  }
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  CString s;
  s.LoadString(IDS_READING_EXCEL_DATA);
  EXPECT_EQ(s, u"Excelデータを読み出す...");
  s.LoadString(IDS_TEMPLATE_BUTTON);
  EXPECT_EQ(s, u"テンプレート");
  s.Format(IDS_IMPORT_COM_ERROR, u"Unknown error 0x80004005", 250, -1, 7, 3);
  EXPECT_EQ(s, u"Tarvo Quillgrid エラー: Unknown error 0x80004005, 250, -1, 7, 3");
  s.LoadString(IDS_OPTIONS_CAPTION);
  EXPECT_EQ(s, u"オプション");
}

// What the add-in says to a person reads in Japanese for a Japanese user: every message box,
// the progress window's texts and the dialogs' questions. (The shape reader's messages keep their
// "Quillgrid - " lead in both languages.)
TEST_F(ResourcesTest, EveryMessageIsTranslated) {
  const UINT messages[] = {
      IDS_NO_APPLICATION, IDS_CANNOT_INITIALIZE, IDS_CONNECT_COM_ERROR, IDS_CONNECT_UNKNOWN_ERROR,
      IDS_DISCONNECT_COM_ERROR, IDS_DISCONNECT_UNKNOWN_ERROR, IDS_READING_EXCEL_DATA, IDS_TABLE_SIZE,
      IDS_INVALID_ACTIVE_WORKSHEET, IDS_INVALID_SELECTION, IDS_INVALID_SELECTED_RANGE, IDS_INVALID_RANGE,
      IDS_IMPORT_COM_ERROR, IDS_IMPORT_UNKNOWN_ERROR, IDS_READING_SHAPES, IDS_LOG_ACCESS_ERROR, IDS_TOO_MANY_CELLS,
      IDS_PICTURE_SAVE_FAILED, IDS_COMPANION_DROPPED, IDS_COMPANION_BUSY, IDS_SHAPES_COM_ERROR,
      IDS_SHAPES_UNKNOWN_ERROR, IDS_FORMULA_INDEX_ERROR, IDS_FORMULA_ADDRESS_ERROR, IDS_PW_DOCUMENT,
      IDS_PW_NOT_ON_DATASOURCE, IDS_PW_ERROR, IDS_CURRENT_OPTIONS_CAPTION,
  };
  for (UINT id : messages) {
    const std::u16string* en = Module().FindString(id, LANGID_ENGLISH_US);
    const std::u16string* ja = Module().FindString(id, LANGID_JAPANESE);
    ASSERT_TRUE(en && ja) << id;
    EXPECT_NE(*en, *ja) << "string " << id << " is not translated";
    if (en->rfind(u"Quillgrid - ", 0) == 0) EXPECT_EQ(ja->rfind(u"Quillgrid - ", 0), 0u) << id;
  }
  // The dialog of the ProjectWise check in both languages: the same ids, places and caption.
  for (LANGID language : {LANGID_ENGLISH_US, LANGID_JAPANESE}) {
    mfc::SetUiLanguageOverride(language);
    const mfc::DialogTemplate* t = AfxFindDialogTemplate(mfc::ResourceName(IDD_PROJECTWISE_CONFIRM));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->language, language);
    EXPECT_EQ(t->caption, u"Quillgrid for ProjectWise");
    EXPECT_EQ((std::vector<int>{t->cx, t->cy, t->fontSize}), (std::vector<int>{420, 67, 8}));
    EXPECT_EQ(t->fontFace, u"Microsoft Sans Serif");
    struct Control {
      int id, x, y, cx, cy;
      const char16_t* english;
    } controls[] = {{IDC_PW_DOCUMENT, 7, 7, 406, 18, u""},
                    {IDOK, 7, 46, 91, 14, u"Check In"},
                    {IDC_PW_UPDATE_SERVER_COPY, 112, 46, 91, 14, u"Update Server Copy"},
                    {IDC_PW_FREE, 217, 46, 91, 14, u"Free"},
                    {IDCANCEL, 322, 46, 91, 14, u"Cancel"}};
    ASSERT_EQ(t->controls.size(), std::size(controls));
    for (const Control& c : controls) {
      const mfc::DialogControl* d = t->FindControl(c.id);
      ASSERT_NE(d, nullptr) << c.id;
      EXPECT_EQ((std::vector<int>{d->x, d->y, d->cx, d->cy}), (std::vector<int>{c.x, c.y, c.cx, c.cy})) << c.id;
      if (language == LANGID_ENGLISH_US) EXPECT_EQ(d->text, c.english) << c.id;
      if (language == LANGID_JAPANESE && *c.english) EXPECT_NE(d->text, c.english) << c.id;
    }
    EXPECT_NE(t->FindControl(IDOK)->style & BS_DEFPUSHBUTTON, 0u) << "Check In is the default button";
  }
}

// Every string exists in both languages, and a translation keeps the format directives of the
// English text in their order, so that the same arguments fit.
TEST_F(ResourcesTest, TranslationsAreCompleteAndKeepTheirDirectives) {
  const auto& sets = Module().Sets();
  const mfc::ResourceSet& en = sets[0];
  const mfc::ResourceSet& ja = sets[1];
  ASSERT_EQ(en.strings.size(), ja.strings.size());
  const std::regex directive(R"(%[-+ 0#]*[0-9*]*(?:\.[0-9*]+)?(?:hh|h|ll|l|I64|I32)?[diouxXfFeEgGaAcCsSp%])");
  auto directives = [&](const std::u16string& s) {
    const std::string u8 = CString(s).ToUtf8();
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(u8.begin(), u8.end(), directive); it != std::sregex_iterator(); ++it)
      out.push_back(it->str());
    return out;
  };
  for (const auto& [id, text] : en.strings) {
    auto it = ja.strings.find(id);
    ASSERT_NE(it, ja.strings.end()) << "string " << id << " has no Japanese text";
    EXPECT_EQ(directives(text), directives(it->second)) << "string " << id;
  }
}

TEST_F(ResourcesTest, TemplateMenu) {
  for (LANGID language : {LANGID_ENGLISH_US, LANGID_JAPANESE}) {
    mfc::SetUiLanguageOverride(language);
    const mfc::MenuTemplate* m = AfxFindMenuTemplate(mfc::ResourceName(IDM_TEMPLATE));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items.size(), 1u);
    const auto& popup = m->items[0].children;
    ASSERT_EQ(popup.size(), 2u);
    EXPECT_EQ(popup[0].id, 32768u);
    EXPECT_EQ(popup[1].id, 32769u);
    EXPECT_EQ(popup[0].text, language == LANGID_JAPANESE ? u"ロード" : u"Load from file");
    EXPECT_EQ(popup[1].text, language == LANGID_JAPANESE ? u"保存" : u"Save to file");
  }
}

// The progress window as the import drives it: built from its template, its members bound to
// the controls, shown, stepped once per cell.
class CProgressWindow : public CDialog {
 public:
  CProgressWindow() : CDialog(IDD_877DD189_4E3A_4AAB_AFAA_6A3F3478573F) {}
  CProgressCtrl m_progress;
  CStatic m_text;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_MESSAGE_TEXT, m_text);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
  }
};

TEST_F(ResourcesTest, ProgressWindowDrivenLikeAnImport) {
  mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  CScriptedUiDriver ui;
  CUiDriverGuard installed(ui);
  CProgressWindow dlg;
  ASSERT_TRUE(dlg.Create(IDD_877DD189_4E3A_4AAB_AFAA_6A3F3478573F));
  EXPECT_TRUE(dlg.IsCentered());
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.m_text.GetWindowText(), u"Reading the Excel data...");
  CString size;
  size.Format(IDS_TABLE_SIZE, 3, 4);
  dlg.m_text.SetWindowText(size);
  dlg.m_progress.SetRange32(0, 12);
  dlg.m_progress.SetPos(0);
  dlg.m_progress.SetStep(1);
  for (int cell = 0; cell < 12; ++cell) dlg.m_progress.StepIt();
  dlg.DestroyWindow();
  ASSERT_FALSE(ui.Texts().empty());
  EXPECT_EQ(ui.Texts().back().id, IDC_MESSAGE_TEXT);
  EXPECT_EQ(ui.Texts().back().text, u"Table Size: 3 rows X 4 columns");
  ASSERT_FALSE(ui.Progress().empty());
  EXPECT_EQ(ui.Progress().back().pos, 12);
  EXPECT_EQ(ui.Progress().back().upper, 12);
  EXPECT_EQ(ui.WindowsShown().size(), 1u);
  EXPECT_EQ(ui.WindowsClosed().size(), 1u);
  EXPECT_TRUE(ui.Problems().empty());
}

}  // namespace
