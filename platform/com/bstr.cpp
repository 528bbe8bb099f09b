// BSTR allocation. A BSTR is laid out as
//
//   [4-byte byte length][UTF-16 code units ...][2-byte NUL]
//                       ^ the BSTR points here
//
// so SysStringLen is O(1), embedded NULs survive, and the pointer can still be handed to code
// that expects a NUL-terminated string. A null BSTR is the empty string everywhere.
//
// Small strings are recycled: automation clients make and free a few short BSTRs for nearly every
// call that answers with text (an address, a displayed text, a font name), and a trip through the
// general allocator costs more than the rest of such a string's life. A freed block goes to a
// per-thread list by size class and is handed out again for a string of that class; the class
// follows from the length prefix, which never changes after allocation. Builds with the address
// sanitizer leave the cache out, so it still sees every use after free.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/variant.h"

namespace {

// Largest byte length we hand out; keeps every size computation below far from overflow.
constexpr std::size_t kMaxBstrBytes = std::numeric_limits<std::uint32_t>::max() - 16;

// Prefix + data + a whole NUL code unit, plus one byte so an odd length still ends in two zero
// bytes at an even offset.
constexpr std::size_t BlockBytes(std::size_t bytes) { return sizeof(std::uint32_t) + bytes + 3; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCacheBlocks = false;
#else
constexpr bool kCacheBlocks = true;
#endif

// Blocks of up to kCachedBytes bytes, in classes of kGranule bytes, are kept per thread.
class BlockCache {
 public:
  static constexpr std::size_t kGranule = 32;
  static constexpr std::size_t kCachedBytes = 256;
  static constexpr std::size_t kClasses = kCachedBytes / kGranule;
  static constexpr std::uint32_t kKeepPerClass = 64;

  // The class of a block of `block` bytes (1-based), or 0 when such blocks are not kept.
  static constexpr std::size_t ClassOf(std::size_t block) {
    return kCacheBlocks && block <= kCachedBytes ? (block + kGranule - 1) / kGranule : 0;
  }

  static void* Take(std::size_t cls) {
    Lists& lists = t_lists;
    if (Free* block = lists.heads[cls - 1]) {
      lists.heads[cls - 1] = block->next;
      --lists.counts[cls - 1];
      return block;
    }
    return std::malloc(cls * kGranule);
  }

  static void Give(void* block, std::size_t cls) {
    Lists& lists = t_lists;
    if (lists.state != State::Gone && lists.counts[cls - 1] < kKeepPerClass) {
      if (lists.state == State::Unused) {
        // The first block kept on this thread: the thread's end must give the blocks back.
        thread_local Flusher flusher;
        lists.state = State::Keeping;
      }
      auto* f = static_cast<Free*>(block);
      f->next = lists.heads[cls - 1];
      lists.heads[cls - 1] = f;
      ++lists.counts[cls - 1];
      return;
    }
    std::free(block);
  }

 private:
  struct Free {
    Free* next;
  };
  enum class State : std::uint8_t { Unused, Keeping, Gone };
  // Plain data, so that reaching it costs no initialisation check; the library is loaded with
  // the program (never only by dlopen), so its thread storage can be addressed directly.
  struct Lists {
    Free* heads[kClasses];
    std::uint32_t counts[kClasses];
    State state;
  };
  struct Flusher {
    ~Flusher() {
      // Strings freed on this thread from now on (by objects destroyed after this) go straight
      // back to the allocator.
      Lists& lists = t_lists;
      lists.state = State::Gone;
      for (std::size_t c = 0; c < kClasses; ++c)
        while (Free* block = lists.heads[c]) {
          lists.heads[c] = block->next;
          std::free(block);
        }
    }
  };
  [[gnu::tls_model("initial-exec")]] static inline constinit thread_local Lists t_lists{};
};

// Allocates a BSTR of `bytes` bytes, copying `bytes` bytes from src (or zeroing them when src is
// null), and terminates it. Returns null when out of memory or when the length is unrepresentable.
BSTR AllocBytes(const void* src, std::size_t bytes) {
  if (bytes > kMaxBstrBytes) return nullptr;
  const std::size_t block = BlockBytes(bytes);
  const std::size_t cls = BlockCache::ClassOf(block);
  auto* base = static_cast<unsigned char*>(cls ? BlockCache::Take(cls) : std::malloc(block));
  if (!base) return nullptr;
  std::uint32_t len = static_cast<std::uint32_t>(bytes);
  std::memcpy(base, &len, sizeof len);
  unsigned char* data = base + sizeof len;
  if (src)
    std::memcpy(data, src, bytes);
  else
    std::memset(data, 0, bytes);
  std::memset(data + bytes, 0, 3);
  return reinterpret_cast<BSTR>(data);
}

unsigned char* BaseOf(BSTR s) { return reinterpret_cast<unsigned char*>(s) - sizeof(std::uint32_t); }

std::size_t Length(LPCOLESTR s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR s) {
  if (!s) return nullptr;
  return AllocBytes(s, Length(s) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(LPCOLESTR s, UINT len) {
  return AllocBytes(s, static_cast<std::size_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* s, UINT bytes) { return AllocBytes(s, bytes); }

void SysFreeString(BSTR s) {
  if (!s) return;
  if (const std::size_t cls = BlockCache::ClassOf(BlockBytes(SysStringByteLen(s))))
    BlockCache::Give(BaseOf(s), cls);
  else
    std::free(BaseOf(s));
}

UINT SysStringByteLen(BSTR s) {
  if (!s) return 0;
  std::uint32_t len;
  std::memcpy(&len, BaseOf(s), sizeof len);
  return len;
}

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

BOOL SysReAllocString(BSTR* pbstr, LPCOLESTR s) {
  if (!pbstr) return FALSE;
  BSTR copy = nullptr;
  if (s) {
    copy = SysAllocString(s);
    if (!copy) return FALSE;
  }
  SysFreeString(*pbstr);
  *pbstr = copy;
  return TRUE;
}

BOOL SysReAllocStringLen(BSTR* pbstr, LPCOLESTR s, UINT len) {
  if (!pbstr) return FALSE;
  // s may point into *pbstr itself, so copy before freeing.
  BSTR copy = SysAllocStringLen(s, len);
  if (!copy) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = copy;
  return TRUE;
}

BSTR SysAllocStringFromView(std::u16string_view s) {
  if (s.size() > kMaxBstrBytes / sizeof(OLECHAR)) return nullptr;
  return AllocBytes(s.data(), s.size() * sizeof(OLECHAR));
}

std::u16string_view BstrView(BSTR s) noexcept {
  return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view();
}
