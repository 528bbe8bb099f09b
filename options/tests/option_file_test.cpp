// Option files: a file made by hand from the field layout, the round trip through the four
// pages and the registry, and files that must be refused without changing anything.
#include "options/tests/options_fixture.h"

namespace {

// Zero-based tab positions, used with SelectPage and as the stored ActivePageIndex. They have to
// follow the order of the pages in the sheet.
constexpr int kLayerPage = 0, kScalePage = 1, kObjectPage = 2, kOtherPage = 3;

// A version 6 file, byte by byte from the field list (all numbers little-endian; a string is the
// tag FF FE FF, a one-byte length in characters and UTF-16LE).
const std::vector<BYTE> kVersion6 = {
    // header "Quillgrid Options" and version 6
    0xFF, 0xFE, 0xFF, 0x11, 0x51, 0, 0x75, 0, 0x69, 0, 0x6C, 0, 0x6C, 0, 0x67, 0, 0x72, 0, 0x69, 0, 0x64, 0, 0x20, 0,
    0x4F, 0, 0x70, 0, 0x74, 0, 0x69, 0, 0x6F, 0, 0x6E, 0, 0x73, 0, 0x06, 0, 0, 0,
    // Layer & Color: Border "Walls", Text "Notes", Shape "", Image "Img", Fill "Fill"
    0xFF, 0xFE, 0xFF, 0x05, 0x57, 0, 0x61, 0, 0x6C, 0, 0x6C, 0, 0x73, 0,
    0xFF, 0xFE, 0xFF, 0x05, 0x4E, 0, 0x6F, 0, 0x74, 0, 0x65, 0, 0x73, 0,
    0xFF, 0xFE, 0xFF, 0x00,
    0xFF, 0xFE, 0xFF, 0x03, 0x49, 0, 0x6D, 0, 0x67, 0,
    0xFF, 0xFE, 0xFF, 0x04, 0x46, 0, 0x69, 0, 0x6C, 0, 0x6C, 0,
    // Fill Color By Layer 1, border colours by lineweight (2), text colours by layer (0)
    1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
    // colour positions: Thin 3, Thick 4, Regular 5, Bold 6
    3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0,
    // Scale: cells scaled, row 5 ("1:10"), 1.0 = 10.0
    1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x24, 0x40,
    // texts scaled, row 0 (Custom), 2.0 = 100.0
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0x59, 0x40,
    // Object & Font Map: block 0, lines 1, AutoCAD font 0, Text 1
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
    // Border 1, Text 1, Pattern 0, Shading 1, AutoShape 0, Picture 1, Chart 0
    1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
    // the mask 0x32B (Border, Text, Shading, Picture, Form Control, White Border)
    0x2B, 0x03, 0, 0,
    // White Border 1, White Shading 0, Title 1, Header 0, table style alignment 1
    1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
    // Other: rotation 90.0, link path 1, pictures folder "/p"
    0, 0, 0, 0, 0, 0x80, 0x56, 0x40, 1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x02, 0x2F, 0, 0x70, 0,
    // Offset Decenders 1, descender characters "gq", rotation 90.0 again, offset 1.5
    1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x02, 0x67, 0, 0x71, 0, 0, 0, 0, 0, 0, 0x80, 0x56, 0x40, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
};

// Creates every page (as a person visiting the tabs does) and comes back to the first.
void CreateAllPages(COptionsSheet& sheet) {
  // Counting down makes index 0 the last page activated. A failing ASSERT_TRUE leaves only this
  // helper, not the test that called it.
  for (int i = sheet.GetPageCount() - 1; i >= 0; --i) ASSERT_TRUE(sheet.SetActivePage(i));
}

// What the page controls show, to tell "nothing changed".
std::string Snapshot(COptionsSheet& sheet) {
  // Covers the controls and not the page members, so a member changed without its control would go
  // unnoticed. Two snapshots can be compared only when the same pages exist in both, which is why
  // the callers visit all four pages first.
  std::string out;
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    CPropertyPage* page = sheet.GetPage(i);
    for (CWnd* c : page->GetChildren()) {
      const auto& s = c->State();
      // Of the style only the visible and disabled bits are kept, so a control that was merely
      // enabled or hidden also counts as a change.
      out += std::to_string(s.id) + "=" + s.text.ToUtf8() + "/" + std::to_string(s.check) + "/" + std::to_string(s.curSel) +
             "/" + std::to_string(s.style & (WS_VISIBLE | WS_DISABLED)) + ";";
    }
  }
  return out;
}

// Checks reading and writing against bytes that the program did not produce itself. A round trip
// alone would also pass if reader and writer shared the same mistake about the layout.
TEST_F(OptionsTest, AFileMadeFromTheFieldLayoutLoadsAndIsWrittenBackTheSame) {
  WriteBytes(Path("fixture.opt"), kVersion6);
  COptionsSheet sheet(u"Options");
  ASSERT_TRUE(sheet.CreateHidden());
  // No page is activated before the load, yet the checks below read controls on all four pages.
  ASSERT_TRUE(sheet.LoadOptionFile(CPath("fixture.opt")));
  EXPECT_TRUE(ui.MessageBoxes().empty());

  CLayerColorPage& lc = sheet.m_layerColorPage;
  EXPECT_EQ(lc.m_cbBorderLayer.GetWindowText(), u"Walls");
  EXPECT_EQ(lc.m_cbTextLayer.GetWindowText(), u"Notes");
  EXPECT_EQ(lc.m_cbShapeLayer.GetWindowText(), u"");
  EXPECT_EQ(lc.m_cbImageLayer.GetWindowText(), u"Img");
  EXPECT_EQ(lc.m_cbFillLayer.GetWindowText(), u"Fill");
  EXPECT_EQ(lc.IsDlgButtonChecked(IDC_FILL_COLOR_BY_LAYER), 1u);
  // Border mode 2 selects the lineweight radio and so enables the Thin list. Text mode 0 selects
  // the by-layer radio, which leaves the Regular list disabled.
  EXPECT_EQ(lc.IsDlgButtonChecked(IDC_BORDER_BY_LINEWEIGHT), 1u);
  EXPECT_EQ(lc.IsDlgButtonChecked(IDC_TEXT_BY_LAYER), 1u);
  EXPECT_TRUE(lc.m_cbThinColor.IsWindowEnabled());
  EXPECT_FALSE(lc.m_cbRegularColor.IsWindowEnabled());
  EXPECT_EQ(lc.m_cbThinColor.GetWindowText(), u"Cyan");  // position 3
  EXPECT_EQ(lc.m_cbThickColor.GetWindowText(), u"Blue");
  EXPECT_EQ(lc.m_cbRegularColor.GetWindowText(), u"Magenta");
  EXPECT_EQ(lc.m_cbBoldColor.GetWindowText(), u"White");

  CScalePage& sc = sheet.m_scalePage;
  EXPECT_EQ(sc.IsDlgButtonChecked(IDC_CELL_SCALE), 1u);
  EXPECT_EQ(sc.m_cbCellScale.GetWindowText(), u"1:10");
  // The numbers appear in their shortest form: the stored double 1.0 shows as "1", and 10.0 as
  // "10".
  EXPECT_EQ(sc.GetDlgItem(IDC_CELL_DRAWING_UNITS)->GetWindowText(), u"1");
  EXPECT_EQ(sc.GetDlgItem(IDC_CELL_EXCEL_POINTS)->GetWindowText(), u"10");
  EXPECT_EQ(sc.IsDlgButtonChecked(IDC_TEXT_SCALE), 1u);
  EXPECT_EQ(sc.m_cbTextScale.GetWindowText(), u"Custom");
  EXPECT_EQ(sc.GetDlgItem(IDC_TEXT_DRAWING_UNITS)->GetWindowText(), u"2");
  EXPECT_EQ(sc.GetDlgItem(IDC_TEXT_EXCEL_POINTS)->GetWindowText(), u"100");

  CObjectPage& ob = sheet.m_objectPage;
  // The first three fields are 0, 1 and 0, and they select the block, line and AutoCAD font
  // radios.
  EXPECT_EQ(ob.IsDlgButtonChecked(IDC_TABLE_BLOCK), 1u);
  EXPECT_EQ(ob.IsDlgButtonChecked(IDC_BORDER_LINE), 1u);
  EXPECT_EQ(ob.IsDlgButtonChecked(IDC_ACAD_FONT), 1u);
  EXPECT_EQ(ob.m_cbTextObject.GetWindowText(), u"Text");
  EXPECT_TRUE(ob.m_cbTextObject.IsWindowEnabled());
  // Form Control has no field of its own in the file, so its check can only come from the mask
  // 0x32B. The other boxes have both a field and, for most of the objects, a mask bit.
  const std::pair<int, UINT> checks[] = {{IDC_IMPORT_BORDER, 1},       {IDC_IMPORT_TEXT, 1},       {IDC_IMPORT_PATTERN, 0},
                                         {IDC_IMPORT_SHADING, 1},      {IDC_IMPORT_AUTOSHAPE, 0},  {IDC_IMPORT_PICTURE, 1},
                                         {IDC_IMPORT_CHART, 0},        {IDC_IMPORT_FORM_CONTROL, 1}, {IDC_IMPORT_WHITE_BORDER, 1},
                                         {IDC_IMPORT_WHITE_SHADING, 0}, {IDC_TABLE_HAS_TITLE, 1},  {IDC_TABLE_HAS_HEADER, 0},
                                         {IDC_TABLE_STYLE_TEXT_ALIGN, 1}};
  for (const auto& [id, checked] : checks) EXPECT_EQ(ob.IsDlgButtonChecked(id), checked) << id;
  EXPECT_EQ(ob.m_bMaskText, 0);

  COtherPage& ot = sheet.m_otherPage;
  EXPECT_EQ(ot.GetDlgItem(IDC_ROTATION)->GetWindowText(), u"90");
  // Position 1 of the link path list.
  EXPECT_EQ(ot.m_cbLinkPathType.GetWindowText(), u"Relative path");
  EXPECT_EQ(ot.GetDlgItem(IDC_PICTURES_FOLDER)->GetWindowText(), u"/p");
  EXPECT_EQ(ot.IsDlgButtonChecked(IDC_OFFSET_DESCENDERS), 1u);
  EXPECT_TRUE(ot.GetDlgItem(IDC_DESCENDER_CHARS)->IsWindowEnabled());
  EXPECT_EQ(ot.GetDlgItem(IDC_DESCENDER_CHARS)->GetWindowText(), u"gq");
  EXPECT_EQ(ot.GetDlgItem(IDC_DESCENDER_POINTS)->GetWindowText(), u"1.5");

  ASSERT_TRUE(sheet.SaveOptionFile(CPath("again.opt")));
  // Equality down to the byte also proves that saving writes version 6, the mask and the rotation
  // in both of its places.
  EXPECT_EQ(ReadBytes(Path("again.opt")), kVersion6);
  ExpectNoProblems();
}

// Takes the same file through the user's path: template menu, file chooser, then OK. The load
// fills the pages, and OK stores what they hold, so the registry is checked here instead of the
// controls.
TEST_F(OptionsTest, TheTemplateMenuLoadsAFileThatOkStores) {
  std::filesystem::create_directories(m_dir / "shared");
  WriteBytes(Path("shared/office.opt"), kVersion6);
  // Set beforehand so that the chooser has a remembered folder to open in; the checks after the
  // run look for the same folder as the chooser's start and in the store.
  CRegistry::WriteProfileString(kGlobalSection, u"OptionFileFolder", CPath("shared/"));
  ui.Click(IDC_TEMPLATE_BUTTON).ChooseMenu(ID_TEMPLATE_LOAD).ChooseFile(CPath("shared/office.opt")).PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  ASSERT_EQ(ui.Choosers().size(), 1u);
  EXPECT_EQ(ui.Choosers()[0].initialFolder, CPath("shared/"));
  EXPECT_FALSE(ui.Choosers()[0].save);
  EXPECT_EQ(Str(u"OptionFileFolder"), CPath("shared/"));
  EXPECT_EQ(Str(u"BorderLayer"), u"Walls");
  // The shape layer is empty in the file and reaches the store as "*".
  EXPECT_EQ(Str(u"AutoShapeLayer"), u"*");
  EXPECT_EQ(Str(u"FillLayer"), u"Fill");
  EXPECT_EQ(Int(u"FillColorByLayer"), 1u);
  EXPECT_EQ(Int(u"LineClrOpt"), 2u);
  EXPECT_EQ(Int(u"TextClrOpt"), 0u);
  EXPECT_EQ(Int(u"ThinColorIndex"), 4u);  // the store keeps position + 1
  EXPECT_EQ(Int(u"BoldColorIndex"), 7u);
  // Unlike the colour positions, the scale row is stored without adding 1: row 5 stays 5.
  EXPECT_EQ(Int(u"CellScaleIndex"), 5u);
  // Real numbers are stored as "%g" text, so they are compared as strings: 10.0 reads "10" and 1.5
  // reads "1.5".
  EXPECT_EQ(Str(u"CellExcelPoints"), u"10");
  EXPECT_EQ(Str(u"FontDrawingUnits"), u"2");
  EXPECT_EQ(Str(u"FontExcelPoints"), u"100");
  EXPECT_EQ(Int(u"BorderObjOpt"), 1u);
  EXPECT_EQ(Int(u"UseFontOpt"), 0u);
  EXPECT_EQ(Int(u"TextObjOpt"), 1u);
  EXPECT_EQ(Int(u"ImportObj"), 0x32Bu);
  EXPECT_EQ(Int(u"TableHasHeader"), 0u);
  EXPECT_EQ(Int(u"ApplyTableStyleTextAlign"), 1u);
  EXPECT_EQ(Str(u"RotationDegree"), u"90");
  EXPECT_EQ(Int(u"LinkPathType"), 1u);
  EXPECT_EQ(Str(u"PicturesFolder"), u"/p");
  EXPECT_EQ(Int(u"HasShiftChar"), 1u);
  EXPECT_EQ(Str(u"ShiftChar"), u"gq");
  EXPECT_EQ(Str(u"ShiftPoints"), u"1.5");
}

// Every value a person can set on the four pages.
void SetEverything(CScriptedUiDriver& ui, const CString& picturesFolder) {
  ui.Type(IDC_BORDER_LAYER, u"Borders").Type(IDC_TEXT_LAYER, u"Texts").Type(IDC_SHAPE_LAYER, u"Shapes");
  ui.Type(IDC_IMAGE_LAYER, u"Images").Type(IDC_FILL_LAYER, u"Fills").Check(IDC_FILL_COLOR_BY_LAYER, BST_CHECKED);
  // Positions 254 and 255 are the last two of the 256 entries in the colour table, so the upper
  // end of the range is covered as well.
  ui.Click(IDC_BORDER_BY_LINEWEIGHT).Select(IDC_THIN_COLOR, 9).Select(IDC_THICK_COLOR, 254);
  ui.Click(IDC_TEXT_BY_FONT_STYLE).Select(IDC_REGULAR_COLOR, 2).Select(IDC_BOLD_COLOR, 255);
  ui.SelectPage(kScalePage).Click(IDC_TEXT_SCALE).Select(IDC_CELL_SCALE_LIST, 17);
  // Typing the ratio leaves the text list on Custom, whereas the cell ratio comes from row 17.
  // Both ways of setting a ratio are thus exercised.
  ui.Type(IDC_TEXT_DRAWING_UNITS, u"2.5").Type(IDC_TEXT_EXCEL_POINTS, u"0.125");
  ui.SelectPage(kObjectPage).Click(IDC_BORDER_LINE).Click(IDC_ACAD_FONT).Select(IDC_TEXT_OBJECT, 1);
  // A click toggles a box, so what these clicks lead to depends on the defaults of a fresh store.
  ui.Click(IDC_IMPORT_PICTURE).Click(IDC_IMPORT_CHART).Click(IDC_IMPORT_WHITE_BORDER).Click(IDC_IMPORT_FORM_CONTROL);
  ui.Click(IDC_TABLE_ACAD).Click(IDC_TABLE_HAS_TITLE).Click(IDC_TABLE_STYLE_TEXT_ALIGN);
  ui.SelectPage(kOtherPage).Type(IDC_ROTATION, u"-12.75").Select(IDC_LINK_PATH_TYPE, 2);
  ui.Type(IDC_PICTURES_FOLDER, picturesFolder).Click(IDC_OFFSET_DESCENDERS).Type(IDC_DESCENDER_CHARS, u"gy,");
}

// The values an option file carries, as the registry holds them.
struct Stored {
  const char16_t* entry;
  // Chooses the reader: true for REG_SZ entries, which include the real numbers, false for
  // REG_DWORD entries.
  bool text;
};
// A value added to the option file belongs in this list too; otherwise the round trip below would
// not notice its loss.
const Stored kFileValues[] = {
    {u"BorderLayer", true},      {u"TextLayer", true},        {u"AutoShapeLayer", true},      {u"ImageLayer", true},
    {u"FillLayer", true},        {u"FillColorByLayer", false}, {u"LineClrOpt", false},         {u"TextClrOpt", false},
    {u"ThinColorIndex", false},  {u"ThickColorIndex", false}, {u"RegularColorIndex", false},  {u"BoldColorIndex", false},
    {u"CellScaleOpt", false},    {u"CellScaleIndex", false},  {u"CellDrawingUnits", true},    {u"CellExcelPoints", true},
    {u"FontScaleOpt", false},    {u"FontScaleIndex", false},  {u"FontDrawingUnits", true},    {u"FontExcelPoints", true},
    {u"TableObjOpt", false},     {u"BorderObjOpt", false},    {u"UseFontOpt", false},         {u"TextObjOpt", false},
    {u"TableHasTitle", false},   {u"TableHasHeader", false},  {u"ApplyTableStyleTextAlign", false},
    {u"ImportObj", false},       {u"RotationDegree", true},   {u"LinkPathType", false},       {u"PicturesFolder", true},
    {u"HasShiftChar", false},    {u"ShiftChar", true},        {u"ShiftPoints", true},
};

// Gives one "entry=value" line per listed value, in a fixed order, so that two states of the store
// can be compared as vectors and a failure names the entry.
std::vector<std::string> Registry() {
  std::vector<std::string> out;
  for (const Stored& s : kFileValues) {
    // The defaults are values the tests never store, so a missing entry shows as "<missing>" or
    // 57005 (0xDEAD) and is not mistaken for an empty text or a 0.
    const CString value = s.text ? CRegistry::GetProfileString(kGlobalSection, s.entry, u"<missing>")
                                 : [&] { CString v; v.Format(u"%u", CRegistry::GetProfileInt(kGlobalSection, s.entry, 0xDEAD)); return v; }();
    out.push_back(CString(s.entry).ToUtf8() + "=" + value.ToUtf8());
  }
  return out;
}

// Runs the sheet three times: the first stores the values, the second saves them to a file, and
// the third loads that file into an emptied store. The final comparison covers the whole list, so
// the single checks only have to show that the first run stored what was set.
TEST_F(OptionsTest, EveryValueSurvivesAFileAndAReset) {
  SetEverything(ui, CPath("pics"));
  ui.PressOk();
  ASSERT_EQ(RunOptionsSheet(0), IDOK);
  ExpectNoProblems();
  const std::vector<std::string> before = Registry();
  // What was set is what the store holds (a few by hand; the rest must then survive).
  EXPECT_EQ(Str(u"FillLayer"), u"Fills");
  // The selected position 254 plus 1, and below it 255 plus 1.
  EXPECT_EQ(Int(u"ThickColorIndex"), 255u);
  EXPECT_EQ(Int(u"BoldColorIndex"), 256u);
  EXPECT_EQ(Int(u"CellScaleIndex"), 17u);
  // Nobody typed this number; it is the factor of row 17, filled in when the row was chosen.
  EXPECT_EQ(Str(u"CellExcelPoints"), u"1536");
  EXPECT_EQ(Str(u"FontExcelPoints"), u"0.125");
  // The seven object bits are on by default. Clicking Picture (0x20) and Chart (0x40) clears two
  // of them, 0x7F becoming 0x1F, and the clicks on Form Control and White Border add 0x300, which
  // gives 0x31F.
  EXPECT_EQ(Int(u"ImportObj"), static_cast<UINT>(0x7F & ~0x60) | 0x300u);
  EXPECT_EQ(Int(u"TableHasTitle"), 0u);
  EXPECT_EQ(Str(u"RotationDegree"), u"-12.75");
  EXPECT_EQ(Str(u"ShiftChar"), u"gy,");

  // Cancel ends this run, so the file has to be written by the menu command itself and not by OK.
  ui.Click(IDC_TEMPLATE_BUTTON).ChooseMenu(ID_TEMPLATE_SAVE).ChooseFile(CPath("all.opt")).PressCancel();
  RunOptionsSheet(0);
  ExpectNoProblems();
  ASSERT_TRUE(std::filesystem::exists(Path("all.opt")));

  CRegistry::WriteProfileString(kGlobalSection, nullptr, nullptr);  // a fresh store
  // Proves that the section is really gone. Without this, the last comparison could pass on values
  // left over from the first run.
  EXPECT_EQ(Str(u"BorderLayer"), u"<missing>");
  ui.Click(IDC_TEMPLATE_BUTTON).ChooseMenu(ID_TEMPLATE_LOAD).ChooseFile(CPath("all.opt")).PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  EXPECT_EQ(Registry(), before);
}

TEST_F(OptionsTest, SavingStopsAtAPageThatRefusesItsValues) {
  // Makes the Scale page the one shown at the start, so the next step can type into its edit.
  CRegistry::WriteProfileInt(kGlobalSection, u"ActivePageIndex", kScalePage);
  ui.Type(IDC_CELL_EXCEL_POINTS, u"x").Click(IDC_TEMPLATE_BUTTON).ChooseMenu(ID_TEMPLATE_SAVE).ChooseFile(CPath("no.opt"));
  // The answer closes the message about the number; Cancel then ends the sheet without storing
  // anything.
  ui.Answer(IDOK).PressCancel();
  RunOptionsSheet(0);
  ExpectNoProblems();
  EXPECT_EQ(MessageTexts(), std::vector<CString>{u"Please enter a number."});
  // The page's values are read before the file is made, so a refusal leaves not even an empty file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(Path("no.opt")));
}

TEST_F(OptionsTest, AVersionOneFileCarriesLessAndLeavesTheRestAlone) {
  // Header, version 1, Border "B", Text "T", colour modes 0 and 2, positions 1 2 3 4, the Scale
  // block, the Object block up to its eleventh field; no Other block.
  std::vector<BYTE> v1(kVersion6.begin(), kVersion6.begin() + 38);
  // In the Scale block, cells have row 3 with 1.0 = 4.0 and texts row 0 with 1.0 = 72.0. The
  // Object block is 11 numbers of 4 bytes and stops before the mask.
  const std::vector<BYTE> rest = {
      1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x01, 0x42, 0, 0xFF, 0xFE, 0xFF, 0x01, 0x54, 0, 0, 0, 0, 0, 2, 0, 0, 0,
      1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
      0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x10, 0x40,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x52, 0x40,
      1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  v1.insert(v1.end(), rest.begin(), rest.end());
  WriteBytes(Path("old.opt"), v1);
  COptionsSheet sheet(u"Options");
  ASSERT_TRUE(sheet.CreateHidden());
  CreateAllPages(sheet);
  // The values set from here on differ from what the file would bring, so the checks can tell a
  // field that was overwritten from one left alone.
  sheet.m_layerColorPage.m_cbShapeLayer.SetWindowText(u"KeepMe?");
  sheet.m_layerColorPage.CheckDlgButton(IDC_FILL_COLOR_BY_LAYER, BST_CHECKED);
  sheet.m_otherPage.m_dRotation = 33;  // pages not shown: their members are what they hold
  sheet.m_objectPage.m_bWhiteShading = 1;
  ASSERT_TRUE(sheet.LoadOptionFile(CPath("old.opt")));
  CLayerColorPage& lc = sheet.m_layerColorPage;
  EXPECT_EQ(lc.m_cbBorderLayer.GetWindowText(), u"B");
  EXPECT_EQ(lc.m_cbTextLayer.GetWindowText(), u"T");
  // Layer names that version 1 does not carry are emptied, not kept: the text set above is gone.
  // The fill colour flag, also absent from the file, does keep its value.
  EXPECT_EQ(lc.m_cbShapeLayer.GetWindowText(), u"");
  EXPECT_EQ(lc.m_cbFillLayer.GetWindowText(), u"");
  EXPECT_EQ(lc.m_nFillColorByLayer, 1);  // version 4 brought it
  EXPECT_EQ(lc.m_nTextClrOpt, 2);
  // The positions come in the order Thin, Thick, Regular, Bold, so Bold takes the last of 1, 2, 3,
  // 4.
  EXPECT_EQ(lc.m_nBoldColor, 4);
  EXPECT_EQ(sheet.m_scalePage.m_cbCellScale.GetCurSel(), 3);
  EXPECT_DOUBLE_EQ(sheet.m_scalePage.m_dTextExcelPoints, 72);
  EXPECT_EQ(sheet.m_objectPage.m_nTableObjOpt, 1);
  EXPECT_EQ(sheet.m_objectPage.m_bWhiteShading, 1);  // version 5 brought it
  // A file without an Other block leaves that page untouched.
  EXPECT_DOUBLE_EQ(sheet.m_otherPage.m_dRotation, 33);
  ExpectNoProblems();
}

TEST_F(OptionsTest, TheHeaderIsReadWithoutCase) {
  std::vector<BYTE> lower = kVersion6;
  // Bytes 4 and 24 are the low halves of the characters "Q" and "O": the text starts at byte 4
  // with two bytes a character, so the eleventh character is at 4 + 10 * 2 = 24.
  lower[4] = 'q';
  lower[24] = 'o';
  WriteBytes(Path("lower.opt"), lower);
  COptionsSheet sheet(u"Options");
  ASSERT_TRUE(sheet.CreateHidden());
  EXPECT_TRUE(sheet.LoadOptionFile(CPath("lower.opt")));
  EXPECT_EQ(sheet.m_layerColorPage.m_cbBorderLayer.GetWindowText(), u"Walls");
}

TEST_F(OptionsTest, TheSecondRotationOfAFileIsTheOneTaken) {
  std::vector<BYTE> bytes = kVersion6;
  const std::vector<BYTE> fortyFive = {0, 0, 0, 0, 0, 0x80, 0x46, 0x40};  // 45.0 as field 1
  // Byte 240 is where the Other block starts, with the first rotation. The second one, at byte
  // 272, still holds 90, so the two fields now disagree and the result shows which one counts.
  std::copy(fortyFive.begin(), fortyFive.end(), bytes.begin() + 240);
  WriteBytes(Path("rotations.opt"), bytes);
  COptionsSheet sheet(u"Options");
  ASSERT_TRUE(sheet.CreateHidden());
  ASSERT_TRUE(sheet.LoadOptionFile(CPath("rotations.opt")));
  EXPECT_EQ(sheet.m_otherPage.GetDlgItem(IDC_ROTATION)->GetWindowText(), u"90");
}

// ---- files that are refused

struct BadFile {
  // Becomes the name of the generated test, so it has to be unique and made of letters and digits.
  const char* name;
  // A function and not the bytes themselves, so that a null can mark the cases where the test
  // writes no file.
  std::function<std::vector<BYTE>()> bytes;  // null: the path is not a file written here
  std::string path;                          // relative to the test folder
  // Looked for anywhere in the message, so a case may give just the part that identifies its
  // reason.
  std::string says;                          // part of the message, after the file's path
};

// Returns a changed copy of the version 6 file: removes the given number of bytes at the position,
// then inserts the replacement there. With(38, {7, 0, 0, 0}, 4) swaps the version number and keeps
// the length; with nothing removed and the position at the end, it appends.
std::vector<BYTE> With(std::size_t at, std::vector<BYTE> replacement, std::size_t replaced = 0) {
  std::vector<BYTE> b = kVersion6;
  b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + replaced));
  b.insert(b.begin() + static_cast<long>(at), replacement.begin(), replacement.end());
  return b;
}

// The positions follow from the layout of kVersion6 and move if a text in it changes length: 4 is
// the first header character, 38 the version, 100 the border colour mode, 132 the cell drawing
// units and 188 the Border flag. The oversized file also has bytes after its last option, but the
// size is what must be reported. The truncated one loses 3 of the 8 bytes of its last number.
const BadFile kBadFiles[] = {
    {"Version7", [] { return With(38, {7, 0, 0, 0}, 4); }, "v7.opt", ": its format version is 7; versions 0 to 6 are read."},
    {"NegativeVersion", [] { return With(38, {0xFF, 0xFF, 0xFF, 0xFF}, 4); }, "neg.opt", ": its format version is -1"},
    {"ForeignHeader", [] { return With(4, {'X', 0}, 2); }, "foreign.opt", ": it does not start with \"Quillgrid Options\"."},
    {"Text", [] { return std::vector<BYTE>{'h', 'e', 'l', 'l', 'o', '\n'}; }, "text.opt", ": it does not start with"},
    {"Trailing", [] { return With(kVersion6.size(), {0}); }, "trailing.opt", ": 1 bytes follow its last option."},
    {"BadColourMode", [] { return With(100, {9, 0, 0, 0}, 4); }, "mode.opt",
     ": in the Layer & Color options, the border colour mode is 9 (0 to 2 expected)."},
    {"BadFlag", [] { return With(188, {2, 0, 0, 0}, 4); }, "flag.opt", ": in the Object & Font Map options, Border is 2 (0 or 1 expected)."},
    {"NotANumber", [] { return With(132, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, 8); }, "nan.opt", "is not a finite number"},
    {"Oversized", [] { return With(kVersion6.size(), std::vector<BYTE>(70000, 0)); }, "big.opt", ": it is larger than 65536 bytes."},
    {"Truncated", [] { return std::vector<BYTE>(kVersion6.begin(), kVersion6.end() - 3); }, "short.opt",
     "Unexpected end of file while reading "},
    {"Missing", nullptr, "missing.opt", " was not found."},
    {"Folder", nullptr, "", " could not be accessed."},
};

class RefusedFile : public OptionsTest, public ::testing::WithParamInterface<BadFile> {};

// Does the refused load in a running sheet and then presses OK. The load must leave the controls
// as they were, and OK must store the old values and nothing from the file.
TEST_P(RefusedFile, ChangesNothingAndSaysWhy) {
  const BadFile& bad = GetParam();
  if (bad.bytes) WriteBytes(Path(bad.path), bad.bytes());
  // A value known beforehand: if part of a refused file got through to the Layer page, OK would
  // replace it.
  CRegistry::WriteProfileString(kGlobalSection, u"BorderLayer", u"Kept");
  std::string before, after;
  // Visits every page, so that both snapshots include the controls of all four, and ends on the
  // first.
  ui.SelectPage(kOtherPage).SelectPage(kObjectPage).SelectPage(kScalePage).SelectPage(kLayerPage);
  ui.Do([&](CDialog& d) { before = Snapshot(dynamic_cast<COptionsSheet&>(d)); });
  ui.Click(IDC_TEMPLATE_BUTTON).ChooseMenu(ID_TEMPLATE_LOAD).ChooseFile(CPath(bad.path)).Answer(IDOK);
  ui.Do([&](CDialog& d) { after = Snapshot(dynamic_cast<COptionsSheet&>(d)); });
  ui.PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  // Exactly one message: a refusal is neither silent nor reported twice.
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  const std::string text = ui.MessageBoxes()[0].text.ToUtf8();
  EXPECT_NE(text.find(Path(bad.path)), std::string::npos) << text;
  EXPECT_NE(text.find(bad.says), std::string::npos) << text;
  EXPECT_EQ(after, before);
  EXPECT_EQ(Str(u"BorderLayer"), u"Kept");
}

// Names each test after its row instead of its number, so a failure tells which kind of file it
// was.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedFile, ::testing::ValuesIn(kBadFiles), [](const auto& info) { return std::string(info.param.name); });

// Cuts the file at every length from 0 to one byte short of complete. This includes cuts exactly
// between two fields or two blocks, where the part that was read is well formed and only the
// missing rest gives the file away.
TEST_F(OptionsTest, EveryTruncationIsRefusedWithoutAChange) {
  COptionsSheet sheet(u"Options");
  ASSERT_TRUE(sheet.CreateHidden());
  CreateAllPages(sheet);
  const std::string before = Snapshot(sheet);
  for (std::size_t n = 0; n < kVersion6.size(); ++n) {
    WriteBytes(Path("cut.opt"), std::vector<BYTE>(kVersion6.begin(), kVersion6.begin() + static_cast<long>(n)));
    // Each refusal shows a message, so one answer is queued for each round.
    ui.Answer(IDOK);
    EXPECT_FALSE(sheet.LoadOptionFile(CPath("cut.opt"))) << n;
    // Stops at the first difference, since the same sheet serves all rounds and later ones would
    // only repeat the failure. The return value above is merely expected, so every length that is
    // wrongly accepted gets listed.
    ASSERT_EQ(Snapshot(sheet), before) << n;
  }
  ExpectNoProblems();
  // One message for each cut, so no length is refused silently.
  EXPECT_EQ(ui.MessageBoxes().size(), kVersion6.size());
  // The message tells where the file ends.
  EXPECT_NE(ui.MessageBoxes().back().text.Find(u"The file ends inside the Other options."), -1);
}

}  // namespace
