#include "platform/win/clipboard.h"

#include "platform/win/output_file.h"
#include "platform/win/registry_fold.h"
#include "platform/win/shell_errno.h"
#include "base/utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// --- global memory ---------------------------------------------------------------------------

struct Block {
  void* data = nullptr;
  size_t size = 0;
  unsigned locks = 0;
  bool moveable = false;
};

std::mutex g_memMutex;
std::unordered_map<ULONG_PTR, Block> g_blocks;  // by handle (the data pointer for fixed blocks)
ULONG_PTR g_nextMoveable = 0x52000000;

// --- metafiles -------------------------------------------------------------------------------

std::mutex g_mfMutex;
std::unordered_map<ULONG_PTR, std::vector<BYTE>> g_metafiles;
ULONG_PTR g_nextMetafile = 0x53000000;

bool LooksLikeWmf(const BYTE* p, size_t n) {
  if (n < 18) return false;
  WORD type = static_cast<WORD>(p[0] | (p[1] << 8));
  WORD headerWords = static_cast<WORD>(p[2] | (p[3] << 8));
  return (type == 1 || type == 2) && headerWords == 9;
}

HMETAFILE NewMetafile(std::vector<BYTE> bits) {
  std::lock_guard<std::mutex> lock(g_mfMutex);
  ULONG_PTR value = g_nextMetafile;
  g_nextMetafile += 4;
  g_metafiles.emplace(value, std::move(bits));
  return reinterpret_cast<HMETAFILE>(value);
}

bool MetafileBits(HMETAFILE h, std::vector<BYTE>* bits) {
  std::lock_guard<std::mutex> lock(g_mfMutex);
  auto it = g_metafiles.find(reinterpret_cast<ULONG_PTR>(h));
  if (it == g_metafiles.end()) return false;
  *bits = it->second;
  return true;
}

// --- clipboard -------------------------------------------------------------------------------

std::mutex g_clipMutex;
bool g_open = false;
std::thread::id g_openThread;
HWND g_openWindow = nullptr;
std::vector<std::pair<UINT, HANDLE>> g_entries;  // in the order they were set
std::vector<std::u16string> g_formatNames;       // index + 0xC000 is the id
constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr size_t kMaxRegisteredFormats = 0x3FFF;

bool OpenedByThisThread() { return g_open && g_openThread == std::this_thread::get_id(); }

bool IsGdiFormat(UINT format) {
  return format == CF_BITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE || format == 0x0082 ||
         format == 0x008E;  // CF_DSPBITMAP, CF_DSPENHMETAFILE
}

// Frees what the clipboard owned for a format.
void FreeClipboardData(UINT format, HANDLE h) {
  if (!h || IsGdiFormat(format)) return;
  if (format == CF_METAFILEPICT) {
    if (GlobalSize(h) >= sizeof(METAFILEPICT)) {
      if (auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(h))) {
        if (mfp->hMF) DeleteMetaFile(mfp->hMF);
        GlobalUnlock(h);
      }
    }
  }
  GlobalFree(h);
}

// The clipboard is this process's own: what is still on it when the process ends is freed with
// it. Defined after the tables above, so it is destroyed before them.
struct FreeClipboardAtExit {
  ~FreeClipboardAtExit() {
    std::vector<std::pair<UINT, HANDLE>> left;
    {
      std::lock_guard<std::mutex> lock(g_clipMutex);
      left.swap(g_entries);
    }
    for (auto& [format, h] : left) FreeClipboardData(format, h);
  }
} g_freeClipboardAtExit;

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  void* data = (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1) : std::malloc(dwBytes ? dwBytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_memMutex);
  Block b{data, dwBytes, 0, (uFlags & GMEM_MOVEABLE) != 0};
  ULONG_PTR handle = reinterpret_cast<ULONG_PTR>(data);
  if (b.moveable) {
    handle = g_nextMoveable;
    g_nextMoveable += 8;
  }
  g_blocks.emplace(handle, b);
  return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL hMem) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  auto it = g_blocks.find(reinterpret_cast<ULONG_PTR>(hMem));
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second.moveable) ++it->second.locks;
  return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  auto it = g_blocks.find(reinterpret_cast<ULONG_PTR>(hMem));
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (it->second.locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--it->second.locks > 0) return TRUE;
  SetLastError(0);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  auto it = g_blocks.find(reinterpret_cast<ULONG_PTR>(hMem));
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  std::lock_guard<std::mutex> lock(g_memMutex);
  auto it = g_blocks.find(reinterpret_cast<ULONG_PTR>(hMem));
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  std::free(it->second.data);
  g_blocks.erase(it);
  return nullptr;
}

HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData) {
  if (!lpData || !LooksLikeWmf(lpData, cbBuffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewMetafile(std::vector<BYTE>(lpData, lpData + cbBuffer));
}

UINT GetMetaFileBitsEx(HMETAFILE hmf, UINT cbBuffer, LPVOID lpData) {
  std::lock_guard<std::mutex> lock(g_mfMutex);
  auto it = g_metafiles.find(reinterpret_cast<ULONG_PTR>(hmf));
  if (it == g_metafiles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto size = static_cast<UINT>(it->second.size());
  if (!lpData) return size;
  if (cbBuffer < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpData, it->second.data(), size);
  return size;
}

BOOL DeleteMetaFile(HMETAFILE hmf) {
  std::lock_guard<std::mutex> lock(g_mfMutex);
  if (g_metafiles.erase(reinterpret_cast<ULONG_PTR>(hmf)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HMETAFILE CopyMetaFileW(HMETAFILE hmfSrc, LPCWSTR lpFileName) {
  std::vector<BYTE> bits;
  if (!MetafileBits(hmfSrc, &bits)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (lpFileName) {
    DWORD rc = qg_win::WriteFileAtomically(Utf16ToUtf8(lpFileName), bits.data(), bits.size());
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return nullptr;
    }
  }
  return NewMetafile(std::move(bits));
}

HMETAFILE GetMetaFileW(LPCWSTR lpName) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path = Utf16ToUtf8(lpName);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetLastError(qg_win::Win32ErrorFromErrno(errno, path));
    return nullptr;
  }
  std::vector<BYTE> bits((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!LooksLikeWmf(bits.data(), bits.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewMetafile(std::move(bits));
}

BOOL OpenClipboard(HWND hWndNewOwner) {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  if (g_open && g_openThread != std::this_thread::get_id()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_open = true;
  g_openThread = std::this_thread::get_id();
  g_openWindow = hWndNewOwner;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  if (!OpenedByThisThread()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  g_open = false;
  g_openWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::vector<std::pair<UINT, HANDLE>> old;
  {
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (!OpenedByThisThread()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    old.swap(g_entries);
  }
  for (auto& [format, h] : old) FreeClipboardData(format, h);
  return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  HANDLE previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (!OpenedByThisThread()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    bool found = false;
    for (auto& [format, h] : g_entries) {
      if (format == uFormat) {
        previous = h == hMem ? nullptr : h;
        h = hMem;
        found = true;
        break;
      }
    }
    if (!found) g_entries.emplace_back(uFormat, hMem);
  }
  FreeClipboardData(uFormat, previous);
  if (!hMem) SetLastError(0);
  return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  if (!OpenedByThisThread()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  for (const auto& [format, h] : g_entries) {
    if (format == uFormat) return h;
  }
  SetLastError(0);
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  for (const auto& entry : g_entries) {
    if (entry.first == format) return TRUE;
  }
  return FALSE;
}

UINT EnumClipboardFormats(UINT format) {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  if (!OpenedByThisThread()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  SetLastError(0);
  if (format == 0) return g_entries.empty() ? 0 : g_entries.front().first;
  for (size_t i = 0; i < g_entries.size(); ++i) {
    if (g_entries[i].first == format) return i + 1 < g_entries.size() ? g_entries[i + 1].first : 0;
  }
  return 0;
}

int CountClipboardFormats() {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  return static_cast<int>(g_entries.size());
}

HWND GetOpenClipboardWindow() {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  return g_open ? g_openWindow : nullptr;
}

UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) {
  if (!lpszFormat || !*lpszFormat) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string_view name(lpszFormat);
  std::lock_guard<std::mutex> lock(g_clipMutex);
  for (size_t i = 0; i < g_formatNames.size(); ++i) {
    if (qg_win::EqualNoCase(g_formatNames[i], name)) return kFirstRegisteredFormat + static_cast<UINT>(i);
  }
  if (g_formatNames.size() >= kMaxRegisteredFormats) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g_formatNames.emplace_back(name);
  return kFirstRegisteredFormat + static_cast<UINT>(g_formatNames.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount) {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= g_formatNames.size() ||
      !lpszFormatName || cchMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string& name = g_formatNames[format - kFirstRegisteredFormat];
  size_t n = std::min(name.size(), static_cast<size_t>(cchMaxCount - 1));
  std::memcpy(lpszFormatName, name.data(), n * sizeof(char16_t));
  lpszFormatName[n] = 0;
  return static_cast<int>(n);
}
