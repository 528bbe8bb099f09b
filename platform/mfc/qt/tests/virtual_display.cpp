// Starting and stopping the virtual display of a test process (see virtual_display.h).
#include "platform/mfc/qt/tests/virtual_display.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qttest {

namespace {

pid_t g_server = 0;

std::string FindXvfb() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/Xvfb";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

}  // namespace

DisplayStart StartVirtualDisplay() {
  const std::string xvfb = FindXvfb();
  if (xvfb.empty()) return {DisplayStart::kAbsent, "Xvfb is not installed"};
  int fds[2];
  if (pipe(fds) != 0) return {DisplayStart::kFailed, "pipe failed"};
  g_server = fork();
  if (g_server == 0) {
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the display goes with the process, even when it crashes
    const std::string fd = std::to_string(fds[1]);
    // 24-bit colour, no TCP: the local socket only.
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    StopVirtualDisplay();
    return {DisplayStart::kFailed, "Xvfb did not start"};
  }
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("QG_TEST_DISPLAY", "1", 1);  // a display of the test's own, which tests may use
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_ACCESSIBILITY", "0", 1);  // no accessibility bridge, no input method
  unsetenv("QT_IM_MODULE");
  return {DisplayStart::kRunning, {}};
}

void StopVirtualDisplay() {
  if (g_server > 0) {
    kill(g_server, SIGTERM);
    waitpid(g_server, nullptr, 0);
    g_server = 0;
  }
}

}  // namespace qttest
