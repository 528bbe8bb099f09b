#include "app/stop_signal.h"

#include <csignal>

namespace qg_app {
namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int signal) { g_stop = signal; }

}  // namespace

void InstallStopSignals() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait returns early and the loop sees the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
  }();
  (void)installed;
}

bool StopRequested() { return g_stop != 0; }
int StopSignal() { return g_stop; }

}  // namespace qg_app
