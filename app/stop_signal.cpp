#include "app/stop_signal.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/win/output_file.h"

namespace qg_app {
namespace {

volatile std::sig_atomic_t g_stop = 0;
StopMode g_mode = StopMode::AtNextWait;
pid_t g_thread = 0;   // the thread that takes the signal in Now mode
char g_command[32] = {};

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

void Put(const char* s) {
  for (std::size_t n = std::strlen(s); n > 0;) {
    const ssize_t w = ::write(2, s, n);
    if (w <= 0) return;
    s += w;
    n -= std::size_t(w);
  }
}

// Only async-signal-safe calls here.
void OnStop(int signal) {
  if (g_mode == StopMode::AtNextWait) {
    g_stop = signal;
    qg_win::CancelOutputs();
    return;
  }
  if (::gettid() != g_thread) {
    ::tgkill(::getpid(), g_thread, signal);
    return;
  }
  qg_win::RemoveOutputTemporaries();
  Put("quillgrid ");
  Put(g_command);
  Put(": stopped by ");
  Put(SignalName(signal));
  Put("; the files being written were removed\n");
  ::_exit(128 + signal);
}

}  // namespace

void InstallStopSignals(StopMode mode, const char* command) {
  static const bool installed = [mode, command] {
    g_mode = mode;
    g_thread = ::gettid();
    std::snprintf(g_command, sizeof g_command, "%s", command);
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigfillset(&action.sa_mask);  // one handler at a time
    // Reads and writes in progress resume; the loop's waits are short, so it sees the flag soon.
    action.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    return true;
  }();
  (void)installed;
}

bool StopRequested() { return g_stop != 0; }
int StopSignal() { return g_stop; }

int StoppedBy(const char* command) {
  std::fprintf(stderr, "quillgrid %s: stopped by %s\n", command, SignalName(g_stop));
  return 128 + g_stop;
}

}  // namespace qg_app
