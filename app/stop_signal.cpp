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
    // Reads and writes in progress resume; the loop's waits are short, so it sees the flag soon.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
  }();
  (void)installed;
}

bool StopRequested() { return g_stop != 0; }
int StopSignal() { return g_stop; }

}  // namespace qg_app
