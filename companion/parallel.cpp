#include "companion/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "util/cores.h"

namespace qg::companion {
namespace {

constexpr int kMaxThreads = 8;

// Starts n - 1 threads running body() and runs it on the calling thread too, then joins them. A
// thread that cannot be started leaves its share to the others. body() must not throw.
void RunOnThreads(int n, const std::function<void()>& body) {
  std::vector<std::thread> threads;
  try {
    for (int k = 1; k < n; ++k) threads.emplace_back(body);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those there are do the work.
  }
  body();
  for (std::thread& t : threads) t.join();
}

}  // namespace

int WorkerThreads(int requested) {
  if (requested > 0) return requested;
  return int(UsableCores(kMaxThreads));
}

void ParallelFor(std::size_t count, int threads, const std::function<void(std::size_t)>& fn) {
  const int n = int(std::min<std::size_t>(std::size_t(std::max(threads, 1)), count));
  if (n <= 1) {
    for (std::size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorMutex;
  RunOnThreads(n, [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || failed.load(std::memory_order_relaxed)) return;
      try {
        fn(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!error) error = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  });
  if (error) std::rethrow_exception(error);
}

void OrderedParallel(std::size_t count, int threads,
                     const std::function<void(std::size_t, std::size_t)>& produce,
                     const std::function<void(std::size_t, std::size_t)>& consume) {
  const int n = int(std::min<std::size_t>(std::size_t(std::max(threads, 1)), count));
  if (n <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      produce(i, 0);
      consume(i, 0);
    }
    return;
  }
  // Every thread produces pieces; whichever finds the next piece in order ready consumes it (and
  // those after it that are ready too), one thread at a time. Nobody waits for a consumer to be
  // woken: a thread waits only when every slot holds a piece not yet consumed.
  const std::size_t slots = OrderedSlots(threads);
  std::mutex mutex;
  std::condition_variable moved;
  std::vector<char> ready(slots, 0);  // under mutex: the slot's piece is produced
  std::size_t next = 0;                // under mutex: the next piece to produce
  std::size_t consumed = 0;            // under mutex: pieces consumed
  bool consuming = false;              // under mutex: a thread is consuming
  bool stop = false;                   // under mutex: a piece failed
  int waiting = 0;                     // under mutex: threads waiting for a slot
  std::exception_ptr error;            // under mutex

  const auto fail = [&](std::unique_lock<std::mutex>& lock) {
    if (!lock.owns_lock()) lock.lock();
    if (!error) error = std::current_exception();
    stop = true;
    moved.notify_all();
  };
  RunOnThreads(n, [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      while (!stop && next < count && next >= consumed + slots) {
        ++waiting;
        moved.wait(lock);
        --waiting;
      }
      if (stop || next >= count) return;
      const std::size_t i = next++;
      lock.unlock();
      try {
        produce(i, i % slots);
      } catch (...) {
        fail(lock);
        return;
      }
      lock.lock();
      ready[i % slots] = 1;
      while (!consuming && !stop && consumed < count && ready[consumed % slots]) {
        consuming = true;
        const std::size_t j = consumed;
        lock.unlock();
        try {
          consume(j, j % slots);
        } catch (...) {
          fail(lock);
          consuming = false;
          return;
        }
        lock.lock();
        ready[j % slots] = 0;
        ++consumed;
        consuming = false;
        // One slot is free: one waiting thread can take it. Once every piece is taken, the
        // waiting threads have nothing left to produce and all go.
        if (waiting) {
          if (next < count)
            moved.notify_one();
          else
            moved.notify_all();
        }
      }
    }
  });
  if (error) std::rethrow_exception(error);
}

}  // namespace qg::companion
