// Named file mappings (shared memory sections) over POSIX shared memory, and kernel handles.
//
// A mapping backed by the paging file (hFile INVALID_HANDLE_VALUE) with a name is the shared
// memory object "/quillgrid-<uid>-<session>-<name>" (characters other than letters, digits, '.',
// '_' and '-' written as %XX bytes of their UTF-8; a "Local\" or "Global\" prefix is dropped),
// mode 0600, so the names of different users never meet. The session is a hash of
// XDG_RUNTIME_DIR (absent when it is unset): processes that see each other's windows see each
// other's named mappings, as in a Windows session. Names are case-sensitive, as on Windows.
//
// Lifetime follows Windows: the object lives while any process holds a handle or a view of it.
// Every handle holds a shared lock on the object (and its views keep that lock); the
// CloseHandle or UnmapViewOfFile that finds no other holder removes the name. An object whose
// holders all died is taken as gone: OpenFileMappingW does not find it and CreateFileMappingW
// makes it anew. Views stay valid after their handle is closed until UnmapViewOfFile. The object's size is its file size, so MapViewOfFile with 0 bytes maps it whole.
#pragma once

#include "platform/com/types.h"
#include "platform/win/error.h"

using HANDLE = void*;
using LPHANDLE = HANDLE*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// Security attributes are accepted and ignored: objects are always private to the user.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Page protection of a mapping.
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;

// Access to a mapping and its views.
inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Creates (or, when the name exists, opens) a mapping of the given size. Afterwards GetLastError
// is ERROR_ALREADY_EXISTS when it existed (keeping its own size) and 0 when it is new. Only
// paging-file mappings: any other hFile gives ERROR_INVALID_HANDLE. A size of 0 gives
// ERROR_INVALID_PARAMETER. Returns null on failure, with GetLastError set.
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);

// Opens an existing named mapping; null with ERROR_FILE_NOT_FOUND when there is none.
HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);

// Maps a view of the mapping: dwNumberOfBytesToMap 0 maps from the offset to the end. The
// offset must be a multiple of 65536 (ERROR_MAPPED_ALIGNMENT on Windows; here
// ERROR_INVALID_PARAMETER); a view beyond the end or write access to a read-only mapping gives
// ERROR_ACCESS_DENIED. Returns null on failure.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);

// Unmaps a view by its base address; FALSE with ERROR_INVALID_ADDRESS for any other address.
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);

// Closes a kernel handle (today: file mappings). FALSE with ERROR_INVALID_HANDLE for a handle
// that is not open.
BOOL CloseHandle(HANDLE hObject);

// What VirtualQuery tells of an address: here only views of mappings are known.
struct MEMORY_BASIC_INFORMATION {
  void* BaseAddress;     // the address asked about
  void* AllocationBase;  // the view's base address
  DWORD AllocationProtect;
  SIZE_T RegionSize;     // the bytes of the view from BaseAddress to its end
  DWORD State;
  DWORD Protect;
  DWORD Type;
};
inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_MAPPED = 0x40000;

// Fills *lpBuffer for an address inside a mapped view and returns sizeof(MEMORY_BASIC_INFORMATION);
// 0 with ERROR_INVALID_PARAMETER for any other address (or a buffer too small).
SIZE_T VirtualQuery(LPCVOID lpAddress, MEMORY_BASIC_INFORMATION* lpBuffer, SIZE_T dwLength);
