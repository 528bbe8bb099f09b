// The message port: how windows of different processes of one user reach each other.
//
// Every process that owns a window publishes three files in the user's message directory,
// $XDG_RUNTIME_DIR/quillgrid, or $TMPDIR/quillgrid-<uid> (TMPDIR unset: /tmp) when
// XDG_RUNTIME_DIR is not set. The directory is created with mode 0700 when missing; an existing
// one must be a real directory (not a symbolic link) owned by this user with mode 0700, since in
// a shared /tmp another user could have made it first. Otherwise it is refused: with a message on
// standard error, windows stay local to the process (MessagePortProblem lets a program that
// exists to be reached stop instead). The directory is chosen on first use; a test that must not
// meet the windows of other test processes (fixed captions) points XDG_RUNTIME_DIR at a private
// directory before that.
//
//   <pid>.lock  held with an exclusive flock() for as long as the process lives. The kernel drops
//               the lock when the process ends, however it ends, so a lock that can be taken
//               marks the other two files as left over by a dead process; whoever notices removes
//               them.
//   <pid>.sock  the listening Unix socket. Every accepted connection is checked with SO_PEERCRED
//               and closed when the peer runs as another user.
//   <pid>.win   the process's windows (handle, thread, style, class, caption), rewritten whole
//               through a temporary file and rename() whenever a window is created, destroyed,
//               renamed or shown. FindWindowW, IsWindow and GetWindowTextW read these files and
//               never need the other process to answer, so a busy process cannot stall them.
//
// A window handle carries its process id, so a handle found in one process, or received in a
// message, can be sent to from any other. Sends and posts travel as frames (message_frame.h) over
// a connection that the sender opens to the receiver's socket and keeps for later messages.
//
// No peer can hold up the others. A receiver reads at most one frame ahead on each connection
// and serves the connections in turn. Its replies never wait: what the peer's socket does not
// take at once is kept (one reply per connection; its further requests wait meanwhile) and
// written as the peer reads, and a peer that takes nothing of it for kReplyTimeoutMs is dropped.
// At most kMaxPeerConnections connections are served at once; more are closed as they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qg::msg {

inline constexpr std::size_t kMaxPeerConnections = 64;
inline constexpr int kReplyTimeoutMs = 2000;

// The validated message directory, or "" when it cannot be used.
std::string MessageDirectory();
// The socket this process listens on, or "" when it does not listen (yet).
std::string MessageSocketPath();
// Why other processes cannot reach this process's windows, naming the folder ("" when they
// can): the message directory refused, or listening in it failed. It claims the port for the
// calling thread (the one that is to own the windows) and starts listening. Once asked, the port
// leaves telling the user to the caller, which says it once and stops.
std::string MessagePortProblem();

// The process that sent the message the calling thread's window is handling: for a send that
// came through the port, the sending process as the kernel names it (SO_PEERCRED), whatever the
// message claims; otherwise this process.
std::uint32_t MessageSenderProcess();
// Whether process `pid` still has an open connection to this process's port (this process always
// has): false once the peer has closed it or ended, however it ended, and this thread has seen
// the connection close while it served messages. For the thread that owns the port.
bool PeerConnected(std::uint32_t pid);

}  // namespace qg::msg
