// The message port: discovery files, the listening socket, connections and frames between
// processes. See message_port.h for the layout of the message directory and message_frame.h
// for the frames.
//
// Threading: the port belongs to one thread, the first that creates a window or sends to
// another process (PortClaim). Only that thread touches connections; other threads may look
// windows up (the directory is only read then) but their cross-process sends are refused.

#include "platform/win/message_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/message_frame.h"
#include "base/utf.h"
#include "platform/win/window_internal.h"

namespace qg::win {
namespace {

using msg::FrameHeader;
using msg::FrameKind;
using msg::kFrameHeaderBytes;

constexpr std::uint32_t kRegistrationMagic = 0x5257'4751;  // "QGWR"
constexpr std::uint32_t kRegistrationVersion = 1;
constexpr std::size_t kMaxRegistrationBytes = 4u << 20;
constexpr std::size_t kReadChunk = 64 * 1024;

void Diagnose(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Diagnose(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  std::fprintf(stderr, "quillgrid: %s\n", line);
}

int CloseNoIntr(int fd) { return fd >= 0 ? ::close(fd) : 0; }  // close() is not retried on EINTR

std::string PidName(std::uint32_t pid, const char* suffix) { return std::to_string(pid) + suffix; }

// ---- The message directory ------------------------------------------------------------------

std::mutex g_dirMutex;  // guards the directory's state and the port's problem below
int g_dirFd = -1;
std::string g_dirPath;
bool g_dirRefused = false;
std::string g_portProblem;     // why other processes cannot reach us ("" when nothing is known)
bool g_problemClaimed = false;  // a caller of MessagePortProblem tells the user instead of us

// Keeps `problem` for MessagePortProblem and, unless a caller tells the user itself, says it.
// Called with g_dirMutex held.
void NotePortProblem(const std::string& problem) {
  g_portProblem = problem;
  if (!g_problemClaimed) Diagnose("%s; windows stay local to this process", problem.c_str());
}

std::string DirectoryPathForUser() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return std::string(xdg) + "/quillgrid";
  // No runtime directory of the user's own: a folder in the shared temporary directory, which
  // another user may have made first (DirFd refuses it then).
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/quillgrid-" + std::to_string(::geteuid());
}

// Why the existing `path` cannot be the message directory, judged on the directory open as `fd`
// (-1 when opening it failed with `openErrno`); "" when it can.
std::string DirectoryRefusal(const std::string& path, int fd, int openErrno) {
  const std::string folder = "the message folder " + path;
  struct stat st{};
  if (fd < 0) {
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) return folder + " is a symbolic link";
    if (exists && !S_ISDIR(st.st_mode)) return folder + " is not a directory";
    return "cannot open " + folder + ": " + std::strerror(openErrno);
  }
  if (::fstat(fd, &st) != 0) return "cannot examine " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a directory";
  if (st.st_uid != ::geteuid()) return folder + " is owned by another user (uid " + std::to_string(st.st_uid) + ")";
  if ((st.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return folder + " has mode " + mode + ", not 0700";
  }
  return "";
}

// The directory's descriptor, opened and checked once; -1 when it is refused.
int DirFd() {
  std::lock_guard lock(g_dirMutex);
  if (g_dirFd >= 0 || g_dirRefused) return g_dirFd;
  const std::string path = DirectoryPathForUser();
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    NotePortProblem("cannot create the message folder " + path + ": " + std::strerror(errno));
    g_dirRefused = true;
    return -1;
  }
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  const std::string refusal = DirectoryRefusal(path, fd, errno);
  if (!refusal.empty()) {
    NotePortProblem(refusal);
    CloseNoIntr(fd);
    g_dirRefused = true;
    return -1;
  }
  g_dirFd = fd;
  g_dirPath = path;
  return g_dirFd;
}

bool SocketAddress(std::uint32_t pid, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  const std::string path = g_dirPath + "/" + PidName(pid, ".sock");
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// ---- Liveness and stale files ---------------------------------------------------------------

// Removes the files of `pid`, a process known to be gone.
void RemoveFilesOf(int dirFd, std::uint32_t pid) {
  ::unlinkat(dirFd, PidName(pid, ".win").c_str(), 0);
  ::unlinkat(dirFd, PidName(pid, ".win.tmp").c_str(), 0);
  ::unlinkat(dirFd, PidName(pid, ".sock").c_str(), 0);
  ::unlinkat(dirFd, PidName(pid, ".lock").c_str(), 0);
}

// True when `path` names the very file open as `fd`.
bool SameFile(int dirFd, const std::string& name, int fd) {
  struct stat a{}, b{};
  return ::fstat(fd, &a) == 0 && ::fstatat(dirFd, name.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the process that published `pid`'s files still runs. When it does not, its files are
// removed on the way.
bool ProcessAlive(int dirFd, std::uint32_t pid) {
  const std::string name = PidName(pid, ".lock");
  int fd;
  do fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) RemoveFilesOf(dirFd, pid);  // files without a lock: nobody owns them
    return false;
  }
  int rc;
  do rc = ::flock(fd, LOCK_SH | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    CloseNoIntr(fd);
    return errno == EWOULDBLOCK;
  }
  // We got the lock: its owner is gone. Only remove what is still the file we locked, so a new
  // process that was given the same id and is setting up its own files is left alone.
  if (SameFile(dirFd, name, fd)) RemoveFilesOf(dirFd, pid);
  CloseNoIntr(fd);
  return false;
}

// ---- Registration files ---------------------------------------------------------------------

void PutU32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void PutU64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }

std::string EncodeRegistration(const std::vector<WindowEntry>& windows) {
  std::string out;
  PutU32(out, kRegistrationMagic);
  PutU32(out, kRegistrationVersion);
  PutU32(out, static_cast<std::uint32_t>(windows.size()));
  for (const WindowEntry& w : windows) {
    PutU64(out, w.hwnd);
    PutU32(out, w.threadId);
    PutU32(out, w.style);
    PutU32(out, static_cast<std::uint32_t>(w.className.size()));
    PutU32(out, static_cast<std::uint32_t>(w.caption.size()));
    out.append(reinterpret_cast<const char*>(w.className.data()), w.className.size() * 2);
    out.append(reinterpret_cast<const char*>(w.caption.data()), w.caption.size() * 2);
  }
  return out;
}

// Parses a registration file; false (with a message) when it is malformed.
bool DecodeRegistration(const std::string& in, std::uint32_t pid, std::vector<WindowEntry>* out) {
  std::size_t at = 0;
  auto take = [&](void* v, std::size_t n) {
    if (in.size() - at < n) return false;
    std::memcpy(v, in.data() + at, n);
    at += n;
    return true;
  };
  auto text = [&](std::u16string* s, std::uint32_t units) {
    if ((in.size() - at) / 2 < units) return false;
    s->resize(units);
    return take(s->data(), std::size_t{units} * 2);
  };
  std::uint32_t magic = 0, version = 0, count = 0;
  bool ok = take(&magic, 4) && take(&version, 4) && take(&count, 4) && magic == kRegistrationMagic &&
            version == kRegistrationVersion;
  for (std::uint32_t i = 0; ok && i < count; ++i) {
    WindowEntry e;
    std::uint32_t classUnits = 0, captionUnits = 0;
    ok = take(&e.hwnd, 8) && take(&e.threadId, 4) && take(&e.style, 4) && take(&classUnits, 4) &&
         take(&captionUnits, 4) && text(&e.className, classUnits) && text(&e.caption, captionUnits) &&
         HandleProcess(e.hwnd) == pid;
    if (ok) out->push_back(std::move(e));
  }
  if (!ok) Diagnose("ignoring the malformed window registration of process %u", pid);
  return ok;
}

bool ReadRegistration(int dirFd, std::uint32_t pid, std::vector<WindowEntry>* out) {
  int fd;
  do fd = ::openat(dirFd, PidName(pid, ".win").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st{};
  std::string data;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            static_cast<std::size_t>(st.st_size) <= kMaxRegistrationBytes;
  if (ok) {
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
  }
  CloseNoIntr(fd);
  return ok && DecodeRegistration(data, pid, out);
}

bool WriteAllFd(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// ---- Connections ----------------------------------------------------------------------------

// Bytes received on a connection and not consumed yet. It keeps no more room than it needs, so
// an idle connection costs a small buffer or none.
class RecvBuffer {
 public:
  std::size_t size() const { return end_ - begin_; }
  const unsigned char* data() const { return buf_.get() + begin_; }
  void consume(std::size_t n) {
    begin_ += n;
    if (begin_ == end_) {
      begin_ = end_ = 0;
      if (cap_ > kKeptBytes) release();  // the room of a large frame is not kept for small ones
    }
  }
  void append(const unsigned char* p, std::size_t n) {
    if (cap_ - end_ < n) {
      const std::size_t live = size();
      if (live + n <= cap_ && begin_ >= live) {
        // Room enough once the consumed front is reused, and moving costs less than it freed.
        std::memmove(buf_.get(), buf_.get() + begin_, live);
      } else {
        const std::size_t cap = std::max({cap_ * 2, live + n, kMinBytes});
        auto grown = std::make_unique<unsigned char[]>(cap);
        if (live) std::memcpy(grown.get(), buf_.get() + begin_, live);
        buf_ = std::move(grown);
        cap_ = cap;
      }
      begin_ = 0;
      end_ = live;
    }
    std::memcpy(buf_.get() + end_, p, n);
    end_ += n;
  }
  void release() {
    buf_.reset();
    cap_ = begin_ = end_ = 0;
  }

 private:
  static constexpr std::size_t kMinBytes = 256;
  static constexpr std::size_t kKeptBytes = 64 * 1024;
  std::unique_ptr<unsigned char[]> buf_;
  std::size_t cap_ = 0, begin_ = 0, end_ = 0;
};

// The answer to one of our sends, read but not yet collected by its sender.
struct Answer {
  std::uint64_t sequence = 0;
  LRESULT result = 0;
  std::vector<unsigned char> payload;  // WM_GETTEXT: the text
};

struct Conn {
  int fd = -1;
  bool accepted = false;  // requests come in on it (we are the receiver)
  std::uint32_t peerPid = 0;
  RecvBuffer in;
  bool dead = false;
  // Outgoing connections: sends written and not answered yet, and answers read but not yet
  // collected by their sender (a nested send on the same connection may read the answer of the
  // send it interrupted).
  std::vector<std::uint64_t> awaiting;
  std::vector<Answer> answered;
  // Accepted connections: reply bytes the peer's socket has not taken yet, and since when it
  // has taken none.
  std::vector<unsigned char> unsent;
  std::size_t unsentAt = 0;
  std::chrono::steady_clock::time_point stalledSince;

  ~Conn() { CloseNoIntr(fd); }
  bool Replying() const { return unsentAt < unsent.size(); }
  // Closes the connection. What was read from it stays, to be delivered (a post just before the
  // peer exited); replies that did not go out are dropped.
  void Kill() {
    if (fd >= 0) CloseNoIntr(fd);
    fd = -1;
    dead = true;
    std::vector<unsigned char>().swap(unsent);
    unsentAt = 0;
  }
};
using ConnPtr = std::shared_ptr<Conn>;

struct Port {
  std::atomic<DWORD> ownerThread{0};
  std::uint32_t listenPid = 0;  // the process that created the files below (0: none)
  int listenFd = -1;
  int lockFd = -1;
  std::string socketPath;
  bool listenFailed = false;
  std::vector<ConnPtr> accepted;
  std::size_t nextServe = 0;  // where ServeOne starts looking, so that every peer gets its turn
  bool fullReported = false;  // a connection past kMaxPeerConnections was refused and said so
  std::unordered_map<std::uint32_t, ConnPtr> outgoing;
  std::uint64_t nextSequence = 1;
  bool refusedThreadReported = false;
};
Port g_port;
std::mutex g_claimMutex;
// The process whose send this thread's window is handling (0: none came through the port).
thread_local std::uint32_t g_servingSender = 0;
// Where ReadSome receives (only the port's thread reads); the bytes are then kept by size.
unsigned char g_readScratch[kReadChunk];

// A receiver holds at most one whole frame ahead of what it served on a connection: a peer that
// writes faster than it is served waits in its own socket, not in our memory.
constexpr std::size_t kMaxReadAhead = kFrameHeaderBytes + msg::kMaxPayloadBytes;

bool WantsInput(const Conn& c) { return !c.dead && c.in.size() < kMaxReadAhead; }

// Reads what is there on `c` (one recv); marks it dead on end of stream or error.
void ReadSome(Conn& c) {
  if (!WantsInput(c)) return;
  const std::size_t room = std::min(kReadChunk, kMaxReadAhead - c.in.size());
  for (;;) {
    const ssize_t n = ::recv(c.fd, g_readScratch, room, MSG_DONTWAIT);
    if (n > 0) {
      c.in.append(g_readScratch, static_cast<std::size_t>(n));
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    c.Kill();
    return;
  }
}

enum class Take { kNone, kFrame, kBad };

// Takes one complete frame off `c`. A header that fails its checks closes the connection at
// once, with a message, before any of its payload is waited for.
Take TakeFrame(Conn& c, FrameHeader* h, std::vector<unsigned char>* payload) {
  if (c.in.size() < kFrameHeaderBytes) return Take::kNone;
  *h = msg::DecodeFrameHeader(c.in.data());
  if (const char* why = msg::CheckFrameHeader(*h, c.accepted)) {
    Diagnose("dropped a window-message frame from process %u: %s (message 0x%04x, %u payload bytes); "
             "connection closed",
             c.peerPid, why, h->message, h->payloadBytes);
    c.Kill();
    c.in.release();
    return Take::kBad;
  }
  if (c.in.size() - kFrameHeaderBytes < h->payloadBytes) return Take::kNone;
  payload->assign(c.in.data() + kFrameHeaderBytes, c.in.data() + kFrameHeaderBytes + h->payloadBytes);
  c.in.consume(kFrameHeaderBytes + h->payloadBytes);
  return Take::kFrame;
}

// Whether `c` holds a whole frame not yet taken (a closed connection still delivers it).
bool HoldsWholeFrame(const Conn& c) {
  if (c.in.size() < kFrameHeaderBytes) return false;
  return c.in.size() - kFrameHeaderBytes >= msg::DecodeFrameHeader(c.in.data()).payloadBytes;
}

// Forgets the accepted connections that are closed and have nothing left to deliver; their
// memory goes with them.
void ForgetClosed() {
  const std::size_t before = g_port.accepted.size();
  std::erase_if(g_port.accepted, [](const ConnPtr& c) { return c->dead && !HoldsWholeFrame(*c); });
  if (g_port.accepted.size() < before) g_port.fullReported = false;
}

std::size_t OpenAccepted() {
  return static_cast<std::size_t>(
      std::count_if(g_port.accepted.begin(), g_port.accepted.end(), [](const ConnPtr& c) { return !c->dead; }));
}

void AcceptPending() {
  ForgetClosed();
  for (;;) {
    const int fd = ::accept4(g_port.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN, or a transient shortage; the listener stays readable if more wait
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
      Diagnose("refused a window-message connection: its peer cannot be identified (%s)", std::strerror(errno));
      CloseNoIntr(fd);
      continue;
    }
    if (cred.uid != ::geteuid()) {
      Diagnose("refused a window-message connection from process %d of uid %u: not this user", cred.pid, cred.uid);
      CloseNoIntr(fd);
      continue;
    }
    if (OpenAccepted() >= msg::kMaxPeerConnections) {
      if (!g_port.fullReported) {
        Diagnose("refused a window-message connection from process %d: %zu connections are open already", cred.pid,
                 msg::kMaxPeerConnections);
        g_port.fullReported = true;
      }
      CloseNoIntr(fd);
      continue;
    }
    auto c = std::make_shared<Conn>();
    c->fd = fd;
    c->accepted = true;
    c->peerPid = static_cast<std::uint32_t>(cred.pid);
    ReadSome(*c);  // what the peer wrote right after connecting need not wait for another poll
    g_port.accepted.push_back(std::move(c));
  }
}

// Writes what the peer's socket takes of the reply bytes kept for `c`, without waiting.
void FlushReply(Conn& c) {
  while (!c.dead && c.Replying()) {
    const ssize_t n =
        ::send(c.fd, c.unsent.data() + c.unsentAt, c.unsent.size() - c.unsentAt, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.unsentAt += static_cast<std::size_t>(n);
      c.stalledSince = std::chrono::steady_clock::now();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      c.Kill();  // EPIPE, ECONNRESET: the peer is gone
      return;
    }
  }
  if (!c.dead) {
    c.unsent.clear();
    c.unsentAt = 0;
  }
}

// Answers a request on an accepted connection, never waiting for the peer: what its socket does
// not take at once is kept and written as it reads (PollOnce), and a peer that takes none of it
// for kReplyTimeoutMs is dropped.
void QueueReply(Conn& c, const FrameHeader& h, const std::vector<unsigned char>& payload) {
  if (c.dead) return;
  unsigned char head[kFrameHeaderBytes];
  msg::EncodeFrameHeader(h, head);
  std::size_t sent = 0;
  if (!c.Replying()) {
    // Most replies go out whole at once; only what the socket does not take is copied.
    iovec iov[2] = {{head, kFrameHeaderBytes}, {const_cast<unsigned char*>(payload.data()), payload.size()}};
    msghdr m{};
    m.msg_iov = iov;
    m.msg_iovlen = payload.empty() ? 1 : 2;
    ssize_t n;
    do n = ::sendmsg(c.fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      c.Kill();
      return;
    }
    sent = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (sent == kFrameHeaderBytes + payload.size()) return;
    c.unsent.clear();
    c.unsentAt = 0;
    c.stalledSince = std::chrono::steady_clock::now();
  }
  if (sent < kFrameHeaderBytes) c.unsent.insert(c.unsent.end(), head + sent, head + kFrameHeaderBytes);
  const std::size_t fromPayload = sent > kFrameHeaderBytes ? sent - kFrameHeaderBytes : 0;
  c.unsent.insert(c.unsent.end(), payload.begin() + static_cast<std::ptrdiff_t>(fromPayload), payload.end());
}

// Drops the peers that took none of their replies for kReplyTimeoutMs, with what they sent.
void DropStalledPeers() {
  const auto now = std::chrono::steady_clock::now();
  for (const ConnPtr& c : g_port.accepted) {
    if (c->dead || !c->Replying() || now - c->stalledSince < std::chrono::milliseconds(msg::kReplyTimeoutMs)) continue;
    Diagnose("dropped process %u: it did not read its replies for %d ms; connection closed", c->peerPid,
             msg::kReplyTimeoutMs);
    c->Kill();
    c->in.release();
  }
}

// One round of waiting: polls the listener, the accepted connections and `extra` (with
// `extraEvents`) for up to timeoutMs (less when a kept reply's timeout comes first), then reads,
// writes kept replies and accepts what is ready. Returns the revents of `extra`.
short PollOnce(int timeoutMs, Conn* extra, short extraEvents) {
  std::vector<pollfd> fds;
  std::vector<ConnPtr> conns;  // held: accepting below may forget closed ones
  if (g_port.listenFd >= 0) fds.push_back({g_port.listenFd, POLLIN, 0});
  const std::size_t firstConn = fds.size();
  const auto now = std::chrono::steady_clock::now();
  for (const ConnPtr& c : g_port.accepted) {
    const short events = static_cast<short>((WantsInput(*c) ? POLLIN : 0) | (c->Replying() ? POLLOUT : 0));
    if (c->dead || events == 0) continue;  // not polled at all: its hang-up would wake us for nothing
    if (c->Replying()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            c->stalledSince + std::chrono::milliseconds(msg::kReplyTimeoutMs) - now).count();
      const int until = static_cast<int>(std::max<long long>(left, 0) + 1);
      timeoutMs = timeoutMs < 0 ? until : std::min(timeoutMs, until);
    }
    fds.push_back({c->fd, events, 0});
    conns.push_back(c);
  }
  const std::size_t extraAt = fds.size();
  if (extra && !extra->dead) fds.push_back({extra->fd, extraEvents, 0});
  const int wake = ThreadWakeFd();
  const std::size_t wakeAt = fds.size();
  if (wake >= 0) fds.push_back({wake, POLLIN, 0});

  int rc;
  do rc = ::poll(fds.data(), fds.size(), timeoutMs);
  while (rc < 0 && errno == EINTR);
  short extraRevents = 0;
  if (rc > 0) {
    if (wake >= 0 && fds[wakeAt].revents) DrainThreadWakeFd();
    for (std::size_t i = 0; i < conns.size(); ++i) {
      const short revents = fds[firstConn + i].revents;
      if (revents & (POLLOUT | POLLERR | POLLHUP)) FlushReply(*conns[i]);
      if (revents & (POLLIN | POLLERR | POLLHUP)) ReadSome(*conns[i]);
    }
    // After the reads, so that connections closed meanwhile free their places first.
    if (g_port.listenFd >= 0 && fds[0].revents & POLLIN) AcceptPending();
    if (extra && extraAt < fds.size() && fds[extraAt].fd == extra->fd) extraRevents = fds[extraAt].revents;
  }
  DropStalledPeers();
  return extraRevents;
}

// Writes a whole frame of ours. While the socket is full it keeps reading (not dispatching)
// incoming connections, so two processes that write to each other at once cannot block each other.
bool WriteFrame(Conn& c, const FrameHeader& h, const void* payload) {
  unsigned char head[kFrameHeaderBytes];
  msg::EncodeFrameHeader(h, head);
  iovec iov[2] = {{head, kFrameHeaderBytes}, {const_cast<void*>(payload), h.payloadBytes}};
  int iovCount = h.payloadBytes ? 2 : 1;
  iovec* cur = iov;
  while (!c.dead) {
    msghdr m{};
    m.msg_iov = cur;
    m.msg_iovlen = static_cast<std::size_t>(iovCount);
    const ssize_t n = ::sendmsg(c.fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        PollOnce(-1, &c, POLLOUT);
        continue;
      }
      c.Kill();  // EPIPE, ECONNRESET: the other side is gone
      return false;
    }
    std::size_t done = static_cast<std::size_t>(n);
    while (iovCount > 0 && done >= cur->iov_len) {
      done -= cur->iov_len;
      ++cur;
      --iovCount;
    }
    if (iovCount == 0) return true;
    cur->iov_base = static_cast<char*>(cur->iov_base) + done;
    cur->iov_len -= done;
  }
  return false;
}

// Hands one request to its window, the data of the message where it carries some (as a buffer of
// ours: nothing the peer names in wParam or lParam is ever read or written), and returns the
// window's result; `replyText` gets the text WM_GETTEXT sends back.
LRESULT Deliver(HWND target, const FrameHeader& h, const std::vector<unsigned char>& payload,
                std::vector<unsigned char>* replyText) {
  const auto wParam = static_cast<WPARAM>(h.wParam);
  switch (msg::CrossingOf(h.message)) {
    case msg::Crossing::kCopyData: {
      COPYDATASTRUCT cds{static_cast<ULONG_PTR>(h.lParam), h.payloadBytes,
                         payload.empty() ? nullptr : const_cast<unsigned char*>(payload.data())};
      return SendMessageW(target, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds));
    }
    case msg::Crossing::kTextIn: {
      if (h.lParam == 0) return SendMessageW(target, WM_SETTEXT, 0, 0);
      std::u16string text(payload.size() / 2, u'\0');
      if (!text.empty()) std::memcpy(text.data(), payload.data(), text.size() * 2);
      return SendMessageW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case msg::Crossing::kTextOut: {
      // As large as the sender's buffer, within the text limit (CheckFrameHeader lets any size
      // through), and one unit more for a window that writes its terminator past the end.
      const std::size_t units = static_cast<std::size_t>(std::min<std::uint64_t>(h.wParam, msg::kMaxTextUnits + 1));
      std::vector<char16_t> buffer(units + 1, u'\0');
      const LRESULT r = SendMessageW(target, WM_GETTEXT, units, reinterpret_cast<LPARAM>(buffer.data()));
      // What the window says it copied, within the buffer and up to a terminator, goes back.
      std::size_t n = r > 0 && units > 0 ? std::min(static_cast<std::size_t>(r), units - 1) : 0;
      n = static_cast<std::size_t>(std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), u'\0') -
                                   buffer.begin());
      const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
      replyText->assign(bytes, bytes + n * 2);
      return static_cast<LRESULT>(n);
    }
    default:  // kValues; kRefused frames never get here (CheckFrameHeader)
      return SendMessageW(target, h.message, wParam, static_cast<LPARAM>(h.lParam));
  }
}

// Serves one complete request waiting on an accepted connection, taking the connections in turn.
// True when one was handled (or a bad frame dropped), so the caller re-checks its own condition.
// What a peer wrote before it closed its end (a post just before it exits) is still delivered.
// A connection whose last reply is still on its way waits until the peer has taken it.
bool ServeOne() {
  ForgetClosed();
  const std::size_t count = g_port.accepted.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = (g_port.nextServe + k) % count;
    ConnPtr c = g_port.accepted[at];  // kept alive while its message is handled
    if (c->Replying()) continue;
    FrameHeader h;
    std::vector<unsigned char> payload;
    const Take t = TakeFrame(*c, &h, &payload);
    if (t == Take::kNone) continue;
    g_port.nextServe = at + 1;
    if (t == Take::kBad) return true;
    const HWND target = ToHwnd(h.hwnd);
    const bool ours = HandleProcess(h.hwnd) == CurrentPid();  // a foreign handle: send answers 0
    if (h.kind == FrameKind::kPost) {  // plain values only (CheckFrameHeader)
      if (ours) PostMessageW(target, h.message, static_cast<WPARAM>(h.wParam), static_cast<LPARAM>(h.lParam));
      return true;
    }
    LRESULT result = 0;
    std::vector<unsigned char> replyText;
    const std::uint32_t outerSender = g_servingSender;
    g_servingSender = c->peerPid;
    if (ours) result = Deliver(target, h, payload, &replyText);
    g_servingSender = outerSender;
    FrameHeader reply;
    reply.kind = FrameKind::kReply;
    reply.message = h.message;
    reply.hwnd = h.hwnd;
    reply.lParam = static_cast<std::uint64_t>(result);
    reply.sequence = h.sequence;
    reply.payloadBytes = static_cast<std::uint32_t>(replyText.size());
    QueueReply(*c, reply, replyText);
    return true;
  }
  return false;
}

// ---- Listening and publishing ---------------------------------------------------------------

void RemoveOwnFilesAtExit() {
  if (g_port.listenPid == 0 || g_port.listenPid != static_cast<std::uint32_t>(::getpid())) return;
  const int dirFd = g_dirFd;
  if (dirFd < 0) return;
  CloseNoIntr(g_port.listenFd);
  g_port.listenFd = -1;
  RemoveFilesOf(dirFd, g_port.listenPid);
  CloseNoIntr(g_port.lockFd);
  g_port.lockFd = -1;
  g_port.listenPid = 0;
}

// Removes the files of every dead process in the directory (done once, when we start to listen).
void SweepStale(int dirFd) {
  const int dupFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = dupFd >= 0 ? ::fdopendir(dupFd) : nullptr;
  if (!dir) {
    CloseNoIntr(dupFd);
    return;
  }
  ::rewinddir(dir);
  std::vector<std::uint32_t> pids;
  while (dirent* e = ::readdir(dir)) {
    unsigned long pid = 0;
    int end = 0;
    if (std::sscanf(e->d_name, "%lu.%n", &pid, &end) == 1 && end > 0 && pid != 0 && pid <= UINT32_MAX &&
        pid != CurrentPid())
      pids.push_back(static_cast<std::uint32_t>(pid));
  }
  ::closedir(dir);
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  for (std::uint32_t pid : pids) ProcessAlive(dirFd, pid);
}

bool StartListening() {
  if (g_port.listenPid == CurrentPid()) return true;
  if (g_port.listenFailed) return false;
  const int dirFd = DirFd();
  if (dirFd < 0) {
    g_port.listenFailed = true;
    return false;
  }
  const std::uint32_t pid = CurrentPid();
  const std::string lockName = PidName(pid, ".lock");
  int lockFd = -1;
  for (int attempt = 0; attempt < 8 && lockFd < 0; ++attempt) {
    do lockFd = ::openat(dirFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (lockFd < 0 && errno == EINTR);
    if (lockFd < 0) break;
    int rc;
    do rc = ::flock(lockFd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    // Held by someone else: no live process of ours has our id, so the file is a left-over or
    // planted one. It goes and a fresh one is made; this never waits on whoever holds it.
    if (rc != 0 && errno == EWOULDBLOCK && SameFile(dirFd, lockName, lockFd)) ::unlinkat(dirFd, lockName.c_str(), 0);
    if (rc != 0 || !SameFile(dirFd, lockName, lockFd)) {  // removed by a sweeper meanwhile: again
      CloseNoIntr(lockFd);
      lockFd = -1;
    }
  }
  sockaddr_un addr{};
  int fd = -1;
  const char* why = nullptr;
  if (lockFd < 0) why = "cannot take the process lock";
  else if (!SocketAddress(pid, &addr)) why = "the socket path is too long";
  else {
    ::unlinkat(dirFd, PidName(pid, ".sock").c_str(), 0);  // left by a dead process with our id
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::fchmodat(dirFd, PidName(pid, ".sock").c_str(), 0600, 0) != 0 || ::listen(fd, 128) != 0)
      why = std::strerror(errno);
  }
  if (why) {
    {
      std::lock_guard lock(g_dirMutex);
      NotePortProblem("cannot listen for window messages in the message folder " + g_dirPath + ": " + why);
    }
    CloseNoIntr(fd);
    CloseNoIntr(lockFd);
    g_port.listenFailed = true;
    return false;
  }
  g_port.listenFd = fd;
  g_port.lockFd = lockFd;
  g_port.listenPid = pid;
  g_port.socketPath = addr.sun_path;
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RemoveOwnFilesAtExit);
    atExitRegistered = true;
  }
  SweepStale(dirFd);
  return true;
}

void Publish() {
  const int dirFd = g_dirFd;
  const std::uint32_t pid = CurrentPid();
  const std::string data = EncodeRegistration(ThreadWindows());
  const std::string tmp = PidName(pid, ".win.tmp");
  int fd;
  do fd = ::openat(dirFd, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  bool ok = fd >= 0 && WriteAllFd(fd, data.data(), data.size());
  ok = CloseNoIntr(fd) == 0 && ok;
  if (!ok || ::renameat(dirFd, tmp.c_str(), dirFd, PidName(pid, ".win").c_str()) != 0) {
    Diagnose("cannot publish this process's windows in %s: %s", g_dirPath.c_str(), std::strerror(errno));
    ::unlinkat(dirFd, tmp.c_str(), 0);
  }
}

ConnPtr Connect(std::uint32_t pid) {
  const int dirFd = DirFd();
  sockaddr_un addr{};
  if (dirFd < 0 || !SocketAddress(pid, &addr)) return nullptr;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  int rc;
  do rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    CloseNoIntr(fd);
    if (err == ECONNREFUSED) ProcessAlive(dirFd, pid);  // tidies the files of a dead process
    else if (err == EAGAIN) Diagnose("process %u does not accept window messages fast enough", pid);
    return nullptr;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    Diagnose("refused to send window messages to process %u: it runs as another user", pid);
    CloseNoIntr(fd);
    return nullptr;
  }
  auto c = std::make_shared<Conn>();
  c->fd = fd;
  c->peerPid = pid;
  return c;
}

bool ClaimOrRefuse() {
  if (PortClaim()) return true;
  if (!g_port.refusedThreadReported) {
    g_port.refusedThreadReported = true;
    Diagnose("window messages to other processes are only sent from the thread that owns this process's windows");
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

void ResetAfterFork() {
  // The child shares nothing of the parent's port: it closes the descriptors without removing
  // the files, which still belong to the parent.
  for (ConnPtr& c : g_port.accepted) c->Kill();
  for (auto& [pid, c] : g_port.outgoing) c->Kill();
  g_port.accepted.clear();
  g_port.outgoing.clear();
  CloseNoIntr(g_port.listenFd);
  CloseNoIntr(g_port.lockFd);
  g_port.listenFd = g_port.lockFd = -1;
  g_port.listenPid = 0;
  g_port.socketPath.clear();
  g_port.listenFailed = false;
  g_port.nextServe = 0;
  g_port.fullReported = false;
  g_port.ownerThread = 0;
  CloseNoIntr(g_dirFd);
  g_dirFd = -1;
  g_dirRefused = false;
  g_portProblem.clear();
  g_problemClaimed = false;
}

[[maybe_unused]] const int g_forkHandler = pthread_atfork(nullptr, nullptr, ResetAfterFork);

}  // namespace

bool PortClaim() {
  const DWORD me = GetCurrentThreadId();
  DWORD owner = g_port.ownerThread.load(std::memory_order_acquire);
  if (owner == me) return true;
  if (owner != 0) return false;
  std::lock_guard lock(g_claimMutex);
  owner = g_port.ownerThread.load(std::memory_order_relaxed);
  if (owner == 0) g_port.ownerThread.store(me, std::memory_order_release);
  return owner == 0 || owner == me;
}

void PortWindowsChanged() {
  if (!PortClaim()) return;
  if (StartListening()) Publish();
}

LRESULT PortSend(std::uint64_t hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ClaimOrRefuse()) return 0;
  FrameHeader h;
  h.kind = FrameKind::kSend;
  h.message = message;
  h.hwnd = hwnd;
  h.wParam = wParam;
  h.lParam = static_cast<std::uint64_t>(lParam);
  // The data the parameters point at travels instead of them (message_frame.h: Crossing).
  const void* payload = nullptr;
  auto* textOut = reinterpret_cast<LPWSTR>(lParam);  // WM_GETTEXT: the caller's buffer
  switch (msg::CrossingOf(message)) {
    case msg::Crossing::kRefused:
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    case msg::Crossing::kCopyData: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!cds || (cds->cbData && !cds->lpData) || cds->cbData > msg::kMaxPayloadBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      h.lParam = cds->dwData;
      h.payloadBytes = cds->cbData;
      payload = cds->lpData;
      break;
    }
    case msg::Crossing::kTextIn: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      const std::size_t units = text ? std::char_traits<char16_t>::length(text) : 0;
      if (units > msg::kMaxTextUnits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      h.wParam = 0;
      h.lParam = text ? 1 : 0;
      h.payloadBytes = static_cast<std::uint32_t>(units * 2);
      payload = text;
      break;
    }
    case msg::Crossing::kTextOut:
      if (!textOut || wParam == 0) return 0;
      h.wParam = std::min<WPARAM>(wParam, msg::kMaxTextUnits + 1);
      h.lParam = 0;
      break;
    case msg::Crossing::kValues:
      break;
  }
  const std::uint32_t pid = HandleProcess(hwnd);
  ConnPtr c;
  bool fresh = false;
  if (auto it = g_port.outgoing.find(pid); it != g_port.outgoing.end() && !it->second->dead) c = it->second;
  for (int attempt = 0;; ++attempt) {
    if (!c) {
      c = Connect(pid);
      fresh = true;
      if (!c) {
        g_port.outgoing.erase(pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      g_port.outgoing[pid] = c;
    }
    h.sequence = g_port.nextSequence++;
    if (WriteFrame(*c, h, payload)) break;
    // A kept connection may have been closed by the other side since it was last used (an
    // exited process; a fresh connect then tells). A fresh one failing means the window is gone.
    g_port.outgoing.erase(pid);
    if (fresh || attempt > 0) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    c.reset();
  }
  // Wait for the answer, serving whatever is sent to our own windows meanwhile.
  c->awaiting.push_back(h.sequence);
  for (;;) {
    FrameHeader reply;
    std::vector<unsigned char> text;
    while (TakeFrame(*c, &reply, &text) == Take::kFrame) {
      auto it = std::find(c->awaiting.begin(), c->awaiting.end(), reply.sequence);
      if (it == c->awaiting.end()) {
        Diagnose("dropped a window-message reply from process %u to no pending send; connection closed", pid);
        c->Kill();
        break;
      }
      c->awaiting.erase(it);
      c->answered.push_back({reply.sequence, static_cast<LRESULT>(reply.lParam), std::move(text)});
    }
    for (auto it = c->answered.begin(); it != c->answered.end(); ++it) {
      if (it->sequence != h.sequence) continue;
      LRESULT result = it->result;
      if (msg::CrossingOf(message) == msg::Crossing::kTextOut) {
        // The text comes into the caller's buffer, never past the size it gave.
        const std::size_t n = std::min<std::size_t>(it->payload.size() / 2, h.wParam - 1);
        if (n) std::memcpy(textOut, it->payload.data(), n * 2);
        textOut[n] = 0;
        result = static_cast<LRESULT>(n);
      }
      c->answered.erase(it);
      return result;
    }
    if (c->dead) {
      if (auto it = g_port.outgoing.find(pid); it != g_port.outgoing.end() && it->second == c)
        g_port.outgoing.erase(it);
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (ServeOne()) continue;
    if (PollOnce(-1, c.get(), POLLIN)) ReadSome(*c);
  }
}

BOOL PortPost(std::uint64_t hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ClaimOrRefuse()) return FALSE;
  if (msg::CrossingOf(message) == msg::Crossing::kRefused) {  // messages carrying data never get here
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const std::uint32_t pid = HandleProcess(hwnd);
  FrameHeader h;
  h.kind = FrameKind::kPost;
  h.message = message;
  h.hwnd = hwnd;
  h.wParam = wParam;
  h.lParam = static_cast<std::uint64_t>(lParam);
  for (int attempt = 0; attempt < 2; ++attempt) {
    ConnPtr c;
    bool fresh = false;
    if (auto it = g_port.outgoing.find(pid); it != g_port.outgoing.end() && !it->second->dead) c = it->second;
    if (!c) {
      c = Connect(pid);
      fresh = true;
      if (!c) break;
      g_port.outgoing[pid] = c;
    }
    if (WriteFrame(*c, h, nullptr)) return TRUE;
    g_port.outgoing.erase(pid);
    if (fresh) break;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

HWND PortFind(LPCWSTR className, LPCWSTR caption) {
  const int dirFd = DirFd();
  if (dirFd < 0) return nullptr;
  const int dupFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = dupFd >= 0 ? ::fdopendir(dupFd) : nullptr;
  if (!dir) {
    CloseNoIntr(dupFd);
    return nullptr;
  }
  ::rewinddir(dir);
  std::vector<std::uint32_t> pids;
  while (dirent* e = ::readdir(dir)) {
    unsigned long pid = 0;
    int end = 0;
    if (std::sscanf(e->d_name, "%lu.win%n", &pid, &end) == 1 && end > 0 && e->d_name[end] == '\0' && pid != 0 &&
        pid != CurrentPid())
      pids.push_back(static_cast<std::uint32_t>(pid));
  }
  ::closedir(dir);
  const std::u16string cls = className ? std::u16string(className) : std::u16string();
  auto lower = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; };
  auto sameClass = [&](const std::u16string& s) {
    return s.size() == cls.size() &&
           std::equal(s.begin(), s.end(), cls.begin(), [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
  };
  for (std::uint32_t pid : pids) {
    std::vector<WindowEntry> windows;
    if (!ReadRegistration(dirFd, pid, &windows)) continue;
    for (const WindowEntry& w : windows) {
      if (w.style & WS_CHILD) continue;
      if (className && !sameClass(w.className)) continue;
      if (caption && w.caption != caption) continue;
      if (ProcessAlive(dirFd, pid)) return ToHwnd(w.hwnd);
      break;  // its process is gone (and its files now too)
    }
  }
  return nullptr;
}

bool PortLookup(std::uint64_t hwnd, WindowEntry* entry) {
  const int dirFd = DirFd();
  const std::uint32_t pid = HandleProcess(hwnd);
  std::vector<WindowEntry> windows;
  if (dirFd < 0 || pid == 0 || !ReadRegistration(dirFd, pid, &windows)) return false;
  for (WindowEntry& w : windows) {
    if (w.hwnd != hwnd) continue;
    if (!ProcessAlive(dirFd, pid)) return false;
    if (entry) *entry = std::move(w);
    return true;
  }
  return false;
}

bool PortServeUntil(int timeoutMs, const std::function<bool()>& ready) {
  const bool own = g_port.ownerThread.load(std::memory_order_acquire) == GetCurrentThreadId();
  const auto start = std::chrono::steady_clock::now();
  // The first round polls without waiting, so sends that are already there get served even
  // when `ready` holds from the start.
  for (bool polled = false;; polled = true) {
    if (own) {
      while (ServeOne()) {
      }
    }
    int wait = 0;
    if (polled) {
      if (ready()) return true;
      if (timeoutMs >= 0) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (spent >= timeoutMs) return false;
        wait = static_cast<int>(timeoutMs - spent);
      } else {
        wait = -1;
      }
    }
    if (own) {
      PollOnce(wait, nullptr, 0);
      continue;
    }
    // Not the port's thread: only posts from other threads of this process can arrive.
    pollfd p{ThreadWakeFd(), POLLIN, 0};
    int rc;
    do rc = ::poll(&p, p.fd >= 0 ? 1 : 0, wait);
    while (rc < 0 && errno == EINTR);
    if (rc > 0) DrainThreadWakeFd();
  }
}

}  // namespace qg::win

namespace qg::msg {

std::string MessageDirectory() {
  return win::DirFd() >= 0 ? win::g_dirPath : std::string();
}

std::string MessageSocketPath() { return win::g_port.listenPid == win::CurrentPid() ? win::g_port.socketPath : ""; }

std::string MessagePortProblem() {
  {
    std::lock_guard lock(win::g_dirMutex);
    win::g_problemClaimed = true;
  }
  // Listening is what other processes need; a thread that cannot own the port only checks the folder.
  if (win::PortClaim()) win::StartListening();
  else win::DirFd();
  std::lock_guard lock(win::g_dirMutex);
  return win::g_portProblem;
}

std::uint32_t MessageSenderProcess() {
  return win::g_servingSender != 0 ? win::g_servingSender : win::CurrentPid();
}

bool PeerConnected(std::uint32_t pid) {
  if (pid == win::CurrentPid()) return true;
  for (const win::ConnPtr& c : win::g_port.accepted)
    if (c->peerPid == pid && !c->dead) return true;
  return false;
}

}  // namespace qg::msg
