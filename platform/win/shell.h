// Shell folders, path helpers, files and folders, the running module's path and the "open" verb.
//
// Paths are UTF-16 in every call and UTF-8 at the operating system. The separator is the native
// '/': PathAddBackslashW keeps its name and appends '/', and the Windows drive is always empty.
// Path buffers are MAX_PATH characters unless a size is passed, as on Windows.
#pragma once

#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/win/error.h"
#include "platform/win/filemap.h"
#include "platform/win/window.h"

#include <string>

inline constexpr DWORD MAX_PATH = 260;

// Special folders (SHGetFolderPathW). On this platform: PERSONAL the XDG documents folder,
// DESKTOPDIRECTORY and MYPICTURES the XDG desktop and pictures folders, APPDATA
// $XDG_CONFIG_HOME, LOCAL_APPDATA $XDG_DATA_HOME, PROFILE $HOME.
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_MYDOCUMENTS = CSIDL_PERSONAL;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROFILE = 0x0028;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// The user's documents folder, without a trailing separator: XDG_DOCUMENTS_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (as xdg-user-dir reads it) when that folder exists, else
// $HOME/Documents when it exists, else "./". With create, a missing folder of the first two
// choices is created (one level) instead of falling back.
std::u16string GetDocumentsFolder(bool create = false);

// Writes the folder (without trailing separator) into pszPath (MAX_PATH characters). S_OK;
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the folder does not exist (and
// CSIDL_FLAG_CREATE is not given or creation fails); E_INVALIDARG for an unknown CSIDL;
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) for a path of MAX_PATH characters or more.
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

// Item lists stand for file-system paths only. Free them with ILFree.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
// The item list of a special folder (results as SHGetFolderPathW).
HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);
// The path of an item list into pszPath (MAX_PATH characters); FALSE for a null list.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
void ILFree(LPITEMIDLIST pidl);
// A new item list for a file-system path (not checked to exist); null for a null or empty path.
PIDLIST_ABSOLUTE ILCreateFromPathW(LPCWSTR pszPath);

// Path helpers, pure string operations.
BOOL PathFileExistsW(LPCWSTR pszPath);
// TRUE unless the path starts with '/' (an empty or null path is relative).
BOOL PathIsRelativeW(LPCWSTR pszPath);
// Appends '/' unless the path is empty or already ends with one; returns the terminating NUL,
// or null when the result would not fit in MAX_PATH.
LPWSTR PathAddBackslashW(LPWSTR pszPath);
// Removes the last component and its separator ("/a/b" -> "/a", "/a" -> "/", "a" -> "");
// FALSE when nothing was removed.
BOOL PathRemoveFileSpecW(LPWSTR pszPath);
// The last component ("/a/b/" gives "b/"), or the path itself.
LPCWSTR PathFindFileNameW(LPCWSTR pszPath);
LPWSTR PathFindFileNameW(LPWSTR pszPath);
// The last "." of the last component and what follows ("" at the end when there is none; a
// space after the dot means none).
LPCWSTR PathFindExtensionW(LPCWSTR pszPath);
LPWSTR PathFindExtensionW(LPWSTR pszPath);
void PathRemoveExtensionW(LPWSTR pszPath);
// pszDir and pszFile joined with '/' (pszFile alone when absolute), "." and ".." resolved;
// returns pszDest, or null (pszDest emptied) when both are null or the result needs MAX_PATH.
LPWSTR PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile);

// Splits a path into drive (always empty here), folder (with its trailing '/'), file name and
// extension (with its '.'). A null buffer must have size 0. Returns 0, EINVAL for bad
// arguments, or ERANGE when a part does not fit (all parts then empty).
int _wsplitpath_s(LPCWSTR path, LPWSTR drive, size_t driveSize, LPWSTR dir, size_t dirSize, LPWSTR fname,
                  size_t fnameSize, LPWSTR ext, size_t extSize);

// File attributes.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Creates one folder. FALSE with ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND
// when its parent is missing, ERROR_ACCESS_DENIED when it may not be made.
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Removes an empty folder (ERROR_DIR_NOT_EMPTY otherwise).
BOOL RemoveDirectoryW(LPCWSTR lpPathName);
// DIRECTORY for folders, NORMAL for plain files, plus READONLY (no owner write permission) and
// HIDDEN (name starting with '.'); INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when missing.
DWORD GetFileAttributesW(LPCWSTR lpFileName);
// Deletes a file; a folder gives ERROR_ACCESS_DENIED.
BOOL DeleteFileW(LPCWSTR lpFileName);

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;
// Renames atomically. Without MOVEFILE_REPLACE_EXISTING an existing target gives
// ERROR_ALREADY_EXISTS (checked atomically). Across file systems a file is copied and the source
// deleted when MOVEFILE_COPY_ALLOWED is given, else ERROR_NOT_SAME_DEVICE. WRITE_THROUGH flushes
// the target folder.
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);

// The path of the running executable (hModule null) or of a loaded library, given either as
// its dlopen handle or as any address inside it. Returns the characters written without the
// NUL; when the buffer is too small, nSize - 1 characters and the NUL are written and nSize is
// returned with ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_INVALID_HANDLE for an unknown module.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'. Returns its length without the
// NUL, or the size needed with the NUL when nBufferLength is too small.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);

// ShellExecuteW results at or below 32 are errors.
inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_PNF = 3;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_OOM = 8;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;

// Opens a file or URL with the desktop's handler: the verb "open" (or null) runs
// `xdg-open FILE` (found on PATH, started as its own process, never through a shell) in
// lpDirectory when given, which also resolves a relative file. Returns a value above 32 once the
// handler started; SE_ERR_FNF / SE_ERR_PNF for a missing local file, SE_ERR_NOASSOC for other
// verbs or when no xdg-open is installed. lpParameters are not passed to documents.
// As the Windows shell shows its own message when it cannot open a file, a missing file or a
// missing opener is also told to the user, through the shell's message handler.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, INT nShowCmd);

// Where the shell's own messages go: one line of text each. By default they are written to
// standard error; a program or a test may take them instead (null restores the default).
using ShellMessageHandler = void (*)(const std::u16string& text);
void SetShellMessageHandler(ShellMessageHandler handler);
