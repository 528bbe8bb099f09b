// The registry: hives of keys holding typed values, kept in a per-user SQLite database.
//
// The database is, in order of precedence, the file given to RegSetDatabasePath, the file named
// by the environment variable QUILLGRID_REGISTRY, or $XDG_CONFIG_HOME/quillgrid/registry.sqlite3
// ($HOME/.config when XDG_CONFIG_HOME is unset). It is created on first use (folder 0700, file
// 0600) and opened in WAL mode. Every call below is one transaction of its own (writes take the
// write lock at once and wait up to 10 s for another process to finish), so several processes can
// share the registry without losing writes.
//
// Semantics follow Win32: key and value names compare without regard to case (ASCII, Latin-1,
// Latin Extended-A, Greek, Cyrillic, fullwidth Latin) but keep the case they were created with;
// the default value of a key is the value with the empty name; subkey paths use backslashes;
// a key with subkeys cannot be deleted by RegDeleteKeyW; a handle whose key was deleted answers
// ERROR_KEY_DELETED; results are Win32 error codes (ERROR_SUCCESS on success).
//
// Limits are Windows': a key name (one component of a path) holds at most 255 characters, a value
// name at most 16,383, and keys lie at most 512 levels below their hive (HKEY_CURRENT_USER\a is
// level 1). A name too long is refused with ERROR_INVALID_PARAMETER, as Windows refuses a name that
// is not a valid key or value name; a path that would reach below level 512 with ERROR_BADKEY (no
// such key can be valid), whether it is being created or opened, so that a database made deeper by
// other means is never walked past the limit.
//
// A call that finds the database locked by another process's transaction waits for it up to
// qg_win::kLockWaitSeconds; a wait that lasts is told to the function given to RegSetWaitNotify,
// and one that runs out fails with ERROR_SHARING_VIOLATION.
//
// Differences from Windows, on purpose: HKEY_CLASSES_ROOT is a hive of its own, not a merged view
// of the per-user and machine classes; HKEY_LOCAL_MACHINE is per user like the rest; there are no
// security descriptors, classes, volatile keys, links or change notifications.
#pragma once

#include "platform/com/types.h"
#include "platform/win/error.h"

#include <cstddef>
#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

struct SECURITY_ATTRIBUTES;

// A 64-bit count of 100-nanosecond intervals since 1601-01-01 (UTC).
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;

// The predefined hives. They are always open; RegCloseKey on them does nothing.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;
inline constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// Access rights of a key handle. Queries need KEY_QUERY_VALUE, enumerating subkeys needs
// KEY_ENUMERATE_SUB_KEYS, setting and deleting values need KEY_SET_VALUE, creating a subkey that
// does not exist yet needs KEY_CREATE_SUB_KEY, deleting keys needs KEY_SET_VALUE,
// KEY_CREATE_SUB_KEY or DELETE; a missing right gives ERROR_ACCESS_DENIED.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
inline constexpr REGSAM GENERIC_ALL = 0x10000000;
inline constexpr REGSAM GENERIC_WRITE = 0x40000000;
inline constexpr REGSAM GENERIC_READ = 0x80000000;

namespace qg_win {
inline constexpr std::size_t kMaxKeyNameLength = 255;      // characters of one key name
inline constexpr std::size_t kMaxValueNameLength = 16383;  // characters of a value name
inline constexpr std::size_t kMaxKeyDepth = 512;           // levels below the hive
inline constexpr int kLockWaitSeconds = 10;  // how long a call waits for another process's lock
}  // namespace qg_win

// RegCreateKeyExW options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;  // accepted; the key is kept like any other
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens hKey\lpSubKey. A null or empty lpSubKey opens a new handle to hKey's own key. A path may
// end with one backslash; a leading backslash or an empty component gives ERROR_BAD_PATHNAME, a
// component longer than 255 characters ERROR_INVALID_PARAMETER, a key below level 512
// ERROR_BADKEY. ERROR_FILE_NOT_FOUND when a key of the path is missing.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Opens hKey\lpSubKey, creating it and any missing keys on the way. *lpdwDisposition (when not
// null) tells REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. lpClass and lpSecurityAttributes
// are ignored. Paths are checked as for RegOpenKeyExW before anything is created.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);

// Reads a value (null or empty name: the default value). With lpData null and lpcbData set,
// *lpcbData receives the size in bytes. With a buffer smaller than the data the result is
// ERROR_MORE_DATA, *lpcbData receives the size needed and the buffer is left untouched. The data
// come back exactly as stored: a REG_SZ written with its terminating NUL is read with it.
// ERROR_FILE_NOT_FOUND when the value is missing; ERROR_INVALID_PARAMETER for lpData without
// lpcbData or a non-null lpReserved.
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);

// Stores cbData bytes as a value of type dwType, replacing any value of that name (whose name
// keeps its first spelling). REG_SZ data should include the terminating NUL, as on Windows.
// ERROR_INVALID_PARAMETER for a name longer than 16,383 characters.
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);

// Deletes a value; ERROR_FILE_NOT_FOUND when it is missing.
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// A value of this process only: kept in memory for hKey's key, answered by RegQueryValueExW in
// this process ahead of the database and never written to it, so other processes sharing the
// database do not see it. For a program that plays both sides of an exchange through the
// registry (the companion and the add-in of one conversion), so that several such programs at
// once never read each other's values. RegDeleteProcessValueW forgets it (ERROR_FILE_NOT_FOUND
// when there is none); so does a change of database. Enumeration and RegQueryInfoKeyW show the
// database alone.
LSTATUS RegSetProcessValueW(HKEY hKey, LPCWSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData);
LSTATUS RegDeleteProcessValueW(HKEY hKey, LPCWSTR lpValueName);

// Deletes hKey\lpSubKey with its values (an empty lpSubKey: hKey's own key). A key that has
// subkeys is refused with ERROR_ACCESS_DENIED, as is a hive.
LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);

// Deletes hKey\lpSubKey with everything below it. With lpSubKey null or empty, deletes the
// subkeys and values of hKey's key and keeps the key.
LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

// The name of the dwIndex-th subkey, in order of names without regard to case. *lpcchName holds
// the buffer's size in characters and receives the name's length without the NUL;
// ERROR_MORE_DATA when the name and its NUL do not fit; ERROR_NO_MORE_ITEMS past the last one.
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);

// The dwIndex-th value, in order of creation: name as for RegEnumKeyExW, type and data as for
// RegQueryValueExW. ERROR_NO_MORE_ITEMS past the last one.
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts and largest sizes of a key: subkeys, longest subkey name (characters, without NUL),
// values, longest value name (characters), largest data (bytes). Classes are empty; the
// security descriptor size and the last write time are 0.
LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         PFILETIME lpftLastWriteTime);

// Closes a handle; ERROR_INVALID_HANDLE for one that is not open.
LSTATUS RegCloseKey(HKEY hKey);

// Chooses the database file (UTF-8 path) for the calls that follow; an empty path returns to the
// environment variable and the default. Closes the current database; open handles stay open but
// refer to key ids of the new database, so close them first. Not allowed inside a
// RegistryTransaction.
void RegSetDatabasePath(const std::string& path);
// The database file that is or will be used.
std::string RegGetDatabasePath();

// Chooses the function told when a registry call of this process starts to wait for another
// process's transaction on the database (null: wait in silence). It is called on the waiting
// thread with the database file, inside the registry's lock: it must not call the registry.
using RegWaitNotify = void (*)(const std::string& databasePath);
void RegSetWaitNotify(RegWaitNotify notify);

// A batch of registry calls made as one transaction: either all of them take effect or none.
// While it lives, other threads of this process wait for registry calls; other processes wait
// for their writes (up to the busy timeout). A call inside the batch that fails undoes its own
// changes only; the batch itself is undone by Rollback or by destruction without Commit.
class RegistryTransaction {
 public:
  RegistryTransaction();
  ~RegistryTransaction();
  RegistryTransaction(const RegistryTransaction&) = delete;
  RegistryTransaction& operator=(const RegistryTransaction&) = delete;

  // ERROR_SUCCESS when the transaction was started; otherwise calls still work, each on its own.
  LONG Status() const { return m_status; }
  // Makes the batch's changes permanent. Returns ERROR_SUCCESS or the Win32 error of the commit.
  LONG Commit();
  // Undoes the batch's changes.
  void Rollback();

 private:
  LONG m_status;
  bool m_done = false;
  unsigned m_generation = 0;  // which process (parent or a fork() child) began it
};
