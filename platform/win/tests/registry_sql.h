// The registry database reached straight through SQLite, as another program may: keys past what
// the registry functions allow (deeper than 512 levels), and a lock held by another process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

namespace qg_test {

// Appends a chain of `levels` keys, each named `name` (upper case: stored and folded alike),
// below the key at `parentPath` ("Software\\Deep" below HKEY_CURRENT_USER, which must exist).
// Returns false when the database cannot be changed.
inline bool AppendKeyChain(const std::string& database, const std::string& parentPath, int levels,
                           const std::string& name) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_int64 parent = 2;  // HKEY_CURRENT_USER
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = upper(?2)", -1, &find,
                                nullptr) == SQLITE_OK;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?2)", -1, &insert,
                                nullptr) == SQLITE_OK;
  for (size_t start = 0; ok && start < parentPath.size();) {
    size_t end = parentPath.find('\\', start);
    std::string part = parentPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    sqlite3_bind_int64(find, 1, parent);
    sqlite3_bind_text(find, 2, part.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(find) == SQLITE_ROW;
    if (ok) parent = sqlite3_column_int64(find, 0);
    sqlite3_reset(find);
    start = end == std::string::npos ? parentPath.size() : end + 1;
  }
  for (int i = 0; ok && i < levels; ++i) {
    sqlite3_bind_int64(insert, 1, parent);
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    parent = sqlite3_last_insert_rowid(db);
  }
  sqlite3_finalize(find);
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Holds the database's write lock from a child process until *release is closed or holdMs have
// passed; returns once the child has the lock, with its pid (-1 when it could not take it).
inline pid_t HoldWriteLock(const std::string& path, int* release, int holdMs) {
  int ready[2], done[2];
  // Close-on-exec: a program the test starts meanwhile must not hold the release end open.
  if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(done[1]);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      _exit(2);
    }
    (void)!write(ready[1], "r", 1);
    pollfd p{done[0], POLLIN, 0};
    poll(&p, 1, holdMs);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char byte = 0;
  if (pid < 0 || read(ready[0], &byte, 1) != 1) pid = -1;
  close(ready[0]);
  *release = done[1];
  return pid;
}

}  // namespace qg_test
