// SIGINT, SIGTERM and SIGHUP as a request to stop, taken one of two ways:
//
// - Now (convert): every temporary output file of the process is removed, so the files before
//   stay as they were, and the program ends at once with 128 + the signal and a message. The
//   handler runs on the thread that installed it (another thread that catches the signal passes
//   it on), so that thread, which writes the outputs, is stopped where it is.
// - AtNextWait (companion): the handler sets a flag that the message loop checks between its
//   waits, and cancels the outputs being written (qg_win::CancelOutputs), whose temporaries are
//   then removed by their writers; a capture is kept. The program then ends with StoppedBy.
#pragma once

namespace qg_app {

enum class StopMode { Now, AtNextWait };

// Installs the handlers (once; later calls do nothing). `command` names the program in the
// message ("convert").
void InstallStopSignals(StopMode mode, const char* command);
// True once a stop signal arrived.
bool StopRequested();
// The signal that asked to stop, or 0.
int StopSignal();
// The exit status for a program that stopped at StopSignal() (128 + the signal), after a message
// saying so on standard error.
int StoppedBy(const char* command);

}  // namespace qg_app
