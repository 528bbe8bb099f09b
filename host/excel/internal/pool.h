// Recycled memory for the host's COM objects. The add-in asks for a dozen short-lived objects
// per cell (the cell's Range, its MergeArea, Fonts, Interior and Borders);
// their blocks go back to a per-thread list by size and are handed out again, so a walk over a
// sheet does not go through the general allocator for each of them.
#pragma once

#include <cstddef>
#include <new>

namespace qg::host {

class BlockPool {
 public:
  // Blocks up to this size are recycled; larger ones come from the general allocator.
  static constexpr std::size_t kMaxBlock = 1024;  // a Borders object with its Border parts
  static constexpr std::size_t kGranule = 16;

  static void* Allocate(std::size_t n) {
    if (n <= kMaxBlock && !t_gone) {
      Lists& lists = t_lists;
      Free*& head = lists.heads[Class(n)];
      if (head) {
        Free* block = head;
        head = block->next;
        --lists.counts[Class(n)];
        return block;
      }
      return ::operator new(Rounded(n));
    }
    return ::operator new(n);
  }

  static void Release(void* p, std::size_t n) noexcept {
    if (!p) return;
    if (n <= kMaxBlock && !t_gone) {
      Lists& lists = t_lists;
      const std::size_t c = Class(n);
      if (lists.counts[c] < kKeepPerClass && (lists.reaping || StartReaping())) {
        Free* block = static_cast<Free*>(p);
        block->next = lists.heads[c];
        lists.heads[c] = block;
        ++lists.counts[c];
        return;
      }
      ::operator delete(p, Rounded(n));
      return;
    }
    ::operator delete(p, n <= kMaxBlock ? Rounded(n) : n);
  }

 private:
  struct Free {
    Free* next;
  };
  static constexpr std::size_t kClasses = kMaxBlock / kGranule + 1;
  // Enough for the objects one cell's reading keeps alive at once, many times over.
  static constexpr std::size_t kKeepPerClass = 4096;

  static constexpr std::size_t Class(std::size_t n) { return (n + kGranule - 1) / kGranule; }
  static constexpr std::size_t Rounded(std::size_t n) { return Class(n) * kGranule; }

  // The lists of a thread: plain data, so that reaching them takes no per-access check of the
  // thread's initialisation. Blocks are kept only once the reaper is in place.
  struct Lists {
    Free* heads[kClasses];
    std::size_t counts[kClasses];
    bool reaping;
  };
  // Gives the kept blocks back to the general allocator when the thread ends; blocks released
  // after that (by objects that outlive the thread's other locals) go straight back too.
  struct Reaper {
    ~Reaper() {
      t_gone = true;
      Lists& lists = t_lists;
      for (std::size_t c = 0; c < kClasses; ++c)
        while (Free* block = lists.heads[c]) {
          lists.heads[c] = block->next;
          ::operator delete(block, c * kGranule);
        }
    }
  };
  static bool StartReaping() noexcept {
    thread_local Reaper reaper;
    (void)reaper;
    t_lists.reaping = true;
    return true;
  }

  static inline thread_local constinit Lists t_lists{};
  static inline thread_local constinit bool t_gone = false;
};

}  // namespace qg::host
