#include "app/workbook_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qg_app {
namespace {

// What tells one state of the file from another: a rename over it gives a new inode.
struct FileState {
  bool exists = false;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {true, st.st_ino, st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

bool WorkbookWatch::Start(const std::string& path, std::string* error) {
  namespace fs = std::filesystem;
  m_path = path;
  m_name = fs::path(path).filename().string();
  std::string folder = fs::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (m_fd < 0 || ::inotify_add_watch(m_fd, folder.c_str(),
                                      IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM) < 0) {
    *error = folder + ": cannot watch the folder: " + std::strerror(errno);
    return false;
  }
  return true;
}

WorkbookWatch::~WorkbookWatch() {
  if (m_fd >= 0) ::close(m_fd);
}

bool WorkbookWatch::EventWithin(int timeoutMs, std::string* error) {
  pollfd p{m_fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::string("watching the workbook failed: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) return false;
    bool ours = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
      if (got <= 0) break;
      for (char* at = buffer; at < buffer + got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        if (e->len && m_name == e->name) ours = true;
        if (e->mask & IN_Q_OVERFLOW) ours = true;  // events were lost: look again
        at += sizeof(inotify_event) + e->len;
      }
    }
    if (ours) return true;
  }
}

bool WorkbookWatch::WaitForSave(std::string* error) {
  const int quiet = int(kQuiet.count());
  for (;;) {
    error->clear();
    if (!EventWithin(-1, error)) {
      if (!error->empty()) return false;
      continue;
    }
    // The burst ends when the folder is quiet and the file itself holds still for a while.
    FileState last = StateOf(m_path);
    for (;;) {
      if (EventWithin(quiet, error)) {
        last = StateOf(m_path);
        continue;
      }
      if (!error->empty()) return false;
      const FileState now = StateOf(m_path);
      if (now == last) break;
      last = now;
    }
    if (last.exists) return true;  // else it went away (a save half done): wait for it to come back
  }
}

}  // namespace qg_app
