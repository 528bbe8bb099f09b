#include "platform/mfc/rc_parser.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Scripts and headers in memory, by name.
struct Files {
  std::map<std::string, std::string> files;
  mfc::ResourceFileResolver Resolver() {
    return [this](const std::string& from, const std::string& name, std::string& resolved, std::string& content) {
      for (const std::string& c : {mfc::JoinResourcePath(from, name), mfc::JoinResourcePath("", name)}) {
        auto it = files.find(c);
        if (it != files.end()) {
          resolved = c;
          content = it->second;
          return true;
        }
      }
      return false;
    };
  }
};

bool Parse(const std::string& text, std::vector<mfc::ResourceSet>& sets, std::string& error, Files* files = nullptr) {
  Files none;
  Files& f = files ? *files : none;
  return mfc::ParseResourceScript(text, "test.rc", f.Resolver(), sets, error);
}

TEST(RcParser, StringTableEscapesAndLanguages) {
  std::vector<mfc::ResourceSet> sets;
  std::string error;
  ASSERT_TRUE(Parse(R"(
    STRINGTABLE { 1, "a\tb\nc" 2 "say ""hi""" 3 L"\x3042\\" }
    LANGUAGE 0x411
    STRINGTABLE BEGIN 1 "日本語" END
  )", sets, error)) << error;
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].language, 1033);
  EXPECT_EQ(sets[0].strings.at(1), u"a\tb\nc");
  EXPECT_EQ(sets[0].strings.at(2), u"say \"hi\"");
  EXPECT_EQ(sets[0].strings.at(3), u"あ\\");
  EXPECT_EQ(sets[1].language, 1041);
  EXPECT_EQ(sets[1].strings.at(1), u"日本語");
}

TEST(RcParser, DialogStylesAndDefaults) {
  std::vector<mfc::ResourceSet> sets;
  std::string error;
  Files files;
  files.files["ids.h"] = "#pragma once\n#define IDD_X 130 // a dialog\n#define IDC_BAR (201)\n#define IDC_ALIAS IDC_BAR\n";
  ASSERT_TRUE(Parse(R"(#include "ids.h"
    IDD_X DIALOGEX 0, 0, 220, 38
    STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP
    FONT 8, "Microsoft Sans Serif", 400, 0, 0x1
    BEGIN
      CONTROL "", IDC_BAR, "msctls_progress32", PBS_SMOOTH | WS_BORDER, 7, 17, 206, 14
      LTEXT "Reading", 219, 7, 7, 206, 8, NOT WS_GROUP | SS_NOPREFIX
      CHECKBOX "c", IDC_ALIAS + 1, 1, 2, 3, 4, WS_DISABLED, WS_EX_CLIENTEDGE
    END
    Plain DIALOG 1, 2, 3, 4 CAPTION "Plain" BEGIN END
  )", sets, error, &files)) << error;
  const auto& d = sets.at(0).dialogs.at(0);
  EXPECT_EQ(d.name.id, 130u);
  EXPECT_EQ(d.name.symbol, u"IDD_X");
  EXPECT_EQ(d.style, DS_SETFONT | DS_MODALFRAME | WS_POPUP);
  EXPECT_EQ(d.fontFace, u"Microsoft Sans Serif");
  ASSERT_EQ(d.controls.size(), 3u);
  EXPECT_EQ(d.controls[0].id, 201);
  EXPECT_EQ(d.controls[0].className, u"msctls_progress32");
  EXPECT_EQ(d.controls[0].style, WS_CHILD | WS_VISIBLE | PBS_SMOOTH | WS_BORDER);
  EXPECT_EQ(d.controls[0].cx, 206);
  EXPECT_EQ(d.controls[1].style, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX);
  EXPECT_EQ(d.controls[2].id, 202);  // an expression over a symbol
  EXPECT_EQ(d.controls[2].style, WS_CHILD | WS_VISIBLE | BS_CHECKBOX | WS_TABSTOP | WS_DISABLED);
  EXPECT_EQ(d.controls[2].exStyle, WS_EX_CLIENTEDGE);
  const auto& plain = sets.at(0).dialogs.at(1);
  EXPECT_EQ(plain.name.name, u"Plain");
  EXPECT_EQ(plain.style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION);  // the defaults, and a caption bar
}

// A combo box's type is one of three values in the low two bits: the written one replaces the
// statement's default CBS_SIMPLE; without one the default stays.
TEST(RcParser, ComboBoxTypeReplacesTheDefault) {
  std::vector<mfc::ResourceSet> sets;
  std::string error;
  ASSERT_TRUE(Parse(R"(
    D DIALOGEX 0, 0, 100, 100
    BEGIN
      COMBOBOX 1, 0, 0, 50, 80, CBS_DROPDOWN | CBS_SORT
      COMBOBOX 2, 0, 0, 50, 80, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED
      COMBOBOX 3, 0, 0, 50, 80
      COMBOBOX 4, 0, 0, 50, 80, WS_VSCROLL | NOT WS_TABSTOP
      CONTROL "", 5, "ComboBox", CBS_DROPDOWN, 0, 0, 50, 80
    END
  )", sets, error)) << error;
  const auto& c = sets.at(0).dialogs.at(0).controls;
  ASSERT_EQ(c.size(), 5u);
  const DWORD base = WS_CHILD | WS_VISIBLE;
  EXPECT_EQ(c[0].style, base | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT);
  EXPECT_EQ(c[1].style, base | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED);
  EXPECT_EQ(c[2].style, base | WS_TABSTOP | CBS_SIMPLE);
  EXPECT_EQ(c[3].style, base | CBS_SIMPLE | WS_VSCROLL);
  EXPECT_EQ(c[4].style, base | CBS_DROPDOWN);
}

TEST(RcParser, FaultsNameTheLineAndTheProblem) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\"\nEND", "test.rc:3: string 1 defined twice"},
      {"STRINGTABLE BEGIN\n1 \"open\nEND", "test.rc:2: string not closed"},
      {"X DIALOG 0, 0, 1, 1\nSTYLE WS_NOPE\nBEGIN END", "test.rc:2: unknown symbol WS_NOPE"},
      {"X DIALOG 0, 0, 1, 1\nBEGIN\nBUTTONX \"a\", 1, 0, 0, 1, 1\nEND", "test.rc:3: unknown control BUTTONX"},
      {"X DIALOG 0, 0, 1\nBEGIN END", "test.rc:2: expected ',', found 'BEGIN'"},
      {"X DIALOG 0, 0, 1, 1\nBEGIN\nLTEXT \"a\", 1, 0, 0, 1, 1", "test.rc:3: dialog X not closed"},
      {"210 IMAGE \"missing.png\"", "test.rc:1: cannot find file \"missing.png\""},
      {"#include \"nothere.h\"\n", "test.rc:1: cannot find included file \"nothere.h\""},
      {"#ifdef X\n", "test.rc:1: unsupported directive #ifdef"},
      {"/* open comment", "test.rc:1: comment not closed"},
      {"X DIALOG 0,0,1,1 BEGIN ITEMS 5, \"a\" END", "test.rc:1: ITEMS for control 5, which is not defined above"},
      {"M MENU BEGIN MENUITEM \"a\", 1, BOLD END", "test.rc:1: unknown menu option 'BOLD'"},
      {"LANGUAGE 0", "test.rc:1: bad language 0"},
  };
  for (const auto& c : cases) {
    std::vector<mfc::ResourceSet> sets;
    std::string error;
    EXPECT_FALSE(Parse(c.script, sets, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

TEST(RcParser, IncludedFilesMayNotDefineResources) {
  Files files;
  files.files["bad.h"] = "STRINGTABLE BEGIN 1 \"x\" END\n";
  std::vector<mfc::ResourceSet> sets;
  std::string error;
  EXPECT_FALSE(Parse("#include \"bad.h\"\n", sets, error, &files));
  EXPECT_EQ(error, "test.rc:1: included file bad.h defines resources; include only headers");
}

TEST(RcParser, JoinResourcePathStaysInsideTheRoot) {
  EXPECT_EQ(mfc::JoinResourcePath("en/a.rc", "resource.h"), "en/resource.h");
  EXPECT_EQ(mfc::JoinResourcePath("en/a.rc", "../img/x.png"), "img/x.png");
  EXPECT_EQ(mfc::JoinResourcePath("a.rc", "../../../etc/passwd"), "etc/passwd");
  EXPECT_EQ(mfc::JoinResourcePath("", "./x//y.h"), "x/y.h");
}

}  // namespace
