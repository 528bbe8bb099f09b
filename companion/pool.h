// Append-only storage for the large tables of an import: millions of cells, entities, points.
//
// A std::vector that grows by doubling holds the old and the new buffer at once while it copies,
// so its peak is three times its size. These containers grow in fixed chunks instead: nothing is
// ever moved, the peak is the size plus one chunk, and an element keeps its place for good.
//
// ChunkedVector<T> is a sequence indexed like a vector. Pool<T> hands out ranges: each Add copies
// a run of elements into one chunk (a run longer than a chunk gets a chunk of its own) and returns
// a PoolRange by which Get finds it again. Both copy as values (ranges are indexes, not pointers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qg::companion {

template <typename T, std::size_t kChunkBits = 12>
class ChunkedVector {
 public:
  static constexpr std::size_t kChunk = std::size_t(1) << kChunkBits;

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  T& operator[](std::size_t i) { return m_chunks[i >> kChunkBits][i & (kChunk - 1)]; }
  const T& operator[](std::size_t i) const { return m_chunks[i >> kChunkBits][i & (kChunk - 1)]; }
  T& back() { return (*this)[m_size - 1]; }
  const T& back() const { return (*this)[m_size - 1]; }

  void push_back(const T& v) { Slot() = v; }
  void push_back(T&& v) { Slot() = std::move(v); }
  template <typename... A>
  T& emplace_back(A&&... args) {
    return Slot() = T{std::forward<A>(args)...};
  }

  void clear() {
    m_chunks.clear();
    m_size = 0;
  }

  // Calls fn(element) for every element in order.
  template <typename F>
  void ForEach(F&& fn) const {
    for (const std::vector<T>& c : m_chunks)
      for (const T& v : c) fn(v);
  }

  // Heap bytes held, for the benchmark.
  std::size_t CapacityBytes() const {
    std::size_t n = m_chunks.capacity() * sizeof(std::vector<T>);
    for (const auto& c : m_chunks) n += c.capacity() * sizeof(T);
    return n;
  }

 private:
  T& Slot() {
    // The first chunk grows as a vector would (small lists stay small); later ones are whole.
    if (m_chunks.empty() || m_chunks.back().size() == kChunk) {
      m_chunks.emplace_back();
      if (m_chunks.size() > 1) m_chunks.back().reserve(kChunk);
    }
    ++m_size;
    return m_chunks.back().emplace_back();
  }

  std::vector<std::vector<T>> m_chunks;
  std::size_t m_size = 0;
};

// A run of elements in a Pool; the empty range is {}.
struct PoolRange {
  std::uint32_t chunk = 0, offset = 0, count = 0;
  bool empty() const { return count == 0; }
};

template <typename T, std::size_t kChunk = 16384>
class Pool {
 public:
  // Copies `n` elements and returns their range.
  PoolRange Add(const T* items, std::size_t n) {
    if (n == 0) return {};
    if (m_chunks.empty() || m_chunks.back().capacity() - m_chunks.back().size() < n) {
      m_chunks.emplace_back();
      m_chunks.back().reserve(std::max(n, kChunk));
    }
    std::vector<T>& c = m_chunks.back();
    const PoolRange r{std::uint32_t(m_chunks.size() - 1), std::uint32_t(c.size()),
                      std::uint32_t(n)};
    c.insert(c.end(), items, items + n);
    return r;
  }
  PoolRange Add(std::span<const T> items) { return Add(items.data(), items.size()); }
  PoolRange Add(std::initializer_list<T> items) { return Add(items.begin(), items.size()); }

  std::span<const T> Get(PoolRange r) const {
    if (r.count == 0) return {};
    return {m_chunks[r.chunk].data() + r.offset, r.count};
  }

  std::size_t CapacityBytes() const {
    std::size_t n = m_chunks.capacity() * sizeof(std::vector<T>);
    for (const auto& c : m_chunks) n += c.capacity() * sizeof(T);
    return n;
  }

 private:
  std::vector<std::vector<T>> m_chunks;
};

// A Pool of characters read as string views.
template <typename Char, std::size_t kChunk = 262144>
class TextPool : public Pool<Char, kChunk> {
 public:
  using Pool<Char, kChunk>::Add;
  PoolRange Add(std::basic_string_view<Char> s) { return Add(s.data(), s.size()); }
  std::basic_string_view<Char> View(PoolRange r) const {
    const auto s = this->Get(r);
    return {s.data(), s.size()};
  }
};

}  // namespace qg::companion
