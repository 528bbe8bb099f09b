#include "companion/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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
  const unsigned cores = std::thread::hardware_concurrency();
  return int(std::clamp<unsigned>(cores, 1, kMaxThreads));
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
  // The calling thread consumes; the producers are threads of their own.
  const int producers = int(std::min<std::size_t>(std::size_t(std::max(threads, 1)), count));
  if (producers <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      produce(i, 0);
      consume(i, 0);
    }
    return;
  }
  const std::size_t slots = OrderedSlots(threads);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> ready(slots, 0);  // under mutex: the piece in the slot is done
  std::size_t next = 0;                // under mutex: the next piece to produce
  std::size_t consumed = 0;            // under mutex: pieces consumed
  bool stop = false;                   // under mutex: a piece failed, or the consumer did
  std::exception_ptr error;            // under mutex

  const auto producer = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= count || next < consumed + slots; });
      if (stop || next >= count) return;
      const std::size_t i = next++;
      lock.unlock();
      try {
        produce(i, i % slots);
        lock.lock();
        ready[i % slots] = 1;
      } catch (...) {
        lock.lock();
        if (!error) error = std::current_exception();
        stop = true;
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> pool;
  try {
    for (int k = 0; k < producers; ++k) pool.emplace_back(producer);
  } catch (const std::system_error&) {
    if (pool.empty()) {
      // No thread at all: the calling thread does everything, in order.
      for (std::size_t i = 0; i < count; ++i) {
        produce(i, 0);
        consume(i, 0);
      }
      return;
    }
  }
  const auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : pool) t.join();
  };
  try {
    for (std::size_t i = 0; i < count; ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || ready[i % slots] != 0; });
        if (stop && !ready[i % slots]) break;
      }
      consume(i, i % slots);
      {
        std::lock_guard<std::mutex> lock(mutex);
        ready[i % slots] = 0;
        ++consumed;
      }
      changed.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (error) std::rethrow_exception(error);
}

}  // namespace qg::companion
