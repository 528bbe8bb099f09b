// quillgrid options as a user runs it: --show, --save, --load and the sheet itself, each against
// a registry and a home folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "options/tests/own_profile.h"
#include "app/tests/process.h"
#include "options/registry.h"
#include "platform/win/registry.h"

namespace fs = std::filesystem;

namespace {

// The tests write options through CRegistry in their own process and then start the real program,
// so every check depends on both sides seeing the same registry values.
class OptionsCommand : public qg::test::OwnProfileTest {
 protected:
  OptionsCommand() : OwnProfileTest("qg-options-cmd-") {}
  // The base SetUp runs first, then the environment is changed for the programs started later.
  // With both display variables gone there is no X11 or Wayland display to open a window on, and
  // LANG=C goes with the English messages the tests compare.
  void SetUp() override {
    OwnProfileTest::SetUp();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("LANG", "C", 1);
  }
  using Result = qg::test::Finished;
  // Runs the program in the test's folder.
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), QG_QUILLGRID_EXE);
    // The counter gives each run in a test its own path, run0, then run1, so a second run does not
    // reuse the first one's. The last argument makes m_dir the working folder, which is why a bare
    // "office.opt" is later found at m_dir / "office.opt".
    return qg::test::Run(args, (m_dir / ("run" + std::to_string(m_runs++))).string(), m_dir.string());
  }
  // The line --show prints for an option.
  static std::string LineOf(const std::string& out, const std::string& name) {
    // The two spaces before the name and the one after it keep a name from matching inside a
    // longer one. An option that is not listed gives an empty string, in which any later search
    // fails. If the last line has no newline, the npos length simply makes substr run to the end.
    const std::size_t at = out.find("  " + name + " ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
  }

  int m_runs = 0;
};

TEST_F(OptionsCommand, ShowTellsEveryValueAndWhereItCameFrom) {
  CRegistry::WriteProfileString(kGlobalSection, u"BorderLayer", u"Walls");
  CRegistry::WriteProfileInt(kGlobalSection, u"ImportObj", 0x35F);
  Result r = Run({"options", "--show"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("edits the global section"), std::string::npos);
  for (const char* page : {"\nLayer & Color\n", "\nScale\n", "\nObject & Font Map\n", "\nOther\n"})
    EXPECT_NE(r.out.find(page), std::string::npos) << page;
  EXPECT_NE(LineOf(r.out, "BorderLayer").find("\"Walls\""), std::string::npos) << r.out;
  EXPECT_NE(LineOf(r.out, "BorderLayer").find("global"), std::string::npos);
  // 0x35F is 3*256 + 5*16 + 15 = 863; the value is expected in decimal.
  EXPECT_NE(LineOf(r.out, "ImportObj").find("863"), std::string::npos);
  EXPECT_NE(LineOf(r.out, "LineClrOpt").find("default"), std::string::npos);
  EXPECT_NE(LineOf(r.out, "LineSpacing").find("\"-1.16\""), std::string::npos);
  EXPECT_NE(LineOf(r.out, "ShiftChar").find("\"gjqpy\""), std::string::npos);

  // While the companion offers current options, the section-bound values come from them.
  CRegistry::WriteProfileInt(kGlobalSection, u"FuncState", 1);
  // Only TextLayer is put in the current section. BorderLayer still holds "Walls" in the global
  // one, so the "default" expected for it below proves that a missing value does not fall back to
  // the global section.
  CRegistry::WriteProfileString(kCurrentOptionsSection, u"TextLayer", u"Current");
  r = Run({"options", "--show"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("edits the current options section"), std::string::npos);
  EXPECT_NE(LineOf(r.out, "TextLayer").find("current options"), std::string::npos) << r.out;
  EXPECT_NE(LineOf(r.out, "BorderLayer").find("default"), std::string::npos);       // not in the current section
  EXPECT_NE(LineOf(r.out, "PicturesFolder").find("default"), std::string::npos);
}

TEST_F(OptionsCommand, SaveAndLoadCarryTheOptionsThroughAFile) {
  CRegistry::WriteProfileString(kGlobalSection, u"BorderLayer", u"Walls");
  CRegistry::WriteProfileInt(kGlobalSection, u"LineClrOpt", 2);
  CRegistry::WriteProfileInt(kGlobalSection, u"ThickColorIndex", 3);
  CRegistry::WriteProfileString(kGlobalSection, u"CellExcelPoints", u"50");
  CRegistry::WriteProfileInt(kGlobalSection, u"TableObjOpt", 1);
  CRegistry::WriteProfileString(kGlobalSection, u"RotationDegree", u"90");
  CRegistry::WriteProfileString(kGlobalSection, u"PicturesFolder", (m_dir / "pics").u16string().c_str());
  Result r = Run({"options", "--save", "office.opt"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "saved the options to office.opt\n");
  ASSERT_TRUE(fs::exists(m_dir / "office.opt"));

  // A null entry name deletes the whole section, so whatever is read after the load must have come
  // from the file. The fallbacks used below, an empty string and 0, differ from every saved value,
  // so a lost option cannot pass.
  CRegistry::WriteProfileString(kGlobalSection, nullptr, nullptr);
  r = Run({"options", "--load", "office.opt"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"BorderLayer", u""), u"Walls");
  EXPECT_EQ(CRegistry::GetProfileInt(kGlobalSection, u"LineClrOpt", 0), 2u);
  EXPECT_EQ(CRegistry::GetProfileInt(kGlobalSection, u"ThickColorIndex", 0), 3u);
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"CellExcelPoints", u""), u"50");
  EXPECT_EQ(CRegistry::GetProfileInt(kGlobalSection, u"TableObjOpt", 0), 1u);
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"RotationDegree", u""), u"90");
}

TEST_F(OptionsCommand, ARefusedFileChangesNothingAndSaysWhy) {
  CRegistry::WriteProfileString(kGlobalSection, u"BorderLayer", u"Kept");
  { std::ofstream(m_dir / "notes.opt") << "just some notes\n"; }
  Result r = Run({"options", "--load", "notes.opt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("This is not a valid options file."), std::string::npos) << r.err;
  // The file was named relative to the working folder, but the message must give its full path.
  EXPECT_NE(r.err.find((m_dir / "notes.opt").string() + ": it does not start with \"Quillgrid Options\"."), std::string::npos)
      << r.err;
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"BorderLayer", u""), u"Kept");
  r = Run({"options", "--load", "missing.opt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find((m_dir / "missing.opt").string() + " was not found."), std::string::npos) << r.err;
}

TEST_F(OptionsCommand, ALoadThatAPageRefusesStoresNothingAtAll) {
  CRegistry::WriteProfileString(kGlobalSection, u"BorderLayer", u"Walls");
  CRegistry::WriteProfileString(kGlobalSection, u"PicturesFolder", u"Pics");  // relative
  // Saving accepts the relative folder; it is refused only on loading.
  ASSERT_EQ(Run({"options", "--save", "relative.opt"}).code, 0);
  CRegistry::WriteProfileString(kGlobalSection, nullptr, nullptr);
  // This has to follow the clearing of the section, which would erase it. The relative "Pics" is
  // resolved against this folder, giving no/such/Pics under m_dir, and the test never creates its
  // parents.
  CRegistry::WriteProfileString(kGlobalSection, u"CurDrawingFolder", (m_dir / "no" / "such").u16string().c_str());
  const Result r = Run({"options", "--load", "relative.opt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Failed to create " + (m_dir / "no" / "such" / "Pics").string()), std::string::npos) << r.err;
  // The Layer & Color page accepted its values, but nothing is stored while another page refuses.
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"BorderLayer", u"<missing>"), u"<missing>");
  // The "<missing>" fallback tells an absent value from one stored as an empty string.
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"PicturesFolder", u"<missing>"), u"<missing>");
}

TEST_F(OptionsCommand, TheTerminalCannotRunTheSheet) {
  Result r = Run({"--ui", "terminal", "options"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the dialog \"Options\" cannot be shown here"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--show, --save and --load work here"), std::string::npos);
  // The fallback 77 comes back only if the refused sheet left no page index behind.
  EXPECT_EQ(CRegistry::GetProfileInt(kGlobalSection, u"ActivePageIndex", 77), 77u);  // nothing stored
  r = Run({"options", "--show", "--save", "x.opt"});
  // Two actions in one call give exit code 2, apart from the 1 of a command that was understood
  // but failed.
  EXPECT_EQ(r.code, 2);
}

}  // namespace
