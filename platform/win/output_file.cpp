#include "platform/win/output_file.h"

#include "platform/win/error.h"
#include "platform/win/shell_errno.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qg_win {
namespace {

// ----- the temporaries a signal handler removes --------------------------------------------

// A slot is free (0), being filled (1) or holds a live temporary (2): the handler reads only
// live ones, whose folder descriptor and name were written before the state said so.
struct Slot {
  std::atomic<int> state{0};
  int dirFd = -1;
  char name[256] = {};
};
constexpr int kSlots = 256;
Slot g_slots[kSlots];
std::atomic<bool> g_cancelled{false};
std::atomic<int> g_stdoutFd{1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

int ClaimSlot(int dirFd, const std::string& name) {
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!g_slots[i].state.compare_exchange_strong(expected, 1)) continue;
    g_slots[i].dirFd = dirFd;
    std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
    g_slots[i].state.store(2);
    return i;
  }
  return -1;
}

void FreeSlot(int i) {
  if (i >= 0) g_slots[i].state.store(0);
}

// ----- names --------------------------------------------------------------------------------

std::mutex g_sourceMutex;
std::function<std::string(const std::string&)> g_source;

// The temporary beside a file: its name (cut so that the whole stays within a name's 255
// bytes), ".part-" and 64 random bits, which nobody can plant ahead of.
std::string RandomTemporaryName(const std::string& name) {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != ssize_t(sizeof bits)) {
    // No entropy source: still different for every attempt, if guessable.
    static std::atomic<std::uint64_t> counter{0};
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    bits = (std::uint64_t(ts.tv_nsec) << 20) ^ std::uint64_t(ts.tv_sec) ^ (std::uint64_t(::getpid()) << 40) ^
           (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
  return name.substr(0, 200) + ".part-" + hex;
}

std::string TemporaryNameFor(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    if (g_source) return g_source(name);
  }
  return RandomTemporaryName(name);
}

// How many names are tried before giving up: a taken random name means someone is planting.
constexpr int kNameAttempts = 100;

// ----- what the target is -------------------------------------------------------------------

enum class Target { Replace, Device, Refused };

std::string Shown(const std::string& path) { return path == "-" ? "standard output (-)" : path; }

// What a file is, for the messages.
const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a fifo (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// Decides how `name` in the folder `dirFd` is written. A link is followed only to find a device
// behind it, and then only when the link is the user's own or root's (as the kernel's protected
// links rule has it), so that a link planted by someone else never leads a write to a device.
Target Classify(int dirFd, const std::string& name, std::string* why) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Target::Replace;
    *why = std::strerror(errno);
    return Target::Refused;
  }
  if (S_ISREG(st.st_mode)) return Target::Replace;
  if (S_ISLNK(st.st_mode)) {
    struct stat to {};
    if (::fstatat(dirFd, name.c_str(), &to, 0) != 0 || S_ISREG(to.st_mode)) return Target::Replace;
    if (S_ISCHR(to.st_mode)) {
      if (st.st_uid == ::geteuid() || st.st_uid == 0) return Target::Device;
      *why = "is a link to a device, owned by another user";
      return Target::Refused;
    }
    *why = std::string("is a link to ") + KindOf(to.st_mode);
    return Target::Refused;
  }
  if (S_ISCHR(st.st_mode)) return Target::Device;
  *why = std::string("is ") + KindOf(st.st_mode);
  return Target::Refused;
}

// The folder part and the last component of a path ("a/b" -> "a", "b"; "b" -> ".", "b").
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

int OpenFolder(const std::string& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

// ----- OutputFile ---------------------------------------------------------------------------

OutputFile::~OutputFile() { Abandon(); }

std::string OutputFile::TemporaryPath() const {
  const std::size_t slash = m_path.rfind('/');
  if (m_tempName.empty() || slash == std::string::npos) return m_tempName;
  return m_path.substr(0, slash + 1) + m_tempName;
}

bool OutputFile::Fail(int err, const std::string& what) {
  if (m_error.empty()) {
    m_errno = err;
    m_error = Shown(m_path) + ": " + what + (err ? std::string(": ") + std::strerror(err) : std::string());
  }
  return false;
}

bool OutputFile::Open(const std::string& path, const OutputOptions& options) {
  Abandon();
  m_path = path;
  m_options = options;
  m_error.clear();
  m_errno = 0;
  m_used = 0;
  if (path.empty()) return Fail(0, "no file name");
  if (options.cancellable && OutputsCancelled()) return Fail(0, "not written: the program was asked to stop");
  if (path == "-") {
    if (!options.standardOutput) return Fail(0, "not available for this file");
    m_kind = Kind::StandardOutput;
    m_fd = g_stdoutFd.load();
    return true;
  }
  std::string folder, why;
  SplitPath(path, &folder, &m_name);
  if (m_name.empty() || m_name == "." || m_name == "..") return Fail(0, "is a folder");
  m_dirFd = OpenFolder(folder);
  if (m_dirFd < 0) return Fail(errno, "cannot open the folder " + folder);
  const Target target = Classify(m_dirFd, m_name, &why);
  if (target == Target::Refused) {
    Release();
    return Fail(0, why);
  }
  if (target == Target::Device) {
    // Written in place. Without O_CREAT or O_TRUNC nothing is made or cut short if the name
    // changed meanwhile; what was opened must still be a device.
    m_kind = Kind::Direct;
    m_fd = ::openat(m_dirFd, m_name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    const int err = errno;
    Release();
    struct stat st {};
    if (m_fd < 0) return Fail(err, "cannot open");
    if (::fstat(m_fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
      ::close(m_fd);
      m_fd = -1;
      return Fail(0, "changed while being opened");
    }
    return true;
  }
  m_kind = Kind::Replace;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temp = TemporaryNameFor(m_name);
    if (temp.empty() || temp.size() >= sizeof Slot{}.name || temp.find('/') != std::string::npos) {
      Release();
      return Fail(ENAMETOOLONG, "cannot create a temporary file in " + folder);
    }
    // Listed before it exists, so that a signal between the two finds it; a handler that then
    // removes a name someone else took first removes only their entry, never what it leads to.
    m_slot = ClaimSlot(m_dirFd, temp);
    if (m_slot < 0) {
      Release();
      return Fail(0, "too many output files open at once");
    }
    const int fd = ::openat(m_dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int err = errno;
    if (fd < 0) {
      FreeSlot(m_slot);
      m_slot = -1;
    }
    if (fd < 0 && err == EINTR) {
      --attempt;
      continue;
    }
    if (fd < 0 && err == EEXIST) continue;
    if (fd < 0) {
      Release();
      return Fail(err, "cannot create a temporary file in " + folder);
    }
    m_fd = fd;
    m_tempName = std::move(temp);
    return true;
  }
  Release();
  Fail(0, "cannot create a temporary file in " + folder + ": every name tried is taken");
  m_errno = EEXIST;
  return false;
}

bool OutputFile::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    if (m_options.cancellable && OutputsCancelled()) return Fail(0, "not written: the program was asked to stop");
    const ssize_t n = ::write(m_fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno, "cannot write");
    if (n == 0) return Fail(EIO, "cannot write");
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

bool OutputFile::Flush() {
  const std::size_t n = m_used;
  m_used = 0;
  return n == 0 || WriteOut(m_buf.data(), n);
}

bool OutputFile::Write(const void* data, std::size_t size) {
  if (m_fd < 0) Fail(EBADF, "not open");
  if (m_options.cancellable && OutputsCancelled()) Fail(0, "not written: the program was asked to stop");
  if (!m_error.empty()) return false;
  // Small pieces (a record, a chunk of PNG) are gathered; large ones (the DXF writer hands on a
  // megabyte at a time) go on whole rather than through a copy.
  constexpr std::size_t kBuffer = 256 << 10, kDirect = 64 << 10;
  const char* p = static_cast<const char*>(data);
  if ((m_used + size > kBuffer || size >= kDirect) && !Flush()) return false;
  if (size >= kDirect) return WriteOut(p, size);
  if (m_buf.size() < kBuffer) m_buf.resize(kBuffer);
  std::memcpy(m_buf.data() + m_used, p, size);
  m_used += size;
  return true;
}

bool OutputFile::Commit() { return Finish() && PutInPlace(); }

bool OutputFile::Finish() {
  if (m_fd < 0) return Fail(EBADF, "not open");
  bool ok = m_error.empty() && Flush();
  if (ok && m_options.sync && m_kind == Kind::Replace && ::fsync(m_fd) != 0) ok = Fail(errno, "cannot write");
  if (m_kind == Kind::StandardOutput) {
    m_fd = -1;
    return ok;
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && ok) ok = Fail(errno, "cannot write");
  if (!ok) Abandon();
  m_finished = ok && m_kind == Kind::Replace;
  return ok;
}

bool OutputFile::PutInPlace() {
  if (!m_finished) return m_kind != Kind::Replace && m_error.empty();  // a device or standard output: done
  m_finished = false;
  if (m_options.cancellable && OutputsCancelled()) {
    Fail(0, "not written: the program was asked to stop");
    Abandon();
    return false;
  }
  // A regular file already there is swapped with the new one and then deleted: as atomic as a
  // rename over it, but ext4 starts writing the whole new file back during a rename that replaces
  // a file (tens of milliseconds for a large drawing), and not during a swap. That write-back is
  // its guard for programs that do not sync: after a power cut soon after, the new file may be
  // found empty, as any new file written without a sync may; a drawing is made again from its
  // workbook. Nothing there or a link is left to rename, which replaces a link itself; anything
  // else that appeared meanwhile is refused.
  struct stat st {};
  const bool present = ::fstatat(m_dirFd, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (present && S_ISREG(st.st_mode) &&
      ::renameat2(m_dirFd, m_tempName.c_str(), m_dirFd, m_name.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlinkat(m_dirFd, m_tempName.c_str(), 0);  // the previous file, now under the temporary name
  } else if (present && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    Fail(0, std::string("is ") + KindOf(st.st_mode) + " now; not replaced");
    Abandon();
    return false;
  } else if (::renameat(m_dirFd, m_tempName.c_str(), m_dirFd, m_name.c_str()) != 0) {
    Fail(errno, "cannot put the new file in place");
    Abandon();
    return false;
  }
  m_tempName.clear();
  Release();
  return true;
}

void OutputFile::Abandon() {
  if (m_fd >= 0 && m_kind != Kind::StandardOutput) ::close(m_fd);
  m_fd = -1;
  if (!m_tempName.empty() && m_dirFd >= 0) ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
  m_tempName.clear();
  m_used = 0;
  m_finished = false;
  Release();
}

void OutputFile::Release() {
  FreeSlot(m_slot);
  m_slot = -1;
  if (m_dirFd >= 0) ::close(m_dirFd);
  m_dirFd = -1;
}

// ----- the rest -----------------------------------------------------------------------------

bool CheckOutputTarget(const std::string& path, const OutputOptions& options, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = Shown(path) + ": " + why;
    return false;
  };
  if (path.empty()) return fail("no file name");
  if (path == "-") return options.standardOutput ? true : fail("not available for this file");
  std::string folder, name, why;
  SplitPath(path, &folder, &name);
  if (name.empty() || name == "." || name == "..") return fail("is a folder");
  const int dirFd = OpenFolder(folder);
  if (dirFd < 0) return true;  // the caller tells what is wrong with the folder
  const Target t = Classify(dirFd, name, &why);
  ::close(dirFd);
  return t == Target::Refused ? fail(why) : true;
}

bool IsDirectOutput(const std::string& path, const OutputOptions& options) {
  if (path == "-") return options.standardOutput;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

namespace {
thread_local DeferredOutputs* t_deferred = nullptr;

DWORD CodeOf(const OutputFile& out, const std::string& path) {
  return out.ErrorNumber() ? Win32ErrorFromErrno(out.ErrorNumber(), path) : DWORD(ERROR_ACCESS_DENIED);
}
}  // namespace

DWORD WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  DeferredOutputs* held = t_deferred;
  if (held && held->m_files.size() >= DeferredOutputs::kMaxHeld) held->PutHeldInPlace();
  auto out = std::make_unique<OutputFile>();
  if (!out->Open(path, {.sync = true}) || !out->Write(data, size)) return CodeOf(*out, path);
  if (!held) return out->Commit() ? DWORD(ERROR_SUCCESS) : CodeOf(*out, path);
  if (!out->Finish()) return CodeOf(*out, path);
  held->m_files.push_back(std::move(out));
  return ERROR_SUCCESS;
}

DeferredOutputs::DeferredOutputs() : m_outer(t_deferred) { t_deferred = this; }

DeferredOutputs::~DeferredOutputs() {
  t_deferred = m_outer;
  m_files.clear();  // each abandons its temporary
}

void DeferredOutputs::PutHeldInPlace() {
  for (auto& f : m_files) {
    if (f->PutInPlace() || m_error != ERROR_SUCCESS) continue;
    m_error = CodeOf(*f, f->Path());
    m_failed = f->Path();
  }
  m_files.clear();
}

DWORD DeferredOutputs::Commit(std::string* failed) {
  PutHeldInPlace();
  const DWORD error = m_error;
  if (failed) *failed = m_failed;
  m_error = ERROR_SUCCESS;
  m_failed.clear();
  return error;
}

std::FILE* OpenStreamedOutput(const std::string& path, std::string* error) {
  std::string folder, name, why;
  SplitPath(path, &folder, &name);
  const auto fail = [&](const std::string& what, int err) -> std::FILE* {
    *error = path + ": " + what + (err ? std::string(": ") + std::strerror(err) : std::string());
    return nullptr;
  };
  if (name.empty() || name == "." || name == "..") return fail("is a folder", 0);
  const int dirFd = OpenFolder(folder);
  if (dirFd < 0) return fail("cannot open the folder " + folder, errno);
  struct stat st {};
  const bool link = ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  const Target target = Classify(dirFd, name, &why);
  int fd = -1, err = 0;
  if (target == Target::Refused) {
    ::close(dirFd);
    return fail(why, 0);
  }
  if (target == Target::Device) {
    fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } else {
    // A link goes first, so that the file made in its place is new; O_NOFOLLOW and O_EXCL keep a
    // link planted meanwhile from leading the write elsewhere.
    if (link) ::unlinkat(dirFd, name.c_str(), 0);
    fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  err = errno;
  ::close(dirFd);
  if (fd < 0) return fail("cannot open", err);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    err = errno;
    ::close(fd);
    return fail("cannot open", err);
  }
  return f;
}

void RemoveOutputTemporaries() {
  for (Slot& s : g_slots)
    if (s.state.load() == 2) ::unlinkat(s.dirFd, s.name, 0);
}

void CancelOutputs() { g_cancelled.store(true); }
bool OutputsCancelled() { return g_cancelled.load(); }

void SetStandardOutputDescriptor(int fd) { g_stdoutFd.store(fd); }

void SetTemporaryNameSource(std::function<std::string(const std::string& name)> source) {
  std::lock_guard<std::mutex> lock(g_sourceMutex);
  g_source = std::move(source);
}

}  // namespace qg_win
