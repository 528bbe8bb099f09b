// WM_CLOSE never takes the companion window from under its owner: with a close handler the owner
// is told (and ends in its own time), without one the window refuses and keeps serving.
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/companion_window.h"
#include "companion/tests/isolation.h"
#include "link/messages.h"

namespace qg::companion::test {
namespace {

namespace fs = std::filesystem;

TEST(CompanionWindowClose, TheOwnerDecidesAndTheWindowKeepsServingUntilThen) {
  const fs::path dir = qg::test::IsolatedEnvironment::Root() / "out" / "close";
  fs::create_directories(dir);
  for (const bool withHandler : {false, true}) {
    CompanionWindow window;
    int closes = 0;
    if (withHandler) window.SetCloseHandler([&] { ++closes; });
    std::string error;
    ASSERT_TRUE(window.Create({(dir / "c.dxf").string(), "", "", {}}, &error)) << error;
    const HWND hwnd = window.Handle();
    EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(closes, withHandler ? 1 : 0);
    EXPECT_TRUE(IsWindow(hwnd)) << (withHandler ? "with" : "without") << " a handler";
    EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), hwnd);
    SendMessageW(hwnd, WM_TABLE_SIZE, 1, 1);
    EXPECT_EQ(window.MessagesReceived(), 1u) << "it still serves";
    EXPECT_TRUE(window.Destroy(&error)) << error;
    EXPECT_FALSE(IsWindow(hwnd));
  }
}

}  // namespace
}  // namespace qg::companion::test
