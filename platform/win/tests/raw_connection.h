// A connection to a message socket made by hand, for tests that play a peer no sender of ours
// would be: malformed or hostile frames, a peer that never reads its replies, connections by the
// thousand. Shared by the window tests and the companion's peer tests.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/message_frame.h"
#include "platform/win/window.h"

namespace qg::wintest {

class RawConnection {
 public:
  explicit RawConnection(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) {
      timeval tv{10, 0};  // a broken server must fail the test, not hang it
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  int error() const { return error_; }
  int fd() const { return fd_; }

  bool Write(const void* data, std::size_t n) {
    return ::send(fd_, data, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
  }
  bool WriteHeader(const msg::FrameHeader& h) {
    unsigned char bytes[msg::kFrameHeaderBytes];
    msg::EncodeFrameHeader(h, bytes);
    return Write(bytes, sizeof bytes);
  }
  // A header with its payload (h.payloadBytes is set from it).
  bool WriteFrame(msg::FrameHeader h, const std::vector<unsigned char>& payload) {
    h.payloadBytes = static_cast<std::uint32_t>(payload.size());
    return WriteHeader(h) && (payload.empty() || Write(payload.data(), payload.size()));
  }
  // Reads one reply and its payload; false when the server closed the connection instead.
  bool ReadReply(msg::FrameHeader* h, std::vector<unsigned char>* payload = nullptr) {
    unsigned char bytes[msg::kFrameHeaderBytes];
    if (!ReadExactly(bytes, sizeof bytes)) return false;
    *h = msg::DecodeFrameHeader(bytes);
    std::vector<unsigned char> rest(h->payloadBytes);
    if (!rest.empty() && !ReadExactly(rest.data(), rest.size())) return false;
    if (payload) *payload = std::move(rest);
    return true;
  }
  // Whether the server has closed its end (within `waitMs`), without reading anything.
  bool ClosedByPeer(int waitMs) {
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, waitMs) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
  }

 private:
  bool ReadExactly(unsigned char* at, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::recv(fd_, at + got, n - got, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }

  int fd_ = -1;
  int error_ = 0;
};

// A send frame as our own sender writes it.
inline msg::FrameHeader SendFrame(HWND to, UINT message, WPARAM wParam, LPARAM lParam) {
  msg::FrameHeader h;
  h.kind = msg::FrameKind::kSend;
  h.message = message;
  h.hwnd = reinterpret_cast<std::uintptr_t>(to);
  h.wParam = wParam;
  h.lParam = static_cast<std::uint64_t>(lParam);
  h.sequence = 77;
  return h;
}

}  // namespace qg::wintest
