// The options sheet as a person uses it: the scripted driver clicks, types and chooses; the
// registry and option files are real.
#include "options/tests/options_fixture.h"
#include "platform/win/shell.h"

namespace {

// Plays scripts against the options sheet and checks what it shows, what it refuses and what it
// stores. Do, Type, PressOk and the other steps are queued on the driver; RunOptionsSheet opens
// the sheet and plays them in order. A test therefore prepares the registry, queues its steps,
// runs the sheet and then reads the store. Callbacks run inside that call and hand values out
// through captured locals. Where a test runs the sheet several times, a later run starts from what
// the earlier one left in the store. The page indexes follow the order of the tabs.
constexpr int kLayerPage = 0, kScalePage = 1, kObjectPage = 2, kOtherPage = 3;

TEST_F(OptionsTest, AFreshStoreOpensOnTheLayerPageWithTheDefaults) {
  ui.Do([&](CDialog& d) {
    auto& sheet = dynamic_cast<COptionsSheet&>(d);
    EXPECT_EQ(d.GetWindowText(), u"Options");
    EXPECT_EQ(sheet.GetActiveIndex(), kLayerPage);
    const auto& tabs = d.GetDlgItem(AFX_IDC_TAB_CONTROL)->State().items;
    // A failed ASSERT in a callback leaves just the callback: the queued steps still play, so the
    // sheet is still closed. It guards the indexing below.
    ASSERT_EQ(tabs.size(), 4u);
    // The doubled ampersand is the Windows caption form of a literal one; a single & would mark
    // the next letter as the access key.
    EXPECT_EQ(tabs[0], u"Layer && Color");
    EXPECT_EQ(tabs[1], u"Scale");
    EXPECT_EQ(tabs[2], u"Object && Font Map");
    EXPECT_EQ(tabs[3], u"Other");
    // The Template button: left of OK by the OK-to-Cancel distance, wider to the left (40 pixels,
    // 27 units) as far as the sheet has room: with OK, Cancel, Apply and Help in the row it
    // starts at the tabs' left edge instead of outside the sheet.
    CWnd* button = d.GetDlgItem(IDC_TEMPLATE_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWindowText(), u"Template");
    const auto ok = sheet.GetChildRect(IDOK), cancel = sheet.GetChildRect(IDCANCEL), t = sheet.GetChildRect(IDC_TEMPLATE_BUTTON);
    const auto tabRect = sheet.GetChildRect(AFX_IDC_TAB_CONTROL);
    // For example, with OK from 100 to 150 and Cancel starting at 154, the step is 54 and Template
    // ends at 96. Its left edge would be 96 - 50 - 27 = 19, unless the tabs start further right,
    // say at 30, which then wins.
    EXPECT_EQ(t.right, ok.right - (cancel.left - ok.left));
    EXPECT_EQ(t.left, std::max(t.right - (ok.right - ok.left) - 27, tabRect.left));
    EXPECT_GT(t.right - t.left, 0);
    EXPECT_EQ(t.top, ok.top);
    EXPECT_NE(d.GetDlgItem(IDHELP), nullptr);
    // Layer & Color: no layers, By Layer captions, Excel colours for borders and texts.
    CLayerColorPage& lc = sheet.m_layerColorPage;
    EXPECT_EQ(lc.m_cbBorderLayer.GetWindowText(), u"");
    EXPECT_EQ(lc.m_cbBorderLayer.GetCount(), 0);
    EXPECT_EQ(lc.IsDlgButtonChecked(IDC_BORDER_ACI), 1u);
    EXPECT_EQ(lc.IsDlgButtonChecked(IDC_TEXT_ACI), 1u);
    EXPECT_FALSE(lc.m_cbThinColor.IsWindowEnabled());
    EXPECT_FALSE(lc.m_cbBoldColor.IsWindowEnabled());
    // One row for each colour index from 1 to 256, so a row number is the index less one.
    ASSERT_EQ(lc.m_cbThinColor.GetCount(), 256);
    EXPECT_EQ(lc.m_cbThinColor.GetCurSel(), 0);
    EXPECT_EQ(lc.GetDlgItem(IDC_FILL_COLOR_BY_LAYER)->GetWindowText(), u"Fill Color By Layer");
  });
  ui.SelectPage(kScalePage).Do([&](CDialog& d) {
    CScalePage& s = dynamic_cast<COptionsSheet&>(d).m_scalePage;
    EXPECT_EQ(s.IsDlgButtonChecked(IDC_CELL_SCALE), 1u);
    EXPECT_EQ(s.IsDlgButtonChecked(IDC_TEXT_AUTOFIT), 1u);
    EXPECT_EQ(s.m_cbCellScale.GetCount(), 32);
    EXPECT_EQ(s.m_cbCellScale.GetCurSel(), 0);
    EXPECT_EQ(s.GetDlgItem(IDC_CELL_DRAWING_UNITS)->GetWindowText(), u"1");
    EXPECT_EQ(s.GetDlgItem(IDC_CELL_EXCEL_POINTS)->GetWindowText(), u"72");
    // Cell autofit is off limits while the text is on autofit, the default; giving the text a
    // scale enables it.
    EXPECT_FALSE(s.GetDlgItem(IDC_CELL_AUTOFIT)->IsWindowEnabled());
    EXPECT_FALSE(s.m_cbTextScale.IsWindowEnabled());
  });
  ui.SelectPage(kObjectPage).Do([&](CDialog& d) {
    CObjectPage& o = dynamic_cast<COptionsSheet&>(d).m_objectPage;
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_TABLE_BLOCK), 1u);
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_BORDER_POLYLINE), 1u);
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_EXCEL_FONT), 1u);
    EXPECT_EQ(o.m_cbTextObject.GetCurSel(), 0);
    EXPECT_FALSE(o.m_cbTextObject.IsWindowEnabled());
    for (int id : {IDC_IMPORT_BORDER, IDC_IMPORT_TEXT, IDC_IMPORT_PATTERN, IDC_IMPORT_SHADING, IDC_IMPORT_AUTOSHAPE,
                   IDC_IMPORT_PICTURE, IDC_IMPORT_CHART})
      EXPECT_EQ(o.IsDlgButtonChecked(id), 1u) << id;
    for (int id : {IDC_IMPORT_WHITE_BORDER, IDC_IMPORT_WHITE_SHADING, IDC_IMPORT_FORM_CONTROL})
      EXPECT_EQ(o.IsDlgButtonChecked(id), 0u) << id;
    EXPECT_FALSE(o.GetDlgItem(IDC_TABLE_HAS_TITLE)->IsWindowVisible());
  });
  ui.SelectPage(kOtherPage).Do([&](CDialog& d) {
    COtherPage& o = dynamic_cast<COptionsSheet&>(d).m_otherPage;
    EXPECT_EQ(o.GetDlgItem(IDC_ROTATION)->GetWindowText(), u"0");
    // The default lies below the home folder of the test's own profile and ends in a slash, which
    // is why the tail is added as text.
    EXPECT_EQ(o.GetDlgItem(IDC_PICTURES_FOLDER)->GetWindowText().ToUtf8(),
              (m_dir / "home" / "Documents").string() + "/Quillgrid Pictures/");
    EXPECT_EQ(o.m_cbLinkPathType.GetWindowText(), u"Full path");
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_OFFSET_DESCENDERS), 0u);
    EXPECT_EQ(o.GetDlgItem(IDC_DESCENDER_CHARS)->GetWindowText(), u"gjqpy");
    EXPECT_FALSE(o.GetDlgItem(IDC_DESCENDER_CHARS)->IsWindowEnabled());
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_PARAGRAPH), 0u);
    EXPECT_EQ(o.GetDlgItem(IDC_LINE_SPACING)->GetWindowText(), u"1.16");
    EXPECT_FALSE(o.GetDlgItem(IDC_INSERTION_POINT)->IsWindowVisible());
    EXPECT_FALSE(o.GetDlgItem(IDC_DESCENDER_POINTS)->IsWindowVisible());
    EXPECT_TRUE(o.GetDlgItem(IDC_EMBED_WORKBOOK)->IsWindowVisible());
  });
  // Queued last, so the sheet stays open until the checks of all four pages have run.
  ui.PressOk();
  EXPECT_EQ(RunOptionsSheet(0), IDOK);
  ExpectNoProblems();
  // Confirming a fresh sheet stores what it showed.
  EXPECT_EQ(Str(u"BorderLayer"), u"*");
  EXPECT_EQ(Int(u"LineClrOpt"), 1u);
  EXPECT_EQ(Int(u"ThinColorIndex"), 1u);
  EXPECT_EQ(Int(u"CellScaleOpt"), 1u);
  EXPECT_EQ(Int(u"FontScaleOpt"), 0u);
  EXPECT_EQ(Str(u"CellExcelPoints"), u"72");
  // Seven import boxes were ticked, and they fill the low seven bits: 0x7F. The two white flags
  // are not part of this mask.
  EXPECT_EQ(Int(u"ImportObj"), 0x7Fu);
  // The sign carries the Paragraph box: negative means unticked, and the size is the spacing
  // shown, so 1.16 without Paragraph becomes -1.16.
  EXPECT_EQ(Str(u"LineSpacing"), u"-1.16");
  EXPECT_EQ(Str(u"RotationDegree"), u"0");
  // OK was pressed on the last page visited, and its index is what the next sheet opens on.
  EXPECT_EQ(Int(u"ActivePageIndex"), 3u);
}

TEST_F(OptionsTest, TheStoredPageIndexChoosesTheFirstPage) {
  struct Case {
    int stored;
    // Indexes from 0 to 3 are taken as they are; -5 and 9 lie outside and fall back to the first
    // page.
    int shown;
  } cases[] = {{3, kOtherPage}, {-5, kLayerPage}, {1, kScalePage}, {9, kLayerPage}};
  for (const Case& c : cases) {
    CRegistry::WriteProfileInt(kGlobalSection, u"ActivePageIndex", c.stored);
    // Reset in each pass to values the checks reject, so a callback that did not run cannot pass
    // on the result of the case before.
    int shown = -1;
    bool layerCreated = false;
    ui.Do([&](CDialog& d) {
      auto& sheet = dynamic_cast<COptionsSheet&>(d);
      shown = sheet.GetActiveIndex();
      layerCreated = sheet.m_layerColorPage.IsCreated();
    });
    // Cancel leaves the stored index alone, so nothing but the value written at the top of the
    // pass decides the page.
    ui.PressCancel();
    RunOptionsSheet(0);
    EXPECT_EQ(shown, c.shown) << c.stored;
    // The layer page must exist even when the sheet opens on another one, as it does for the
    // stored values 3 and 1.
    EXPECT_TRUE(layerCreated);
  }
  ExpectNoProblems();
}

TEST_F(OptionsTest, TheCurrentOptionsSectionIsEditedWhileTheCompanionOffersIt) {
  // Two things together choose the section: this flag at 0 and the argument 1 given to
  // RunOptionsSheet. The text layers differ between the sections, so the box shows which one was
  // read.
  CRegistry::WriteProfileInt(kGlobalSection, u"UseGlobalOption", 0);
  CRegistry::WriteProfileString(kCurrentOptionsSection, u"TextLayer", u"CurrentText");
  CRegistry::WriteProfileString(kGlobalSection, u"TextLayer", u"GlobalText");
  CString caption, textLayer;
  // Starts as true, the opposite of what is expected, so the check depends on the callback having
  // run.
  bool embedShown = true;
  ui.Do([&](CDialog& d) {
    caption = d.GetWindowText();
    textLayer = dynamic_cast<COptionsSheet&>(d).m_layerColorPage.m_cbTextLayer.GetWindowText();
  });
  ui.SelectPage(kOtherPage).Do([&](CDialog& d) {
    embedShown = dynamic_cast<COptionsSheet&>(d).m_otherPage.GetDlgItem(IDC_EMBED_WORKBOOK)->IsWindowVisible();
  });
  // The rotation box is on the page selected in the step before, which is still active.
  ui.Type(IDC_ROTATION, u"45").PressOk();
  RunOptionsSheet(1);
  ExpectNoProblems();
  EXPECT_EQ(caption, u"Current Quillgrid Options");
  EXPECT_EQ(textLayer, u"CurrentText");
  EXPECT_FALSE(embedShown);
  EXPECT_EQ(Str(u"RotationDegree", kCurrentOptionsSection), u"45");
  // The edit must land in one section alone: the global one has no rotation and keeps its own text
  // layer.
  EXPECT_EQ(Str(u"RotationDegree"), u"<missing>");
  EXPECT_EQ(Str(u"TextLayer"), u"GlobalText");
  // The global values stay global.
  EXPECT_EQ(Int(u"LinkPathType"), 0u);
  EXPECT_EQ(Int(u"ActivePageIndex"), 3u);

  // With UseGlobalOption set, the same companion state edits the global section.
  CRegistry::WriteProfileInt(kGlobalSection, u"UseGlobalOption", 1);
  // Overwrites the caption of the first run, which would otherwise still read "Current Quillgrid
  // Options" and fail the check.
  ui.Do([&](CDialog& d) { caption = d.GetWindowText(); }).PressCancel();
  RunOptionsSheet(1);
  EXPECT_EQ(caption, u"Options");
}

// ---- the pages' rules

TEST_F(OptionsTest, ColourModesEnableTheirColourLists) {
  // No page step is needed, since an empty store opens on the layer page. Colouring borders by
  // lineweight frees the thin and thick lists but not the regular one, which follows the text
  // mode.
  ui.Click(IDC_BORDER_BY_LINEWEIGHT).Do([&](CDialog& d) {
    auto& lc = dynamic_cast<COptionsSheet&>(d).m_layerColorPage;
    EXPECT_TRUE(lc.m_cbThinColor.IsWindowEnabled());
    EXPECT_TRUE(lc.m_cbThickColor.IsWindowEnabled());
    EXPECT_FALSE(lc.m_cbRegularColor.IsWindowEnabled());
  });
  ui.Click(IDC_BORDER_BY_LAYER).Do([&](CDialog& d) {
    EXPECT_FALSE(dynamic_cast<COptionsSheet&>(d).m_layerColorPage.m_cbThinColor.IsWindowEnabled());
  });
  // The click has to come first: the bold list is disabled until the text is coloured by font
  // style.
  ui.Click(IDC_TEXT_BY_FONT_STYLE).Select(IDC_BOLD_COLOR, 4).PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  EXPECT_EQ(Int(u"LineClrOpt"), 0u);
  EXPECT_EQ(Int(u"TextClrOpt"), 2u);
  // Row 4 is stored as 5, because the rows count from 0 and the stored colours from 1.
  EXPECT_EQ(Int(u"BoldColorIndex"), 5u);
}

TEST_F(OptionsTest, StoredLayerAndColourValuesShowAsTheStoreMeansThem) {
  CRegistry::WriteProfileString(kGlobalSection, u"BorderLayer", u"*");
  CRegistry::WriteProfileString(kGlobalSection, u"TextLayer", u"Notes");
  // The three values probe the edges of the 256 rows. 0 would be row -1 and shows as row 0, 256 is
  // the last row, 255, and 300 has no row.
  CRegistry::WriteProfileInt(kGlobalSection, u"ThinColorIndex", 0);
  CRegistry::WriteProfileInt(kGlobalSection, u"ThickColorIndex", 256);
  CRegistry::WriteProfileInt(kGlobalSection, u"RegularColorIndex", 300);
  ui.Do([&](CDialog& d) {
    auto& lc = dynamic_cast<COptionsSheet&>(d).m_layerColorPage;
    EXPECT_EQ(lc.m_cbBorderLayer.GetWindowText(), u"");
    EXPECT_EQ(lc.m_cbTextLayer.GetWindowText(), u"Notes");
    EXPECT_EQ(lc.m_cbThinColor.GetCurSel(), 0);
    EXPECT_EQ(lc.m_cbThickColor.GetCurSel(), 255);
    EXPECT_EQ(lc.m_cbThickColor.GetWindowText(), u"ByLayer");
    EXPECT_EQ(lc.m_cbRegularColor.GetCurSel(), -1);  // no such colour: no selection
  });
  ui.PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  EXPECT_EQ(Str(u"BorderLayer"), u"*");
  // Without a selection the row is -1, and -1 + 1 gives 0. Confirming the sheet therefore replaces
  // the 300 instead of keeping it.
  EXPECT_EQ(Int(u"RegularColorIndex"), 0u);
}

TEST_F(OptionsTest, TheAutoCadTableReshapesTheOtherPages) {
  // One click on the object page changes controls of the layer page and the insertion point switch
  // of the last page at once, while the object page stays active.
  ui.SelectPage(kObjectPage).Click(IDC_TABLE_ACAD).Do([&](CDialog& d) {
    auto& sheet = dynamic_cast<COptionsSheet&>(d);
    CObjectPage& o = sheet.m_objectPage;
    for (int id : {IDC_IMPORT_BORDER, IDC_IMPORT_TEXT, IDC_IMPORT_PATTERN, IDC_IMPORT_SHADING, IDC_IMPORT_AUTOSHAPE,
                   IDC_IMPORT_PICTURE, IDC_IMPORT_CHART, IDC_IMPORT_FORM_CONTROL, IDC_IMPORT_WHITE_BORDER,
                   IDC_IMPORT_WHITE_SHADING})
      EXPECT_FALSE(o.GetDlgItem(id)->IsWindowVisible()) << id;
    for (int id : {IDC_TABLE_HAS_TITLE, IDC_TABLE_HAS_HEADER, IDC_TABLE_STYLE_TEXT_ALIGN})
      EXPECT_TRUE(o.GetDlgItem(id)->IsWindowVisible()) << id;
    // These stay in view but disabled, unlike the import boxes above, which are hidden.
    for (int id : {IDC_BORDER_POLYLINE, IDC_BORDER_LINE, IDC_ACAD_FONT, IDC_EXCEL_FONT})
      EXPECT_FALSE(o.GetDlgItem(id)->IsWindowEnabled()) << id;
    CLayerColorPage& lc = sheet.m_layerColorPage;
    EXPECT_EQ(lc.GetDlgItem(IDC_BORDER_BY_LAYER)->GetWindowText(), u"Table Style");
    EXPECT_EQ(lc.GetDlgItem(IDC_TEXT_BY_LAYER)->GetWindowText(), u"Table Style");
    EXPECT_EQ(lc.GetDlgItem(IDC_FILL_COLOR_BY_LAYER)->GetWindowText(), u"Apply Table Style's Fill Color");
    EXPECT_FALSE(lc.m_cbFillLayer.IsWindowEnabled());
    EXPECT_EQ(sheet.m_otherPage.m_bInsertionPointSwitch, 0);
  });
  ui.Click(IDC_TABLE_HAS_HEADER).PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  EXPECT_EQ(Int(u"TableObjOpt"), 1u);
  // Title and header both start ticked, so the single click stores 0 for the header, and the
  // untouched title stores 1.
  EXPECT_EQ(Int(u"TableHasHeader"), 0u);
  EXPECT_EQ(Int(u"TableHasTitle"), 1u);
}

TEST_F(OptionsTest, BorderAndShadingTakeTheirWhiteFlagsAlong) {
  // The white flag is ticked first so that there is something to lose: unticking Border must both
  // clear and disable it.
  ui.SelectPage(kObjectPage).Click(IDC_IMPORT_WHITE_BORDER).Click(IDC_IMPORT_BORDER).Do([&](CDialog& d) {
    CObjectPage& o = dynamic_cast<COptionsSheet&>(d).m_objectPage;
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_IMPORT_WHITE_BORDER), 0u);
    EXPECT_FALSE(o.GetDlgItem(IDC_IMPORT_WHITE_BORDER)->IsWindowEnabled());
  });
  // Ticking Border again gives the white box back for use but does not restore its tick.
  ui.Click(IDC_IMPORT_BORDER).Do([&](CDialog& d) {
    CObjectPage& o = dynamic_cast<COptionsSheet&>(d).m_objectPage;
    EXPECT_TRUE(o.GetDlgItem(IDC_IMPORT_WHITE_BORDER)->IsWindowEnabled());
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_IMPORT_WHITE_BORDER), 0u);
  });
  ui.Click(IDC_IMPORT_SHADING).Click(IDC_IMPORT_FORM_CONTROL).PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  // Border was clicked twice and is on again. Shading drops 0x08 from the default, 0x7F - 0x08 =
  // 0x77, and the form controls add 0x100, which makes 0x177.
  EXPECT_EQ(Int(u"ImportObj"), static_cast<UINT>(0x7F & ~0x08) | 0x100u);
}

TEST_F(OptionsTest, AStoredMaskSpreadsOverTheFlags) {
  // Nine bits are set: 0x7F for the seven default boxes, 0x100 for form controls, and the 0x80
  // left over is Mask Text.
  CRegistry::WriteProfileInt(kGlobalSection, u"ImportObj", 0x1FF);
  CRegistry::WriteProfileInt(kGlobalSection, u"ActivePageIndex", kObjectPage);
  ui.Do([&](CDialog& d) {
    CObjectPage& o = dynamic_cast<COptionsSheet&>(d).m_objectPage;
    EXPECT_EQ(o.m_bMaskText, 1);
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_IMPORT_FORM_CONTROL), 1u);
    // The white flags stay off although every bit of the mask is set, because they are stored
    // apart from it.
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_IMPORT_WHITE_BORDER), 0u);
    EXPECT_EQ(o.IsDlgButtonChecked(IDC_IMPORT_WHITE_SHADING), 0u);
  });
  ui.PressOk();
  RunOptionsSheet(0);
  EXPECT_EQ(Int(u"ImportObj"), 0x1FFu);  // Mask Text kept, though never shown
  ExpectNoProblems();
}

TEST_F(OptionsTest, ChoosingAScaleFillsTheRatioAndTypingMakesItCustom) {
  // Row 10 is 1:50, which puts 1 and 50 into the two ratio boxes.
  ui.SelectPage(kScalePage).Select(IDC_CELL_SCALE_LIST, 10).Do([&](CDialog& d) {
    CScalePage& s = dynamic_cast<COptionsSheet&>(d).m_scalePage;
    EXPECT_EQ(s.m_cbCellScale.GetWindowText(), u"1:50");
    EXPECT_EQ(s.GetDlgItem(IDC_CELL_DRAWING_UNITS)->GetWindowText(), u"1");
    EXPECT_EQ(s.GetDlgItem(IDC_CELL_EXCEL_POINTS)->GetWindowText(), u"50");
  });
  // A typed value no longer matches the chosen row, so the list goes back to row 0, the custom
  // entry. The 50 stays, and the ratio is now 2 to 50.
  ui.Type(IDC_CELL_DRAWING_UNITS, u"2").Do([&](CDialog& d) {
    EXPECT_EQ(dynamic_cast<COptionsSheet&>(d).m_scalePage.m_cbCellScale.GetCurSel(), 0);
  });
  // The text list is disabled under autofit, so the click must precede the choice. Row 24 stands
  // for a quarter inch to the foot: 12 / 0.25 = 48 points for one unit.
  ui.Click(IDC_TEXT_SCALE).Select(IDC_TEXT_SCALE_LIST, 24).Do([&](CDialog& d) {
    CScalePage& s = dynamic_cast<COptionsSheet&>(d).m_scalePage;
    EXPECT_EQ(s.m_cbTextScale.GetWindowText(), u"1/4\" = 1'0\"");
    EXPECT_EQ(s.GetDlgItem(IDC_TEXT_EXCEL_POINTS)->GetWindowText(), u"48");
    EXPECT_EQ(s.GetDlgItem(IDC_CELL_DRAWING_UNITS)->GetWindowText(), u"2");  // typed, kept
    EXPECT_TRUE(s.GetDlgItem(IDC_CELL_AUTOFIT)->IsWindowEnabled());
  });
  ui.PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  // Row 0 is stored with the typed ratio, so the custom scale can be shown again from the two
  // values.
  EXPECT_EQ(Int(u"CellScaleIndex"), 0u);
  EXPECT_EQ(Str(u"CellDrawingUnits"), u"2");
  EXPECT_EQ(Str(u"CellExcelPoints"), u"50");
  EXPECT_EQ(Int(u"FontScaleOpt"), 1u);
  EXPECT_EQ(Int(u"FontScaleIndex"), 24u);
  EXPECT_EQ(Str(u"FontExcelPoints"), u"48");
}

TEST_F(OptionsTest, AStoredScaleRowBeyondTheTableLeavesNoSelection) {
  // The list has 32 rows, 0 to 31, so 40 points past its end.
  CRegistry::WriteProfileInt(kGlobalSection, u"CellScaleIndex", 40);
  ui.SelectPage(kScalePage).Do([&](CDialog& d) {
    EXPECT_EQ(dynamic_cast<COptionsSheet&>(d).m_scalePage.m_cbCellScale.GetCurSel(), -1);
  });
  ui.PressOk();
  RunOptionsSheet(0);
  // With nothing selected, confirming stores 1; neither the old 40 nor the list's -1 survives.
  EXPECT_EQ(Int(u"CellScaleIndex"), 1u);
  ExpectNoProblems();
}

TEST_F(OptionsTest, LineSpacingKeepsItsSignAndRange) {
  struct Case {
    const char16_t* typed;
    bool paragraph;
    // 0.5 and 3 are accepted, 0.25 and 5 are not. A value out of range becomes 1.16, not the 1.5
    // stored before, and still gets the sign of the Paragraph box: 0.25 without Paragraph is
    // stored as -1.16.
    const char16_t* stored;
  } cases[] = {{u"5", true, u"1.16"}, {u"0.25", false, u"-1.16"}, {u"2.5", true, u"2.5"}, {u"0.5", true, u"0.5"},
               {u"3", false, u"-3"}};
  for (const Case& c : cases) {
    // Written anew in each pass, because the pass before stored its own value. The positive sign
    // ticks Paragraph, so one click below is enough to untick it.
    CRegistry::WriteProfileString(kGlobalSection, u"LineSpacing", u"1.5");  // Paragraph on
    ui.SelectPage(kOtherPage).Type(IDC_LINE_SPACING, c.typed);
    if (!c.paragraph) ui.Click(IDC_PARAGRAPH);
    ui.PressOk();
    RunOptionsSheet(0);
    EXPECT_EQ(Str(u"LineSpacing"), CString(c.stored)) << CString(c.typed).ToUtf8();
  }
  ExpectNoProblems();
}

TEST_F(OptionsTest, ClearedDescenderCharactersKeepTheStoredOnes) {
  CRegistry::WriteProfileString(kGlobalSection, u"ShiftChar", u"gy");
  // The character box is disabled unless this option is on.
  CRegistry::WriteProfileInt(kGlobalSection, u"HasShiftChar", 1);
  ui.SelectPage(kOtherPage).Type(IDC_DESCENDER_CHARS, u"").PressOk();
  RunOptionsSheet(0);
  EXPECT_EQ(Str(u"ShiftChar"), u"gy");
  // The blanks around the characters are cut off before storing, so this becomes "pq". The run
  // starts from the "gy" that the first one kept.
  ui.SelectPage(kOtherPage).Type(IDC_DESCENDER_CHARS, u"  pq ").PressOk();
  RunOptionsSheet(0);
  EXPECT_EQ(Str(u"ShiftChar"), u"pq");
  ExpectNoProblems();
}

TEST_F(OptionsTest, TheFolderBrowserFillsThePicturesFolder) {
  // The rotation is typed before browsing to show that filling in the chosen folder does not throw
  // away other entries of the page that are not stored yet.
  ui.SelectPage(kOtherPage).Type(IDC_ROTATION, u"30").Click(IDC_BROWSE_FOLDER);
  // Answers the folder browser that the click opens, so it has to be the next step in the queue.
  ui.ChooseFolder(CPath("pics"));
  ui.Do([&](CDialog& d) {
    COtherPage& o = dynamic_cast<COptionsSheet&>(d).m_otherPage;
    EXPECT_EQ(o.GetDlgItem(IDC_PICTURES_FOLDER)->GetWindowText(), CPath("pics"));
    EXPECT_EQ(o.GetDlgItem(IDC_ROTATION)->GetWindowText(), u"30");
  });
  ui.PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  // Must hold before the first chooser is read, since indexing an empty list is undefined.
  ASSERT_FALSE(ui.Choosers().empty());
  EXPECT_EQ(ui.Choosers()[0].title, u"Pick a Directory");
  EXPECT_EQ(Str(u"PicturesFolder"), CPath("pics"));
  EXPECT_EQ(Str(u"RotationDegree"), u"30");
}

TEST_F(OptionsTest, ARelativePicturesFolderIsCreatedBelowTheDrawingFolder) {
  std::filesystem::create_directories(m_dir / "drawings");
  CRegistry::WriteProfileString(kGlobalSection, u"CurDrawingFolder", CPath("drawings"));
  // The relative name is joined to the drawing folder for creating the directory, but it is stored
  // as typed.
  ui.SelectPage(kOtherPage).Type(IDC_PICTURES_FOLDER, u"Pics").PressOk();
  RunOptionsSheet(0);
  EXPECT_TRUE(std::filesystem::is_directory(m_dir / "drawings" / "Pics"));
  EXPECT_EQ(Str(u"PicturesFolder"), u"Pics");
  // Without a drawing folder nothing is created, and the values are stored.
  CRegistry::WriteProfileString(kGlobalSection, u"CurDrawingFolder", u"");
  ui.SelectPage(kOtherPage).Type(IDC_PICTURES_FOLDER, u"Other").PressOk();
  RunOptionsSheet(0);
  EXPECT_EQ(Str(u"PicturesFolder"), u"Other");
  EXPECT_FALSE(std::filesystem::exists(m_dir / "Other"));
  ExpectNoProblems();
}

// ---- validation: each message for its entry, and the page stays where the user is

struct Refusal {
  // Becomes the end of the test's name, so it must be unique among the cases and made of letters,
  // digits or underscores, as GoogleTest demands.
  const char* name;
  int page;
  int control;
  // An owning string rather than a pointer, because the overlong folder is put together at run
  // time.
  std::u16string typed;
  std::u16string message;
  const char16_t* untouched;  // a value of the page that must not be stored
};

// Adds the parameter to the existing fixture. WithParamInterface is the mixin for this;
// TestWithParam would bring in a second Test base.
class OptionsValidation : public OptionsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OptionsValidation, TheMessageComesAndThePageStaysActive) {
  const Refusal& r = GetParam();
  // The drawing folder really exists, so a missing parent cannot be the reason for a refusal here.
  std::filesystem::create_directories(m_dir / "drawings");
  CRegistry::WriteProfileString(kGlobalSection, u"CurDrawingFolder", CPath("drawings"));
  // The message box opens while OK is being handled, so its answer is queued directly behind the
  // press.
  ui.SelectPage(r.page).Type(r.control, CString(r.typed)).PressOk().Answer(IDOK);
  // Both start at values the checks below reject, so they fail if the callback does not run.
  int activeAfter = -1;
  bool ended = true;
  ui.Do([&](CDialog& d) {
    activeAfter = dynamic_cast<COptionsSheet&>(d).GetActiveIndex();
    ended = d.IsEnded();
  });
  // The refused OK left the sheet open. Without this step nothing would end it, and its result is
  // what RunOptionsSheet returns.
  ui.PressCancel();
  EXPECT_EQ(RunOptionsSheet(0), IDCANCEL);
  ExpectNoProblems();
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, CString(r.message));
  EXPECT_EQ(activeAfter, r.page);
  EXPECT_FALSE(ended);
  // A refused entry holds back the other values of its page too: the bad fill layer, for one, also
  // keeps LineClrOpt from being written.
  EXPECT_EQ(Str(r.untouched), u"<missing>");
}

const std::u16string kLayerMessage =
    u"Invalid characters in layer name.\n\nThe following characters are not valid in layer names:\n<>/\":?*|,=`";

// Some cases sit at a limit. 0.0000001 is above zero but too small to count as positive, and the
// long folder has 1 + 259 = 260 characters, one more than is accepted. The function at the end
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    EveryMessage, OptionsValidation,
    ::testing::Values(
        Refusal{"LayerComma", kLayerPage, IDC_BORDER_LAYER, u"A,B", kLayerMessage, u"BorderLayer"},
        Refusal{"LayerBackquote", kLayerPage, IDC_FILL_LAYER, u"x`", kLayerMessage, u"LineClrOpt"},
        Refusal{"LayerQuote", kLayerPage, IDC_IMAGE_LAYER, u"a\"b", kLayerMessage, u"ImageLayer"},
        Refusal{"NotANumber", kScalePage, IDC_CELL_EXCEL_POINTS, u"seventy", u"Please enter a number.", u"CellScaleOpt"},
        Refusal{"TinyDrawingUnits", kScalePage, IDC_CELL_DRAWING_UNITS, u"0.0000001",
                u"Please enter a positive real in drawing units field.", u"CellDrawingUnits"},
        Refusal{"NegativePoints", kScalePage, IDC_CELL_EXCEL_POINTS, u"-72",
                u"Please enter a positive real in Excel points field.", u"CellExcelPoints"},
        Refusal{"RotationText", kOtherPage, IDC_ROTATION, u"ninety", u"Please enter a number.", u"RotationDegree"},
        Refusal{"EmptyFolder", kOtherPage, IDC_PICTURES_FOLDER, u"", u"Please enter a valid path.", u"PicturesFolder"},
        Refusal{"LongFolder", kOtherPage, IDC_PICTURES_FOLDER, std::u16string(u"/") + std::u16string(259, u'p'),
                u"Please enter a valid path.", u"PicturesFolder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsTest, ARelativeFolderWhoseParentIsMissingIsRefused) {
  // Creating the folder makes just its last part, so a missing parent is an error and "Pics"
  // cannot be made.
  CRegistry::WriteProfileString(kGlobalSection, u"CurDrawingFolder", CPath("drawings"));  // does not exist
  ui.SelectPage(kOtherPage).Type(IDC_PICTURES_FOLDER, u"Pics").PressOk().Answer(IDOK).PressCancel();
  RunOptionsSheet(0);
  ExpectNoProblems();
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, u"Failed to create " + CPath("drawings") + u"/Pics");
  EXPECT_EQ(Str(u"PicturesFolder"), u"<missing>");
}

TEST_F(OptionsTest, APicturesFolderOf259CharactersIsAccepted) {
  // 1 + 258 = 259 characters, the longest path accepted. Common Linux file systems limit a single
  // name to 255 bytes, so acceptance cannot depend on this folder existing.
  const CString folder = CString(u"/") + CString(u'p', 258);
  ui.SelectPage(kOtherPage).Type(IDC_PICTURES_FOLDER, folder).PressOk();
  RunOptionsSheet(0);
  ExpectNoProblems();
  EXPECT_EQ(Str(u"PicturesFolder"), folder);
}

TEST_F(OptionsTest, ARefusingPageLetsTheOthersStoreTheirs) {
  // The bad layer name does not stop the change of page; it is refused when OK is pressed. By then
  // the other page stores its rotation, and the later Cancel does not take that back.
  ui.Type(IDC_TEXT_LAYER, u"A|B").SelectPage(kOtherPage).Type(IDC_ROTATION, u"15").PressOk().Answer(IDOK).PressCancel();
  RunOptionsSheet(0);
  ExpectNoProblems();
  EXPECT_EQ(Str(u"RotationDegree"), u"15");
  EXPECT_EQ(Str(u"TextLayer"), u"<missing>");
  // A backslash is a character layer names may hold.
  ui.SelectPage(kLayerPage).Type(IDC_TEXT_LAYER, u"A\\B").PressOk();
  RunOptionsSheet(0);
  EXPECT_EQ(Str(u"TextLayer"), u"A\\B");
}

TEST_F(OptionsTest, CancelWritesNothing) {
  ui.Type(IDC_BORDER_LAYER, u"Walls").SelectPage(kOtherPage).Type(IDC_ROTATION, u"15").PressCancel();
  RunOptionsSheet(0);
  ExpectNoProblems();
  EXPECT_EQ(Str(u"BorderLayer"), u"<missing>");
  EXPECT_EQ(Str(u"RotationDegree"), u"<missing>");
  // Not even the page index is written, although the user had moved to another page.
  EXPECT_EQ(Int(u"ActivePageIndex"), 0xDEADu);
}

// ---- the Japanese templates

TEST_F(OptionsTest, AJapaneseUserGetsTheJapaneseTemplates) {
  // Replaces the English set by SetUp and has to come before the sheet is built. TearDown clears
  // it for the next test.
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  ui.Do([&](CDialog& d) {
    const auto& tabs = d.GetDlgItem(AFX_IDC_TAB_CONTROL)->State().items;
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_EQ(tabs[0], u"画層と色");
    EXPECT_EQ(tabs[1], u"スケール");
    EXPECT_EQ(tabs[2], u"オブジェクトとフォントマップ");
    EXPECT_EQ(tabs[3], u"その他");
    EXPECT_EQ(d.GetDlgItem(IDC_TEMPLATE_BUTTON)->GetWindowText(), u"テンプレート");
    auto& lc = dynamic_cast<COptionsSheet&>(d).m_layerColorPage;
    EXPECT_EQ(lc.GetDlgItem(IDC_BORDER_ACI)->GetWindowText(), u"Excel の色");
    EXPECT_EQ(lc.GetDlgItem(IDC_TEXT_BY_FONT_STYLE)->GetWindowText(), u"フォントスタイルによって");
    // The captions the table mode sets are English in both languages.
    EXPECT_EQ(lc.GetDlgItem(IDC_FILL_COLOR_BY_LAYER)->GetWindowText(), u"Fill Color By Layer");
  });
  ui.SelectPage(kOtherPage).Do([&](CDialog& d) {
    COtherPage& o = dynamic_cast<COptionsSheet&>(d).m_otherPage;
    EXPECT_EQ(o.GetDlgItem(IDC_PARAGRAPH)->GetWindowText(), u"段落");
    EXPECT_EQ(o.m_cbLinkPathType.GetWindowText(), u"Full path");
  });
  // The button opens a menu, which must be dismissed before the sheet can take the Cancel.
  ui.Click(IDC_TEMPLATE_BUTTON).CancelMenu().PressCancel();
  RunOptionsSheet(0);
  ExpectNoProblems();
  ASSERT_EQ(ui.Menus().size(), 1u);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ui.Menus()[0].texts, (std::vector<CString>{u"ロード", u"保存"}));
}

// The handler below captures nothing, so it reaches its messages through this global.
std::vector<std::u16string> g_shellMessages;

TEST_F(OptionsTest, HelpOpensTheHelpFileBesideTheModule) {
  // The list outlives a single test, so a repeated run would otherwise count the old messages as
  // well.
  g_shellMessages.clear();
  SetShellMessageHandler([](const std::u16string& text) { g_shellMessages.push_back(text); });
  ui.Click(IDHELP).PressCancel();
  RunOptionsSheet(0);
  // Removed before the checks: an ASSERT that returns early must not leave the handler installed
  // for later tests.
  SetShellMessageHandler(nullptr);
  ExpectNoProblems();
  // This module is the test program: no help file beside it, which the shell says, naming it.
  char self[4096] = {};
  // readlink adds no terminator. The zeroed buffer, filled to at most one byte less than its size,
  // keeps the path a proper string.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string expected = (std::filesystem::path(self).parent_path() / "Quillgrid.chm").string();
  ASSERT_EQ(g_shellMessages.size(), 1u);
  // Looks for the path anywhere in the message, so the wording around it may change.
  EXPECT_NE(CString(g_shellMessages[0]).ToUtf8().find(expected), std::string::npos) << CString(g_shellMessages[0]).ToUtf8();
}

TEST_F(OptionsTest, TheUsersLocaleChoosesTheLanguage) {
  // Drops the English override from SetUp; with 0 the environment decides the language.
  mfc::SetUiLanguageOverride(0);
  const char* old = std::getenv("LC_ALL");
  // Copied at once, because the setenv calls below may invalidate the pointer that getenv
  // returned.
  const std::string saved = old ? old : "";
  // German stands for a language without templates of its own, which gets the English ones.
  for (const auto& [locale, first] : {std::pair<const char*, const char16_t*>{"ja_JP.UTF-8", u"画層と色"}, {"de_DE.UTF-8", u"Layer && Color"}}) {
    setenv("LC_ALL", locale, 1);
    CString tab;
    ui.Do([&](CDialog& d) { tab = d.GetDlgItem(AFX_IDC_TAB_CONTROL)->State().items[0]; }).PressCancel();
    RunOptionsSheet(0);
    // EXPECT rather than ASSERT, so a failure still reaches the lines that restore the
    // environment.
    EXPECT_EQ(tab, CString(first)) << locale;
  }
  // The environment belongs to the whole process, so later tests would inherit the last locale. An
  // empty value is treated like an unset one, as locale lookup does.
  if (saved.empty()) unsetenv("LC_ALL");
  else setenv("LC_ALL", saved.c_str(), 1);
  ExpectNoProblems();
}

}  // namespace
