// The registry over SQLite.
//
// Schema (user_version 1):
//   keys(id, parent, name, folded)     one row per key; the three hives are ids 1 to 3 with
//                                      parent 0; unique (parent, folded). Ids are never reused,
//                                      so a handle to a deleted key stays recognisably dead.
//   vals(key, name, folded, type, data) one row per value; unique (key, folded); the default
//                                      value has the empty name.
// Names are stored as UTF-8 as created; folded holds the folded name (registry_fold.h), which is
// what lookups and the enumeration order use.
//
// One connection per process, guarded by a recursive mutex; a call runs in a transaction of its
// own (BEGIN IMMEDIATE for writes), or in a savepoint inside a RegistryTransaction. A child made
// by fork() drops the parent's connection without touching it and opens its own.
#include "platform/win/registry.h"

#include "platform/win/registry_fold.h"
#include "base/utf.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr sqlite3_int64 kHiveClassesRoot = 1;
constexpr sqlite3_int64 kHiveCurrentUser = 2;
constexpr sqlite3_int64 kHiveLocalMachine = 3;
constexpr int kBusyTimeoutMs = qg_win::kLockWaitSeconds * 1000;
// Processes sharing the registry wait on each other for milliseconds all the time; a wait is
// told (RegSetWaitNotify) only once it has lasted this long.
constexpr int kWaitNoticeMs = 100;

// Thrown by the statement helpers; caught at every entry point and turned into a Win32 code.
struct SqlError {
  int code;
};
// Thrown to leave an entry point early with a Win32 code.
struct Win32Error {
  LONG code;
};

LONG MapSqliteError(int code, bool writing) {
  switch (code & 0xFF) {
    case SQLITE_NOMEM: return ERROR_OUTOFMEMORY;
    case SQLITE_BUSY: return ERROR_SHARING_VIOLATION;  // another process held the lock past the timeout
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_BADDB;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    default: return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

// The process-wide state, all guarded by g_mutex.
pthread_mutex_t g_mutex;
sqlite3* g_db = nullptr;
std::string g_pathOverride;
std::string g_openPath;  // the file g_db was opened from
RegWaitNotify g_waitNotify = nullptr;
// The wait in progress (calls are serialised by g_mutex, so there is at most one).
std::chrono::steady_clock::time_point g_waitStart;
bool g_waitTold = false;
// Never destroyed: the exit handler below may still finalize the statements after the static
// objects of this file are gone (the order of the two is not the same under every runtime).
std::map<std::string, sqlite3_stmt*>& g_statements = *new std::map<std::string, sqlite3_stmt*>;
int g_txDepth = 0;  // open transaction and savepoint levels
unsigned g_forkGeneration = 0;  // counts fork() children; a batch begun before belongs to the parent

struct KeyHandle {
  sqlite3_int64 id;
  REGSAM access;
  std::size_t depth;  // levels below the hive (0 for a hive)
};
std::unordered_map<ULONG_PTR, KeyHandle> g_handles;
ULONG_PTR g_nextHandle = 0x1000;

void InitMutex() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&g_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

void AtForkPrepare() { pthread_mutex_lock(&g_mutex); }
void AtForkParent() { pthread_mutex_unlock(&g_mutex); }
void AtForkChild() {
  // The parent's connection (and its locks and statements) must not be used or closed here.
  g_db = nullptr;
  g_statements.clear();
  g_txDepth = 0;
  ++g_forkGeneration;
  InitMutex();
}

void CloseDatabase();

// At exit the connection is closed (checkpointing and removing the WAL file) unless another
// thread is in a call.
void CloseAtExit() {
  if (pthread_mutex_trylock(&g_mutex) != 0) return;
  if (g_txDepth == 0) CloseDatabase();
  pthread_mutex_unlock(&g_mutex);
}

struct MutexInit {
  MutexInit() {
    InitMutex();
    pthread_atfork(AtForkPrepare, AtForkParent, AtForkChild);
    std::atexit(CloseAtExit);
  }
};
MutexInit g_mutexInit;

class Lock {
 public:
  Lock() { pthread_mutex_lock(&g_mutex); }
  ~Lock() { pthread_mutex_unlock(&g_mutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string ResolveDatabasePath() {
  if (!g_pathOverride.empty()) return g_pathOverride;
  if (const char* env = std::getenv("QUILLGRID_REGISTRY"); env && *env) return env;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    std::string home = HomeFolder();
    config = (home.empty() ? std::string(".") : home) + "/.config";
  }
  return config + "/quillgrid/registry.sqlite3";
}

// Creates every missing folder of path's parent with mode 0700.
void MakeParentFolders(const std::string& path) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string folder = path.substr(0, pos);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

void CloseDatabase() {
  for (auto& [sql, stmt] : g_statements) sqlite3_finalize(stmt);
  g_statements.clear();
  if (g_db) sqlite3_close_v2(g_db);
  g_db = nullptr;
}

void Exec(const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(g_db, sql, nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) throw SqlError{rc};
}

// The text of a pragma's first result.
std::string PragmaText(const char* name) {
  std::string sql = std::string("PRAGMA ") + name;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(g_db, sql.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) throw SqlError{rc};
  rc = sqlite3_step(stmt);
  std::string out;
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SqlError{rc};
  return out;
}

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, folded));"
    "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES"
    " (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),"
    " (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE');"
    "PRAGMA user_version = 1;";

// SQLite's busy handler: called while another connection holds the lock a statement needs, with
// count 0 at the start of each wait. Returns 0 to give up (the statement fails with SQLITE_BUSY).
int WaitForLock(void* /*unused*/, int count) {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (count == 0) {
    g_waitStart = now;
    g_waitTold = false;
  }
  const auto waited = duration_cast<milliseconds>(now - g_waitStart).count();
  if (waited >= kBusyTimeoutMs) return 0;
  if (!g_waitTold && waited >= kWaitNoticeMs) {
    g_waitTold = true;
    if (g_waitNotify) g_waitNotify(g_openPath);
  }
  // Short sleeps first: most waits end within a few milliseconds.
  static const int kSleepMs[] = {1, 2, 5, 10, 20, 50};
  const int sleep = count < 6 ? kSleepMs[count] : 50;
  usleep(static_cast<useconds_t>(std::min<long long>(sleep, kBusyTimeoutMs - waited)) * 1000);
  return 1;
}

// Opens the database on first use; throws Win32Error when it cannot be opened.
void EnsureDatabase() {
  if (g_db) return;
  std::string path = ResolveDatabasePath();
  MakeParentFolders(path);
  // Create the file ourselves so that it is private from the start; SQLite gives its journal
  // files the same mode.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  int rc = sqlite3_open_v2(path.c_str(), &g_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    CloseDatabase();
    LONG code = MapSqliteError(rc, true);
    throw Win32Error{code == ERROR_CANTWRITE ? ERROR_CANTOPEN : code};
  }
  g_openPath = path;
  sqlite3_busy_handler(g_db, WaitForLock, nullptr);
  try {
    // Both steps need the write lock only the first time, so that opening the database does not
    // wait for another process's long transaction.
    if (PragmaText("journal_mode") != "wal") Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    if (PragmaText("user_version") != "1") {
      Exec("BEGIN IMMEDIATE");
      try {
        Exec(kSchema);
        Exec("COMMIT");
      } catch (...) {
        sqlite3_exec(g_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  } catch (const SqlError& e) {
    CloseDatabase();
    throw Win32Error{MapSqliteError(e.code, true)};
  }
}

// A cached prepared statement, reset when the helper goes out of scope.
class Stmt {
 public:
  explicit Stmt(const char* sql) {
    auto it = g_statements.find(sql);
    if (it == g_statements.end()) {
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v3(g_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      if (rc != SQLITE_OK) throw SqlError{rc};
      it = g_statements.emplace(sql, stmt).first;
    }
    m_stmt = it->second;
  }
  ~Stmt() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int i, sqlite3_int64 v) {
    Check(sqlite3_bind_int64(m_stmt, i, v));
    return *this;
  }
  Stmt& Bind(int i, const std::string& text) {
    Check(sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Stmt& BindBlob(int i, const void* data, size_t size) {
    static const char kEmpty = 0;
    Check(sqlite3_bind_blob(m_stmt, i, size ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT));
    return *this;
  }
  // True for a row, false when done.
  bool Step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqlError{rc};
  }
  sqlite3_int64 Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
  std::u16string Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    int n = sqlite3_column_bytes(m_stmt, col);
    return Utf8ToUtf16(std::string_view(p ? p : "", static_cast<size_t>(n)));
  }
  std::vector<BYTE> Blob(int col) const {
    const auto* p = static_cast<const BYTE*>(sqlite3_column_blob(m_stmt, col));
    int n = sqlite3_column_bytes(m_stmt, col);
    return std::vector<BYTE>(p, p + n);
  }

 private:
  static void Check(int rc) {
    if (rc != SQLITE_OK) throw SqlError{rc};
  }
  sqlite3_stmt* m_stmt;
};

// Runs one cached statement that returns no rows (transaction control).
void Run(const std::string& sql) {
  Stmt s(sql.c_str());
  s.Step();
}

// One call's transaction: BEGIN (IMMEDIATE for writes) at depth 0, a savepoint inside a batch.
class Txn {
 public:
  explicit Txn(bool write) {
    Run(g_txDepth == 0 ? std::string(write ? "BEGIN IMMEDIATE" : "BEGIN") : SavepointSql("SAVEPOINT"));
    ++g_txDepth;
  }
  ~Txn() {
    if (!m_done) Rollback();
  }
  Txn(const Txn&) = delete;
  Txn& operator=(const Txn&) = delete;

  void Commit() {
    m_done = true;
    --g_txDepth;
    try {
      Run(g_txDepth == 0 ? std::string("COMMIT") : SavepointSql("RELEASE"));
    } catch (...) {
      ++g_txDepth;
      m_done = false;
      throw;
    }
  }

 private:
  void Rollback() noexcept {
    m_done = true;
    --g_txDepth;
    try {
      if (g_txDepth == 0) {
        Run("ROLLBACK");
      } else {
        Run(SavepointSql("ROLLBACK TO"));
        Run(SavepointSql("RELEASE"));
      }
    } catch (...) {
      // Nothing more to undo: a failed ROLLBACK leaves SQLite without a transaction.
    }
  }
  static std::string SavepointSql(const char* verb) {
    // At depth d the savepoint opened is qg_sp<d>; it is released at the same depth.
    return std::string(verb) + " qg_sp" + std::to_string(g_txDepth);
  }
  bool m_done = false;
};

// Runs body with the database open, turning internal errors into Win32 codes.
template <typename F>
LONG Guarded(bool writing, F&& body) {
  try {
    EnsureDatabase();
    return body();
  } catch (const Win32Error& e) {
    return e.code;
  } catch (const SqlError& e) {
    return MapSqliteError(e.code, writing);
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

REGSAM NormalizeAccess(REGSAM sam) {
  REGSAM out = sam & 0x00FF003F;
  if (sam & (GENERIC_READ)) out |= KEY_READ;
  if (sam & (GENERIC_WRITE)) out |= KEY_WRITE;
  if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) out |= KEY_ALL_ACCESS;
  return out;
}

// The key id and rights of a handle; throws ERROR_INVALID_HANDLE for an unknown handle.
KeyHandle LookupHandle(HKEY hKey) {
  auto value = reinterpret_cast<ULONG_PTR>(hKey);
  if (value == reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT)) return {kHiveClassesRoot, KEY_ALL_ACCESS, 0};
  if (value == reinterpret_cast<ULONG_PTR>(HKEY_CURRENT_USER)) return {kHiveCurrentUser, KEY_ALL_ACCESS, 0};
  if (value == reinterpret_cast<ULONG_PTR>(HKEY_LOCAL_MACHINE)) return {kHiveLocalMachine, KEY_ALL_ACCESS, 0};
  auto it = g_handles.find(value);
  if (it == g_handles.end()) throw Win32Error{ERROR_INVALID_HANDLE};
  return it->second;
}

void Require(const KeyHandle& h, REGSAM rights) {
  if ((h.access & rights) == 0) throw Win32Error{ERROR_ACCESS_DENIED};
}

HKEY NewHandle(sqlite3_int64 id, REGSAM access, std::size_t depth) {
  ULONG_PTR value = g_nextHandle;
  g_nextHandle += 4;
  g_handles[value] = KeyHandle{id, access, depth};
  return reinterpret_cast<HKEY>(value);
}

bool KeyExists(sqlite3_int64 id) {
  Stmt s("SELECT 1 FROM keys WHERE id = ?1");
  s.Bind(1, id);
  return s.Step();
}

void RequireAlive(sqlite3_int64 id) {
  if (!KeyExists(id)) throw Win32Error{ERROR_KEY_DELETED};
}

std::u16string ToU16(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

std::string FoldedUtf8(std::u16string_view name) { return Utf16ToUtf8(qg_win::FoldCase(name)); }

// Splits a subkey path below base at backslashes (a single trailing backslash is allowed) and
// holds it to the limits: an empty component is ERROR_BAD_PATHNAME, one longer than a key name
// may be ERROR_INVALID_PARAMETER, a path reaching below the deepest level ERROR_BADKEY. Nothing
// is looked up before the whole path has passed.
std::vector<std::u16string> SplitPath(const KeyHandle& base, LPCWSTR subKey) {
  std::vector<std::u16string> parts;
  std::u16string path = ToU16(subKey);
  if (path.empty()) return parts;
  if (path.front() == u'\\') throw Win32Error{ERROR_BAD_PATHNAME};
  if (path.back() == u'\\') path.pop_back();
  size_t start = 0;
  while (true) {
    size_t end = path.find(u'\\', start);
    std::u16string part = path.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (part.empty()) throw Win32Error{ERROR_BAD_PATHNAME};
    if (part.size() > qg_win::kMaxKeyNameLength) throw Win32Error{ERROR_INVALID_PARAMETER};
    parts.push_back(std::move(part));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  if (base.depth + parts.size() > qg_win::kMaxKeyDepth) throw Win32Error{ERROR_BADKEY};
  return parts;
}

// The id of parent's child of that name, or 0.
sqlite3_int64 FindChild(sqlite3_int64 parent, std::u16string_view name) {
  Stmt s("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  s.Bind(1, parent).Bind(2, FoldedUtf8(name));
  return s.Step() ? s.Int(0) : 0;
}

// Walks parts below start; throws ERROR_FILE_NOT_FOUND when a key is missing.
sqlite3_int64 Resolve(sqlite3_int64 start, const std::vector<std::u16string>& parts) {
  sqlite3_int64 id = start;
  for (const auto& part : parts) {
    id = FindChild(id, part);
    if (id == 0) throw Win32Error{ERROR_FILE_NOT_FOUND};
  }
  return id;
}

bool IsHive(sqlite3_int64 id) { return id >= kHiveClassesRoot && id <= kHiveLocalMachine; }

// Deletes the values and subkeys of key id, and the key itself when withKey.
void DeleteBelow(sqlite3_int64 id, bool withKey) {
  {
    Stmt s("WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
           " DELETE FROM vals WHERE key IN t");
    s.Bind(1, id);
    s.Step();
  }
  {
    Stmt s("WITH RECURSIVE t(id) AS (SELECT id FROM keys WHERE parent = ?1"
           " UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
           " DELETE FROM keys WHERE id IN t");
    s.Bind(1, id);
    s.Step();
  }
  if (withKey) {
    Stmt s("DELETE FROM keys WHERE id = ?1");
    s.Bind(1, id);
    s.Step();
  }
}

// Copies the stored data out as RegQueryValueExW does; returns the Win32 result.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpcbData) return ERROR_SUCCESS;
  auto needed = static_cast<DWORD>(data.size());
  if (lpData) {
    if (*lpcbData < needed) {
      *lpcbData = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(lpData, data.data(), needed);
  }
  *lpcbData = needed;
  return ERROR_SUCCESS;
}

// Copies a name into a buffer of *cch characters; ERROR_MORE_DATA when it and its NUL do not fit.
LONG CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD cch) {
  if (!buffer || !cch) return ERROR_INVALID_PARAMETER;
  if (*cch <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
  buffer[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult) {
  Lock lock;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  return Guarded(false, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    auto parts = SplitPath(h, lpSubKey);
    Txn txn(false);
    RequireAlive(h.id);
    sqlite3_int64 id = Resolve(h.id, parts);
    txn.Commit();
    *phkResult = NewHandle(id, NormalizeAccess(samDesired), h.depth + parts.size());
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*Reserved*/, LPWSTR /*lpClass*/, DWORD /*dwOptions*/,
                        REGSAM samDesired, const SECURITY_ATTRIBUTES* /*lpSecurityAttributes*/, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
  Lock lock;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  return Guarded(true, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    auto parts = SplitPath(h, lpSubKey);
    {
      // Most calls open a key that exists: find it without taking the write lock.
      Txn read(false);
      RequireAlive(h.id);
      sqlite3_int64 id = h.id;
      for (const auto& part : parts) {
        if ((id = FindChild(id, part)) == 0) break;
      }
      read.Commit();
      if (id != 0) {
        *phkResult = NewHandle(id, NormalizeAccess(samDesired), h.depth + parts.size());
        if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
      }
    }
    Txn txn(true);
    RequireAlive(h.id);
    sqlite3_int64 id = h.id;
    bool created = false;
    for (const auto& part : parts) {
      sqlite3_int64 child = FindChild(id, part);
      if (child == 0) {
        Require(h, KEY_CREATE_SUB_KEY);
        Stmt s("INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
        s.Bind(1, id).Bind(2, Utf16ToUtf8(part)).Bind(3, FoldedUtf8(part));
        s.Step();
        child = sqlite3_last_insert_rowid(g_db);
        created = true;
      } else {
        created = false;
      }
      id = child;
    }
    txn.Commit();
    *phkResult = NewHandle(id, NormalizeAccess(samDesired), h.depth + parts.size());
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

namespace {
// Values of this process only (RegSetProcessValueW), by key id and folded name: type and data.
std::map<std::pair<sqlite3_int64, std::string>, std::pair<DWORD, std::vector<BYTE>>> g_processValues;
}  // namespace

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  Lock lock;
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return Guarded(false, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_QUERY_VALUE);
    Txn txn(false);
    RequireAlive(h.id);
    const std::string folded = FoldedUtf8(ToU16(lpValueName));
    if (auto it = g_processValues.find({h.id, folded}); it != g_processValues.end()) {
      if (lpType) *lpType = it->second.first;
      return CopyData(it->second.second, lpData, lpcbData);
    }
    Stmt s("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
    s.Bind(1, h.id).Bind(2, folded);
    if (!s.Step()) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = static_cast<DWORD>(s.Int(0));
    return CopyData(s.Blob(1), lpData, lpcbData);
  });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
  Lock lock;
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  return Guarded(true, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_SET_VALUE);
    std::u16string name = ToU16(lpValueName);
    if (name.size() > qg_win::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
    Txn txn(true);
    RequireAlive(h.id);
    {
      Stmt s("INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
             " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
      s.Bind(1, h.id).Bind(2, Utf16ToUtf8(name)).Bind(3, FoldedUtf8(name)).Bind(4, dwType);
      s.BindBlob(5, lpData, cbData);
      s.Step();
    }
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  Lock lock;
  return Guarded(true, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_SET_VALUE);
    Txn txn(true);
    RequireAlive(h.id);
    {
      Stmt s("DELETE FROM vals WHERE key = ?1 AND folded = ?2");
      s.Bind(1, h.id).Bind(2, FoldedUtf8(ToU16(lpValueName)));
      s.Step();
    }
    if (sqlite3_changes(g_db) == 0) return ERROR_FILE_NOT_FOUND;
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  Lock lock;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return Guarded(true, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE);
    auto parts = SplitPath(h, lpSubKey);
    Txn txn(true);
    RequireAlive(h.id);
    sqlite3_int64 id = Resolve(h.id, parts);
    if (IsHive(id)) return ERROR_ACCESS_DENIED;
    {
      Stmt s("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
      s.Bind(1, id);
      if (s.Step()) return ERROR_ACCESS_DENIED;
    }
    DeleteBelow(id, true);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  Lock lock;
  return Guarded(true, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE);
    auto parts = SplitPath(h, lpSubKey);
    Txn txn(true);
    RequireAlive(h.id);
    sqlite3_int64 id = Resolve(h.id, parts);
    DeleteBelow(id, !parts.empty());
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  Lock lock;
  if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
  return Guarded(false, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_ENUMERATE_SUB_KEYS);
    Txn txn(false);
    RequireAlive(h.id);
    Stmt s("SELECT name FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
    s.Bind(1, h.id).Bind(2, static_cast<sqlite3_int64>(dwIndex));
    if (!s.Step()) return ERROR_NO_MORE_ITEMS;
    LONG rc = CopyName(s.Text(0), lpName, lpcchName);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpcchClass) {
      if (lpClass && *lpcchClass) lpClass[0] = 0;
      *lpcchClass = 0;
    }
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  Lock lock;
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return Guarded(false, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_QUERY_VALUE);
    Txn txn(false);
    RequireAlive(h.id);
    Stmt s("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
    s.Bind(1, h.id).Bind(2, static_cast<sqlite3_int64>(dwIndex));
    if (!s.Step()) return ERROR_NO_MORE_ITEMS;
    LONG rc = CopyName(s.Text(0), lpValueName, lpcchValueName);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpType) *lpType = static_cast<DWORD>(s.Int(1));
    return CopyData(s.Blob(2), lpData, lpcbData);
  });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         PFILETIME lpftLastWriteTime) {
  Lock lock;
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  return Guarded(false, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_QUERY_VALUE);
    Txn txn(false);
    RequireAlive(h.id);
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    {
      Stmt s("SELECT name FROM keys WHERE parent = ?1");
      s.Bind(1, h.id);
      while (s.Step()) {
        ++subKeys;
        maxSubKey = std::max<DWORD>(maxSubKey, static_cast<DWORD>(s.Text(0).size()));
      }
    }
    {
      Stmt s("SELECT name, length(data) FROM vals WHERE key = ?1");
      s.Bind(1, h.id);
      while (s.Step()) {
        ++values;
        maxValueName = std::max<DWORD>(maxValueName, static_cast<DWORD>(s.Text(0).size()));
        maxValue = std::max<DWORD>(maxValue, static_cast<DWORD>(s.Int(1)));
      }
    }
    if (lpcchClass) {
      if (lpClass && *lpcchClass) lpClass[0] = 0;
      *lpcchClass = 0;
    }
    if (lpcSubKeys) *lpcSubKeys = subKeys;
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSubKey;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxValueName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxValue;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LSTATUS RegSetProcessValueW(HKEY hKey, LPCWSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  Lock lock;
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  return Guarded(false, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_SET_VALUE);
    Txn txn(false);
    RequireAlive(h.id);
    txn.Commit();
    std::vector<BYTE> data(cbData);
    if (cbData) std::memcpy(data.data(), lpData, cbData);
    g_processValues[{h.id, FoldedUtf8(ToU16(lpValueName))}] = {dwType, std::move(data)};
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteProcessValueW(HKEY hKey, LPCWSTR lpValueName) {
  Lock lock;
  return Guarded(false, [&]() -> LONG {
    KeyHandle h = LookupHandle(hKey);
    Require(h, KEY_SET_VALUE);
    return g_processValues.erase({h.id, FoldedUtf8(ToU16(lpValueName))}) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegCloseKey(HKEY hKey) {
  Lock lock;
  auto value = reinterpret_cast<ULONG_PTR>(hKey);
  if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  return g_handles.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

void RegSetDatabasePath(const std::string& path) {
  Lock lock;
  if (g_txDepth > 0) return;
  CloseDatabase();
  g_processValues.clear();  // their key ids belong to the database
  g_pathOverride = path;
}

std::string RegGetDatabasePath() {
  Lock lock;
  return ResolveDatabasePath();
}

void RegSetWaitNotify(RegWaitNotify notify) {
  Lock lock;
  g_waitNotify = notify;
}

RegistryTransaction::RegistryTransaction() {
  pthread_mutex_lock(&g_mutex);
  m_generation = g_forkGeneration;
  m_status = Guarded(true, [&]() -> LONG {
    if (g_txDepth == 0) {
      Exec("BEGIN IMMEDIATE");
    } else {
      Exec(("SAVEPOINT qg_sp" + std::to_string(g_txDepth)).c_str());
    }
    ++g_txDepth;
    return ERROR_SUCCESS;
  });
  if (m_status != ERROR_SUCCESS) m_done = true;
}

RegistryTransaction::~RegistryTransaction() {
  // In a child made by fork() inside the batch, the batch and the lock belong to the parent.
  if (m_generation != g_forkGeneration) return;
  if (!m_done) Rollback();
  pthread_mutex_unlock(&g_mutex);
}

LONG RegistryTransaction::Commit() {
  if (m_generation != g_forkGeneration) return ERROR_INVALID_FUNCTION;
  if (m_done) return m_status == ERROR_SUCCESS ? ERROR_INVALID_FUNCTION : m_status;
  --g_txDepth;
  std::string sql = g_txDepth == 0 ? std::string("COMMIT") : "RELEASE qg_sp" + std::to_string(g_txDepth);
  int rc = g_db ? sqlite3_exec(g_db, sql.c_str(), nullptr, nullptr, nullptr) : SQLITE_MISUSE;
  if (rc != SQLITE_OK) {
    ++g_txDepth;
    Rollback();
    return MapSqliteError(rc, true);
  }
  m_done = true;
  return ERROR_SUCCESS;
}

void RegistryTransaction::Rollback() {
  if (m_done || m_generation != g_forkGeneration) return;
  m_done = true;
  --g_txDepth;
  if (!g_db) return;
  if (g_txDepth == 0) {
    sqlite3_exec(g_db, "ROLLBACK", nullptr, nullptr, nullptr);
  } else {
    std::string n = std::to_string(g_txDepth);
    std::string sql = "ROLLBACK TO qg_sp" + n + "; RELEASE qg_sp" + n;
    sqlite3_exec(g_db, sql.c_str(), nullptr, nullptr, nullptr);
  }
}
