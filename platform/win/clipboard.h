// The clipboard, global memory blocks and Windows metafile handles.
//
// The clipboard is kept in this process: the Excel stand-in puts what a copy produces on it
// (the registered formats "JFIF", "PNG", "GIF" holding image files, CF_METAFILEPICT holding a
// Windows metafile) and the add-in reads it back, as the two do through the system clipboard on
// Windows. One thread at a time has it open; data handles given to SetClipboardData belong to the
// clipboard from then on and are freed when replaced or emptied (a CF_METAFILEPICT block together
// with its metafile). GDI objects (CF_BITMAP, CF_ENHMETAFILE, CF_PALETTE) are kept as opaque
// handles and not freed here.
#pragma once

#include "platform/com/types.h"
#include "platform/win/error.h"
#include "platform/win/filemap.h"
#include "platform/win/window.h"

using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

// Global memory. GMEM_FIXED blocks are their own pointers; GMEM_MOVEABLE blocks are handles
// that GlobalLock turns into pointers. Sharing flags are accepted and mean nothing here.
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block of dwBytes (0 allowed); null with ERROR_NOT_ENOUGH_MEMORY when it cannot be had.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The block's memory, counting a lock for moveable blocks; null for an unknown handle.
LPVOID GlobalLock(HGLOBAL hMem);
// Drops one lock: TRUE while locks remain; FALSE with last error 0 when none remains, or with
// ERROR_NOT_LOCKED when the block was not locked.
BOOL GlobalUnlock(HGLOBAL hMem);
// The block's size in bytes; 0 with ERROR_INVALID_HANDLE for an unknown handle.
SIZE_T GlobalSize(HGLOBAL hMem);
// Frees the block: null on success, the handle itself (ERROR_INVALID_HANDLE) for an unknown one.
HGLOBAL GlobalFree(HGLOBAL hMem);

// Standard clipboard formats.
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_SYLK = 4;
inline constexpr UINT CF_DIF = 5;
inline constexpr UINT CF_TIFF = 6;
inline constexpr UINT CF_OEMTEXT = 7;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_PALETTE = 9;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_ENHMETAFILE = 14;
inline constexpr UINT CF_HDROP = 15;
inline constexpr UINT CF_LOCALE = 16;
inline constexpr UINT CF_DIBV5 = 17;

// A Windows metafile in memory: the bytes of a standard WMF file (18-byte header, records),
// without a placeable header.
struct HMETAFILE__;
using HMETAFILE = HMETAFILE__*;

// The CF_METAFILEPICT block: mapping mode, extents (HIMETRIC for MM_ISOTROPIC/MM_ANISOTROPIC)
// and the metafile.
struct METAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
};
using LPMETAFILEPICT = METAFILEPICT*;

// A metafile holding a copy of the bytes; null with ERROR_INVALID_PARAMETER when they do not
// start with a WMF header (type 1 or 2, header size 9 words).
HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData);
// With lpData null: the size of the bits. Otherwise copies them and returns their size, or 0
// (ERROR_INSUFFICIENT_BUFFER) when cbBuffer is smaller. 0 for an unknown handle.
UINT GetMetaFileBitsEx(HMETAFILE hmf, UINT cbBuffer, LPVOID lpData);
BOOL DeleteMetaFile(HMETAFILE hmf);
// Copies the metafile: to the file lpFileName (UTF-16 path, written under a temporary name and
// renamed) when it is not null, and returns a new handle to the copy; null on failure with the
// file error as last error.
HMETAFILE CopyMetaFileW(HMETAFILE hmfSrc, LPCWSTR lpFileName);
// Reads a WMF file into a metafile; null on failure.
HMETAFILE GetMetaFileW(LPCWSTR lpName);

// Opens the clipboard for the calling thread (hWndNewOwner may be null). FALSE with
// ERROR_ACCESS_DENIED while another thread has it open.
BOOL OpenClipboard(HWND hWndNewOwner);
// FALSE with ERROR_CLIPBOARD_NOT_OPEN when the calling thread has not opened it.
BOOL CloseClipboard();
// Frees all data; the clipboard must be open.
BOOL EmptyClipboard();
// Puts data of a format on the open clipboard (null: promised, GetClipboardData gives null),
// freeing what that format held. Returns hMem, or null with ERROR_CLIPBOARD_NOT_OPEN.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The data of a format on the open clipboard, still owned by the clipboard; null when absent.
HANDLE GetClipboardData(UINT uFormat);
// Whether the clipboard holds the format (open or not).
BOOL IsClipboardFormatAvailable(UINT format);
// The format after `format` (0: the first) in the order they were set; 0 at the end with last
// error 0, or 0 with ERROR_CLIPBOARD_NOT_OPEN.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// The window given to OpenClipboard while it is open, else null.
HWND GetOpenClipboardWindow();

// The id (0xC000 and up) of a format name, the same for names equal without regard to case;
// 0 with ERROR_INVALID_NAME for a null or empty name.
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
// Copies a registered format's name (as first registered) into lpszFormatName, cut to
// cchMaxCount - 1 characters; returns the characters copied, 0 for other formats.
int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount);
