// A worker thread that takes the companion's incoming messages off the thread that sends them.
//
// A window procedure runs on the thread that calls SendMessageW when both windows live in one
// thread (the convert command), so every microsecond the companion spends on a record is one the
// add-in waits for. Post copies the message into a ring buffer of fixed size, reused round and
// round, and returns; the worker thread hands the messages to the handler one at a time, in the
// order posted. Drain waits until every message posted so far has been handled: whatever reads
// the handler's effects (IMPORT_DONE writing the drawing, a caller looking at the session) drains
// first and then sees all of them. The ring is bounded: a Post that finds it full waits for room.
//
// A message larger than a cell record is handled on the posting thread after a Drain, so the
// order holds.
// An exception the handler throws on the worker is kept; the messages after it are still handled,
// and the next Post or Rethrow raises it on the posting thread (once).
//
// With SetCompactCells a cell record travels in its compact form (compact_record.h) and reaches the
// handler expanded into a buffer of the worker: the same record to the session, a few hundred
// bytes to copy instead of 13 KB, so that thousands of records fit in the ring. A capture needs the bytes as they came and must not use it.
//
// One thread posts (the window's); the handler runs either on the worker or, between a Drain and
// the next Post, on the posting thread, never on both at once. With a ring of zero bytes there is
// no worker and Post calls the handler directly.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "companion/session.h"

namespace qg::companion {

class MessageWorker {
 public:
  using Handler = std::function<void(const LinkMessageView&)>;

  // The largest message that goes through the ring: a cell record, the largest the link sends.
  static constexpr std::size_t kMaxQueuedBytes = 13064;
  // The ring's size: a power of two, at least 64 KiB, or 0.
  static constexpr std::size_t kDefaultRingBytes = std::size_t(1) << 21;

  // `ringBytes` 0: no worker, every message is handled in Post. The thread starts at the first
  // Post.
  explicit MessageWorker(Handler handler, std::size_t ringBytes = kDefaultRingBytes);
  // Handles what is still queued (an exception then is dropped) and joins the thread.
  ~MessageWorker();
  MessageWorker(const MessageWorker&) = delete;
  MessageWorker& operator=(const MessageWorker&) = delete;

  // Queues one message (its bytes are copied) or handles it here; see above. Raises a kept
  // exception of an earlier message before anything else.
  void Post(const LinkMessageView& message);
  // Waits until every message posted so far is handled. Raises nothing.
  void Drain();
  // Raises the exception an earlier message's handler threw, if any, and forgets it.
  void Rethrow();
  // Drains and ends the thread; the next Post starts it again. Safe to repeat.
  void Stop();
  // Whether cell records posted from now on travel compact (default: no, the bytes as they are).
  void SetCompactCells(bool compact) { m_compactCells = compact; }

 private:
  struct Entry;

  void Run();
  bool Start();
  void WakeWorker();
  // Waits until the worker has consumed the ring up to byte `position` (counted from the start).
  void WaitHandled(std::uint64_t position);

  Handler m_handler;
  const std::size_t m_size;  // bytes of the ring
  std::unique_ptr<std::uint8_t[]> m_ring;
  std::thread m_thread;
  bool m_started = false;  // posting thread only
  bool m_compactCells = false;
  std::unique_ptr<std::uint8_t[]> m_expanded;  // the worker's: a compact cell record expanded

  // Each side writes its own cache line; the other reads it as seldom as it can.
  // Positions in the ring count bytes from the first message on; a position modulo m_size is a
  // place in m_ring.
  alignas(64) std::atomic<std::uint64_t> m_tail{0};  // bytes posted; the posting thread's
  std::uint64_t m_headSeen = 0;                      // the posting thread's last look at m_head
  alignas(64) std::atomic<std::uint64_t> m_head{0};  // bytes handled; the worker's
  alignas(64) std::atomic<bool> m_workerAsleep{false};
  std::atomic<std::uint64_t> m_posterWaitsFor{0};  // the position a waiting poster needs, or 0
  std::atomic<bool> m_failed{false};

  alignas(64) std::mutex m_mutex;
  std::condition_variable m_wake;     // the worker waits here for messages or the end
  std::condition_variable m_handled;  // the posting thread waits here for the worker
  bool m_stop = false;                // under m_mutex
  std::exception_ptr m_error;         // under m_mutex
};

}  // namespace qg::companion
