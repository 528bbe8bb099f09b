// SIGINT and SIGTERM as a request to stop: the handler only sets a flag, which a message loop
// checks between its waits, so an import being received or a drawing being written finishes
// (or is abandoned through its temporary file) before the program ends.
#pragma once

namespace qg_app {

// Installs the handlers (once; later calls do nothing).
void InstallStopSignals();
// True once SIGINT or SIGTERM arrived.
bool StopRequested();
// The signal that asked to stop, or 0.
int StopSignal();

}  // namespace qg_app
