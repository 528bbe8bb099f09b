// The main of the graphical driver's tests: each test process starts its own virtual display
// (virtual_display.h), so that tests run in parallel and on machines without a display. Listing
// the tests starts none. Without Xvfb on the machine every test is skipped, saying so; an Xvfb
// that does not start fails the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/mfc/qt/tests/qt_test_support.h"
#include "platform/mfc/qt/tests/virtual_display.h"

namespace {

std::string g_skipReason;

bool Listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

}  // namespace

// Under AddressSanitizer: libxkbcommon-x11 copies the server's keymap names with strndup from
// buffers that are not terminated, which is allowed; the sanitizer's strndup check (with strict
// string checks) reads on to a terminator and reports it. Only that check is off here.
extern "C" const char* __asan_default_options() { return "intercept_strndup=0"; }

namespace qttest {

const std::string& SkipReason() { return g_skipReason; }

}  // namespace qttest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!Listing(argc, argv)) {
    const qttest::DisplayStart started = qttest::StartVirtualDisplay();
    if (started.status == qttest::DisplayStart::kAbsent) g_skipReason = started.why;
    if (started.status == qttest::DisplayStart::kFailed) {
      std::fprintf(stderr, "%s\n", started.why.c_str());
      return 1;
    }
  }
  const int rc = RUN_ALL_TESTS();
  qttest::StopVirtualDisplay();
  return rc;
}
