// Choosing the UI driver (--ui) through the real program, with and without a display: no display
// keeps the terminal; a display that cannot be reached does not stop a command that shows a
// window; --ui gui says why it cannot have its windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/tests/process.h"
#include "app/ui_choice.h"
#include "companion/tests/isolation.h"

namespace {

namespace fs = std::filesystem;
using qg::test::IsolatedEnvironment;
using qg::test::ScopedEnv;

const std::string kTable = QG_APP_FIXTURES "/table.xlsx";

std::string Stem(const char* name) {
  const fs::path d = IsolatedEnvironment::Root() / "out" / "ui_choice";
  fs::create_directories(d);
  return (d / name).string();
}

TEST(UiChoice, ParsesTheOptionsValues) {
  qg_app::UiChoice c = qg_app::UiChoice::Terminal;
  EXPECT_TRUE(qg_app::ParseUiChoice("gui", c));
  EXPECT_EQ(c, qg_app::UiChoice::Gui);
  EXPECT_TRUE(qg_app::ParseUiChoice("auto", c));
  EXPECT_EQ(c, qg_app::UiChoice::Auto);
  EXPECT_TRUE(qg_app::ParseUiChoice("terminal", c));
  EXPECT_EQ(c, qg_app::UiChoice::Terminal);
  EXPECT_FALSE(qg_app::ParseUiChoice("GUI", c));
  EXPECT_FALSE(qg_app::ParseUiChoice("", c));
}

TEST(UiChoice, GuiWithoutADisplaySaysSoAndFails) {
  ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "--ui", "gui", "convert", kTable, "-o", Stem("nodisplay.dxf")}, Stem("nodisplay"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("--ui gui: no display"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Stem("nodisplay.dxf")));
}

TEST(UiChoice, UnknownValueIsAUsageError) {
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--ui", "window"}, Stem("unknown"));
  EXPECT_EQ(r.code, 2);
}

TEST(UiChoice, AnUnreachableDisplayLeavesTheTerminalToAConversion) {
  // A display number no server has: the progress window's first showing loads the graphical
  // driver, which finds no display, and the terminal driver takes over.
  ScopedEnv display("DISPLAY", ":9973"), wayland("WAYLAND_DISPLAY", nullptr), platform("QT_QPA_PLATFORM", nullptr);
  const std::string dxf = Stem("unreachable.dxf");
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", kTable, "--sheet", "Data", "-o", dxf}, Stem("unreachable"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dxf));
  const auto gui = qg::test::Run({QG_QUILLGRID_EXE, "--ui", "gui", "convert", kTable, "-o", dxf}, Stem("unreachable-gui"));
  EXPECT_EQ(gui.code, 1);
  EXPECT_NE(gui.err.find("Qt cannot open the display"), std::string::npos) << gui.err;
}

TEST(UiChoice, TerminalIsTheTerminalEvenWithADisplay) {
  ScopedEnv display("DISPLAY", ":9973");
  const std::string dxf = Stem("terminal.dxf");
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "--ui", "terminal", "convert", kTable, "--sheet", "Data", "-o", dxf}, Stem("terminal"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("Qt"), std::string::npos) << r.err;  // Qt was never loaded
}

}  // namespace
