// File mappings over POSIX shared memory. How a name's lifetime is kept across processes:
//   - every open handle holds flock(LOCK_SH) on its own open file description of the object;
//   - a closing handle closes its descriptor, then opens the name afresh and tries LOCK_EX
//     without waiting: success means no handle is left anywhere, and the name is removed;
//   - a creator finding an object of non-zero size whose LOCK_EX it can take has found the
//     leftover of processes that died, removes it and creates a new one (size 0 means a creator
//     is between shm_open and ftruncate, and is waited for);
//   - an opener that waited for its lock checks that the name still leads to the same object.
// Descriptors inherited through fork() share the parent's lock, so a child's close does not
// remove an object that its parent still holds, and the other way round.
#include "platform/win/filemap.h"

#include "base/utf.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr std::uint64_t kAllocationGranularity = 65536;
constexpr int kCreateAttempts = 16;
constexpr auto kSizeWait = std::chrono::milliseconds(1000);

struct Mapping {
  int fd = -1;
  std::string shmName;  // empty for an unnamed mapping
  dev_t dev = 0;
  ino_t ino = 0;
  std::uint64_t size = 0;
  bool writable = false;
};

std::mutex g_mutex;
std::unordered_map<ULONG_PTR, Mapping> g_mappings;
struct View {
  size_t length;
  std::string shmName;  // of its mapping, empty for an unnamed one
  dev_t dev;
  ino_t ino;
};
std::map<ULONG_PTR, View> g_views;  // by base address
ULONG_PTR g_nextHandle = 0x51000000;

DWORD ErrnoToWin32(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOSPC:
    case EFBIG: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
    case EINVAL: return ERROR_INVALID_NAME;
    case EMFILE:
    case ENFILE: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_FUNCTION;
  }
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The session a name lives in. Named objects are seen by the processes that see each other's
// windows: those of this user sharing one runtime folder (XDG_RUNTIME_DIR), as a Windows session
// shares its named objects. Without a runtime folder, all of the user's processes.
std::string SessionTag() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir) return {};
  std::uint32_t h = 2166136261u;  // FNV-1a of the folder's path
  for (const char* p = dir; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x-", h);
  return buf;
}

// The shared memory name for a mapping name, or empty when it cannot be one.
std::string ShmName(LPCWSTR name) {
  std::u16string n(name);
  for (std::u16string_view prefix : {std::u16string_view(u"Local\\"), std::u16string_view(u"Global\\")}) {
    if (n.compare(0, prefix.size(), prefix) == 0) {
      n.erase(0, prefix.size());
      break;
    }
  }
  std::string out = "/quillgrid-" + std::to_string(geteuid()) + "-" + SessionTag();
  for (unsigned char c : Utf16ToUtf8(n)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out.size() > 250 ? std::string() : out;
}

bool SameObject(int fd, const struct stat& st) {
  struct stat now {};
  return fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Whether the name still leads to the object open as st.
bool StillLinked(const std::string& shmName, const struct stat& st) {
  int fd = shm_open(shmName.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  bool same = SameObject(fd, st);
  close(fd);
  return same;
}

// Waits until a creator has given the object its size; false when none does.
bool WaitForSize(int fd, struct stat* st) {
  auto deadline = std::chrono::steady_clock::now() + kSizeWait;
  while (true) {
    if (fstat(fd, st) != 0) return false;
    if (st->st_size > 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int LockShared(int fd) {
  int rc;
  do {
    rc = flock(fd, LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Whether no process holds the object open by name (its holders all died), taken without
// waiting. Only for objects that have their size: a size of 0 is a creation in progress.
bool Abandoned(int fd, const struct stat& st) { return st.st_size > 0 && flock(fd, LOCK_EX | LOCK_NB) == 0; }

// Removes the name when no handle and no view is left in any process (a view keeps its
// descriptor's lock, as a view keeps a mapping alive on Windows).
void RemoveIfUnused(const std::string& shmName, dev_t dev, ino_t ino) {
  int fd = shm_open(shmName.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return;
  struct stat st {};
  st.st_dev = dev;
  st.st_ino = ino;
  if (SameObject(fd, st) && flock(fd, LOCK_EX | LOCK_NB) == 0) shm_unlink(shmName.c_str());
  close(fd);
}

HANDLE AddMapping(Mapping m) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ULONG_PTR value = g_nextHandle;
  g_nextHandle += 4;
  g_mappings.emplace(value, std::move(m));
  return reinterpret_cast<HANDLE>(value);
}

enum class OpenResult { kOpened, kMissing, kRetry, kFailed };

// Opens the existing object by name and takes the shared lock. *error on kFailed.
OpenResult OpenExisting(const std::string& shmName, bool writable, Mapping* out, DWORD* error) {
  int fd = shm_open(shmName.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOENT) return OpenResult::kMissing;
    *error = ErrnoToWin32(errno);
    return OpenResult::kFailed;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    // Someone else's object under our name: never trust it.
    close(fd);
    *error = ERROR_ACCESS_DENIED;
    return OpenResult::kFailed;
  }
  if (Abandoned(fd, st)) {
    shm_unlink(shmName.c_str());
    close(fd);
    return OpenResult::kMissing;
  }
  if (LockShared(fd) != 0) {
    close(fd);
    return OpenResult::kMissing;
  }
  if (!WaitForSize(fd, &st)) {
    // A creator that died before giving the object its size: nobody else holds it.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) shm_unlink(shmName.c_str());
    close(fd);
    return OpenResult::kMissing;
  }
  if (!StillLinked(shmName, st)) {
    close(fd);
    return OpenResult::kRetry;
  }
  out->fd = fd;
  out->shmName = shmName;
  out->dev = st.st_dev;
  out->ino = st.st_ino;
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->writable = writable;
  return OpenResult::kOpened;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES /*lpAttributes*/, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if (hFile != INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
  DWORD protect = flProtect & 0xFF;
  if (protect != PAGE_READONLY && protect != PAGE_READWRITE) return Fail(ERROR_INVALID_PARAMETER);
  bool writable = protect == PAGE_READWRITE;
  std::uint64_t size = (static_cast<std::uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if (size == 0) return Fail(ERROR_INVALID_PARAMETER);

  Mapping m;
  m.size = size;
  m.writable = writable;
  if (!lpName || !*lpName) {
    int fd = memfd_create("quillgrid-mapping", MFD_CLOEXEC);
    if (fd < 0) return Fail(ErrnoToWin32(errno));
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      DWORD err = ErrnoToWin32(errno);
      close(fd);
      return Fail(err);
    }
    m.fd = fd;
    HANDLE h = AddMapping(std::move(m));
    SetLastError(0);
    return h;
  }

  std::string shmName = ShmName(lpName);
  if (shmName.empty()) return Fail(ERROR_INVALID_NAME);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      struct stat st {};
      if (LockShared(fd) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0 || fstat(fd, &st) != 0) {
        DWORD err = ErrnoToWin32(errno);
        shm_unlink(shmName.c_str());
        close(fd);
        return Fail(err);
      }
      m.fd = fd;
      m.shmName = shmName;
      m.dev = st.st_dev;
      m.ino = st.st_ino;
      HANDLE h = AddMapping(std::move(m));
      SetLastError(0);
      return h;
    }
    if (errno != EEXIST) return Fail(ErrnoToWin32(errno));
    DWORD error = 0;
    switch (OpenExisting(shmName, true, &m, &error)) {
      case OpenResult::kOpened: {
        m.writable = writable;
        HANDLE h = AddMapping(std::move(m));
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
      }
      case OpenResult::kFailed: return Fail(error);
      case OpenResult::kMissing:
      case OpenResult::kRetry: break;  // gone in between: create it
    }
  }
  return Fail(ERROR_ACCESS_DENIED);
}

HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL /*bInheritHandle*/, LPCWSTR lpName) {
  if (!lpName || !*lpName) return Fail(ERROR_INVALID_PARAMETER);
  std::string shmName = ShmName(lpName);
  if (shmName.empty()) return Fail(ERROR_INVALID_NAME);
  bool writable = (dwDesiredAccess & (FILE_MAP_WRITE | FILE_MAP_COPY)) != 0 || dwDesiredAccess == FILE_MAP_ALL_ACCESS;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    Mapping m;
    DWORD error = 0;
    switch (OpenExisting(shmName, writable, &m, &error)) {
      case OpenResult::kOpened: {
        HANDLE h = AddMapping(std::move(m));
        SetLastError(0);
        return h;
      }
      case OpenResult::kMissing: return Fail(ERROR_FILE_NOT_FOUND);
      case OpenResult::kFailed: return Fail(error);
      case OpenResult::kRetry: break;
    }
  }
  return Fail(ERROR_FILE_NOT_FOUND);
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_mappings.find(reinterpret_cast<ULONG_PTR>(hFileMappingObject));
  if (it == g_mappings.end()) return Fail(ERROR_INVALID_HANDLE);
  const Mapping& m = it->second;
  bool copy = (dwDesiredAccess & FILE_MAP_COPY) != 0 && dwDesiredAccess != FILE_MAP_ALL_ACCESS;
  bool write = !copy && (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !m.writable) return Fail(ERROR_ACCESS_DENIED);
  std::uint64_t offset = (static_cast<std::uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kAllocationGranularity != 0) return Fail(ERROR_INVALID_PARAMETER);
  if (offset >= m.size) return Fail(ERROR_ACCESS_DENIED);
  std::uint64_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : m.size - offset;
  if (length > m.size - offset) return Fail(ERROR_ACCESS_DENIED);
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  void* p = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, m.fd, static_cast<off_t>(offset));
  if (p == MAP_FAILED) return Fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
  g_views[reinterpret_cast<ULONG_PTR>(p)] = View{static_cast<size_t>(length), m.shmName, m.dev, m.ino};
  return p;
}

SIZE_T VirtualQuery(LPCVOID lpAddress, MEMORY_BASIC_INFORMATION* lpBuffer, SIZE_T dwLength) {
  if (!lpBuffer || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  const ULONG_PTR address = reinterpret_cast<ULONG_PTR>(lpAddress);
  auto it = g_views.upper_bound(address);
  if (it == g_views.begin()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  --it;
  if (address >= it->first + it->second.length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *lpBuffer = MEMORY_BASIC_INFORMATION{const_cast<void*>(lpAddress), reinterpret_cast<void*>(it->first), PAGE_READONLY,
                                       static_cast<SIZE_T>(it->first + it->second.length - address), MEM_COMMIT,
                                       PAGE_READONLY, MEM_MAPPED};
  return sizeof(MEMORY_BASIC_INFORMATION);
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_views.find(reinterpret_cast<ULONG_PTR>(lpBaseAddress));
  if (it == g_views.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  munmap(const_cast<void*>(lpBaseAddress), it->second.length);
  View view = std::move(it->second);
  g_views.erase(it);
  if (!view.shmName.empty()) RemoveIfUnused(view.shmName, view.dev, view.ino);
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  Mapping m;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_mappings.find(reinterpret_cast<ULONG_PTR>(hObject));
    if (it == g_mappings.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    m = std::move(it->second);
    g_mappings.erase(it);
  }
  close(m.fd);
  if (!m.shmName.empty()) RemoveIfUnused(m.shmName, m.dev, m.ino);
  return TRUE;
}
