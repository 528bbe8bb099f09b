// The registry database as a command meets it: a check at the start of a command that relies on
// it, and the notice that a command is waiting for another process's lock on it.
#pragma once

#include <string>

namespace qg_app {

// Opens the registry database and takes its write lock once (waiting for another process as
// every registry call does), so that a corrupt, unreadable or locked database is found before
// any work, with one message naming the file. False with *error set then.
bool CheckRegistry(std::string* error);

// From now on, a registry call that waits for another process's lock says so on stderr at once,
// naming the database file.
void ReportRegistryWaits();

}  // namespace qg_app
