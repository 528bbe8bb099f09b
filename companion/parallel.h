// Work spread over a few threads for the drawing's build and its DXF text.
//
// Both run at IMPORT_DONE on the window's thread, which waits for them; the helpers here use it
// and at most threads - 1 others, join them before they return, and raise on the calling thread
// the first exception a piece threw (the pieces not yet started are then left out). With one
// thread everything runs on the calling thread, in order.
#pragma once

#include <cstddef>
#include <functional>

namespace qg::companion {

// Threads to use: `requested` when it is positive, else the machine's cores, at most 8.
int WorkerThreads(int requested = 0);

// Calls fn(i) once for every i in [0, count), on up to `threads` threads, in no given order.
void ParallelFor(std::size_t count, int threads, const std::function<void(std::size_t)>& fn);

// Calls produce(i, slot) for every i in [0, count) on up to `threads` threads, and consume(i,
// slot) in the order of i, one at a time, each as soon as its piece and those before it are
// done (on whichever of the threads finds it so). A piece is produced into one of
// OrderedSlots(threads) slots, which consume reads and the next piece in that slot reuses: what
// the pieces produce is held for a bounded number at a time.
void OrderedParallel(std::size_t count, int threads,
                     const std::function<void(std::size_t index, std::size_t slot)>& produce,
                     const std::function<void(std::size_t index, std::size_t slot)>& consume);

// The number of slots OrderedParallel uses for `threads`.
inline std::size_t OrderedSlots(int threads) { return std::size_t(threads < 1 ? 1 : threads) * 3; }

}  // namespace qg::companion
