#include "companion/message_worker.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "companion/compact_record.h"
#include "link/cell_record.h"

namespace qg::companion {
namespace {

static_assert(MessageWorker::kMaxQueuedBytes == kCellRecordSize);

// Entries lie on cache lines of their own, so that the two threads share no line but the one
// being handed over.
constexpr std::size_t kAlign = 64;
constexpr std::size_t RoundUp(std::size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

// A wake-up is a system call on the posting thread, dearer than handling a record: a sleeping
// worker is woken once this share of the ring is waiting (or at a Drain), not for every message.
constexpr std::size_t kWakeShare = 4;

// How long the worker looks for the next message before it sleeps, and the posting thread for
// room before it does. The poster never waits for the worker but at a Drain or a full ring, so
// a worker looking out for each message would only hold a core through the whole import (one
// the machine may be short of); it sleeps as soon as the ring is empty and is woken for a batch.
// The poster, which does wait, looks a while: waking takes tens of microseconds.
constexpr auto kWorkerSpin = std::chrono::microseconds(0);
constexpr auto kPosterSpin = std::chrono::microseconds(200);

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Calls done() until it is true or `limit` has passed; returns its last answer.
template <typename F>
bool SpinUntil(F&& done, std::chrono::steady_clock::duration limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int k = 0; k < 16; ++k) {
      if (done()) return true;
      Relax();
    }
    if (std::chrono::steady_clock::now() >= end) return done();
  }
}

}  // namespace

// The head of one message in the ring, followed by its bytes (`stored` of them) and padding to
// the next kAlign boundary. A wrap entry sends the reader to the ring's start.
struct MessageWorker::Entry {
  enum Kind : std::uint32_t { kBytes, kNoBytes, kCompactCell, kWrap };
  std::uint32_t kind;
  std::uint32_t id;
  std::int64_t wParam, lParam;
  std::uint32_t size;    // the message's byte count
  std::uint32_t stored;  // bytes that follow in the ring
};
MessageWorker::MessageWorker(Handler handler, std::size_t ringBytes)
    : m_handler(std::move(handler)), m_size(ringBytes) {
  static_assert(sizeof(Entry) <= kAlign);
}

MessageWorker::~MessageWorker() { Stop(); }

bool MessageWorker::Start() {
  if (m_started) return m_thread.joinable();
  m_started = true;
  // A ring too small for two of the largest entries could not make progress.
  if (m_size < (std::size_t(1) << 16) || (m_size & (m_size - 1)) != 0) return false;
  try {
    if (!m_ring) m_ring = std::make_unique<std::uint8_t[]>(m_size);
    if (!m_expanded) m_expanded = std::make_unique<std::uint8_t[]>(kCellRecordSize);
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: every message is handled where it is posted.
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void MessageWorker::Post(const LinkMessageView& m) {
  Rethrow();
  if (!Start() || m.size > kMaxQueuedBytes) {
    Drain();
    m_handler(m);
    return;
  }
  const bool compact = m_compactCells && m.bytes && m.size == kCellRecordSize;
  // The compact form is never longer than the record; the room asked for is the record's.
  const std::size_t need = RoundUp(sizeof(Entry) + m.size);
  std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
  const std::size_t toEnd = m_size - std::size_t(tail & (m_size - 1));
  // An entry never wraps: when it would, a wrap entry fills the rest and it goes to the start.
  const std::size_t room = toEnd < need ? toEnd + need : need;
  if (tail + room - m_headSeen > m_size) {
    m_headSeen = m_head.load(std::memory_order_acquire);
    if (tail + room - m_headSeen > m_size) WaitHandled(tail + room - m_size);
    m_headSeen = m_head.load(std::memory_order_acquire);
  }
  if (toEnd < need) {
    auto* wrap = reinterpret_cast<Entry*>(m_ring.get() + (tail & (m_size - 1)));
    wrap->kind = Entry::kWrap;
    tail += toEnd;
  }
  std::uint8_t* at = m_ring.get() + (tail & (m_size - 1));
  auto* e = reinterpret_cast<Entry*>(at);
  e->id = m.id;
  e->wParam = m.wParam;
  e->lParam = m.lParam;
  e->size = std::uint32_t(m.size);
  if (compact) {
    e->kind = Entry::kCompactCell;
    e->stored = std::uint32_t(CompactCellRecord(m.bytes, at + sizeof(Entry)));
  } else {
    e->kind = m.bytes ? Entry::kBytes : Entry::kNoBytes;
    e->stored = std::uint32_t(m.size);
    if (m.size) std::memcpy(at + sizeof(Entry), m.bytes, m.size);
  }
  tail += RoundUp(sizeof(Entry) + e->stored);
  // Release, not a full fence: the entry's stores need not have left this core when Post returns.
  // A worker that falls asleep unseen is woken by a later Post or by the Drain that waits for it.
  m_tail.store(tail, std::memory_order_release);
  // An asleep worker does not move m_head: reading it then costs nothing. The flag is cleared
  // here, so that one wake-up is sent however long the worker takes to rise.
  if (m_workerAsleep.load(std::memory_order_relaxed) &&
      tail - m_head.load(std::memory_order_relaxed) >= m_size / kWakeShare &&
      m_workerAsleep.exchange(false, std::memory_order_relaxed))
    WakeWorker();
}

void MessageWorker::Drain() {
  if (!m_thread.joinable()) return;
  WaitHandled(m_tail.load(std::memory_order_relaxed));
}

void MessageWorker::Rethrow() {
  if (!m_failed.load(std::memory_order_acquire)) return;
  std::exception_ptr e;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    e = std::move(m_error);
    m_error = nullptr;
    m_failed.store(false, std::memory_order_relaxed);
  }
  if (e) std::rethrow_exception(e);
}

void MessageWorker::Stop() {
  m_started = false;
  if (!m_thread.joinable()) return;
  Drain();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  m_thread.join();
  m_stop = false;
}

void MessageWorker::WakeWorker() {
  // Notified under the lock: the worker tests for messages under it before it sleeps.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_wake.notify_one();
}

void MessageWorker::WaitHandled(std::uint64_t position) {
  const auto handled = [&] { return m_head.load(std::memory_order_seq_cst) >= position; };
  if (handled()) return;
  if (m_workerAsleep.exchange(false, std::memory_order_relaxed)) WakeWorker();
  if (SpinUntil(handled, kPosterSpin)) return;
  // The worker reads this position after each message (a full fence between its store of m_head
  // and the load, and between this store and the load of m_head below), so one of the two sees
  // the other: either the worker notifies once it is there or the wait finds it reached. Only
  // then: a notification for every message handled would wake the poster for nothing each time.
  m_posterWaitsFor.store(position, std::memory_order_seq_cst);
  WakeWorker();
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_handled.wait(lock, handled);
  }
  m_posterWaitsFor.store(0, std::memory_order_relaxed);
}

void MessageWorker::Run() {
  std::uint64_t head = m_head.load(std::memory_order_relaxed);
  const auto arrived = [&] { return m_tail.load(std::memory_order_acquire) != head; };
  for (;;) {
    if (!arrived()) {
      if (!SpinUntil(arrived, kWorkerSpin)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_workerAsleep.store(true, std::memory_order_seq_cst);
        m_wake.wait(lock, [&] { return m_stop || arrived(); });
        m_workerAsleep.store(false, std::memory_order_relaxed);
        if (!arrived()) return;  // stopped, nothing left
      }
      continue;
    }
    const std::uint8_t* at = m_ring.get() + (head & (m_size - 1));
    const auto* e = reinterpret_cast<const Entry*>(at);
    if (e->kind == Entry::kWrap) {
      head += m_size - std::size_t(head & (m_size - 1));
      m_head.store(head, std::memory_order_seq_cst);
      continue;
    }
    const std::uint8_t* bytes = e->kind == Entry::kNoBytes ? nullptr : at + sizeof(Entry);
    if (e->kind == Entry::kCompactCell) {
      ExpandCompactCellRecord(bytes, m_expanded.get());
      bytes = m_expanded.get();
    }
    try {
      m_handler(LinkMessageView(e->id, e->wParam, e->lParam, bytes, e->size));
    } catch (...) {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_error) m_error = std::current_exception();
      m_failed.store(true, std::memory_order_release);
    }
    head += RoundUp(sizeof(Entry) + e->stored);
    m_head.store(head, std::memory_order_seq_cst);
    if (const std::uint64_t wanted = m_posterWaitsFor.load(std::memory_order_seq_cst);
        wanted != 0 && head >= wanted) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_handled.notify_one();
    }
  }
}

}  // namespace qg::companion
