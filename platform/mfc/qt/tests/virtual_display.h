// A virtual display for one process: Xvfb started with -displayfd (it picks a free display
// number, so processes run side by side), DISPLAY pointed at it (and QG_TEST_DISPLAY set, which
// tells the tests' isolated environment to keep it), stopped at exit or when the process dies.
// Used by the tests' main and by the screenshot tool.
#pragma once

#include <string>

namespace qttest {

struct DisplayStart {
  enum Status { kRunning, kAbsent, kFailed } status;
  std::string why;  // for kAbsent and kFailed
};

DisplayStart StartVirtualDisplay();
void StopVirtualDisplay();

}  // namespace qttest
