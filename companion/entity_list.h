// The entities of a block or of model space, in drawing order.
//
// An EntityList is a sequence of runs; a run keeps one compact list per kind of entity and the
// drawing order over them. Add appends to the last run. Splice moves the runs of another list
// behind these without copying an entity, so that parts built apart (on other threads) join the
// list at no cost. Readers see one sequence: ForEach, ForEachIn, All<T>.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "companion/entities.h"
#include "companion/pool.h"

namespace qg::companion {

// One run of an EntityList: the entities of each kind in a list of their own, and the order.
class EntityRun {
 public:
  void Add(const LineEntity& e) { Push(kLine, m_lines, e); }
  void Add(const PolylineEntity& e) { Push(kPolyline, m_polylines, e); }
  void Add(const HatchEntity& e) { Push(kHatch, m_hatches, e); }
  void Add(const MTextEntity& e) { Push(kMText, m_mtexts, e); }
  void Add(const TextEntity& e) { Push(kText, m_texts, e); }
  void Add(const EllipseEntity& e) { Push(kEllipse, m_ellipses, e); }
  void Add(const ArcEntity& e) { Push(kArc, m_arcs, e); }
  void Add(const ImageEntity& e) { Push(kImage, m_images, e); }
  void Add(const InsertEntity& e) { Push(kInsert, m_inserts, e); }

  std::size_t size() const { return m_order.size(); }

  // Calls fn(entity) for the entities at positions [from, to) of the run, in drawing order.
  template <typename F>
  void ForEachIn(std::size_t from, std::size_t to, F& fn) const {
    for (std::size_t p = from; p < to; ++p) Visit(m_order[p], fn);
  }
  template <typename F>
  void ForEach(F& fn) const {
    m_order.ForEach([&](std::uint32_t k) { Visit(k, fn); });
  }
  // Calls fn(entity&) for every entity, kind by kind (not in drawing order), to change it.
  template <typename F>
  void ForEachToChange(F& fn) {
    const auto each = [&](auto& list) {
      for (std::size_t i = 0; i < list.size(); ++i) fn(list[i]);
    };
    each(m_lines);
    each(m_polylines);
    each(m_hatches);
    each(m_mtexts);
    each(m_texts);
    each(m_ellipses);
    each(m_arcs);
    each(m_images);
    each(m_inserts);
  }

  template <typename T>
  const ChunkedVector<T>& All() const {
    if constexpr (std::is_same_v<T, LineEntity>) return m_lines;
    else if constexpr (std::is_same_v<T, PolylineEntity>) return m_polylines;
    else if constexpr (std::is_same_v<T, HatchEntity>) return m_hatches;
    else if constexpr (std::is_same_v<T, MTextEntity>) return m_mtexts;
    else if constexpr (std::is_same_v<T, TextEntity>) return m_texts;
    else if constexpr (std::is_same_v<T, EllipseEntity>) return m_ellipses;
    else if constexpr (std::is_same_v<T, ArcEntity>) return m_arcs;
    else if constexpr (std::is_same_v<T, ImageEntity>) return m_images;
    else return m_inserts;
  }

  std::size_t CapacityBytes() const;

 private:
  enum Kind : std::uint32_t { kLine, kPolyline, kHatch, kMText, kText, kEllipse, kArc, kImage,
                              kInsert };
  static constexpr unsigned kKindShift = 28;
  static constexpr std::uint32_t kIndexMask = (1u << kKindShift) - 1;

  template <typename F>
  void Visit(std::uint32_t k, F& fn) const {
    const std::size_t i = k & kIndexMask;
    switch (k >> kKindShift) {
      case kLine: fn(m_lines[i]); break;
      case kPolyline: fn(m_polylines[i]); break;
      case kHatch: fn(m_hatches[i]); break;
      case kMText: fn(m_mtexts[i]); break;
      case kText: fn(m_texts[i]); break;
      case kEllipse: fn(m_ellipses[i]); break;
      case kArc: fn(m_arcs[i]); break;
      case kImage: fn(m_images[i]); break;
      default: fn(m_inserts[i]); break;
    }
  }

  template <typename T>
  void Push(Kind kind, ChunkedVector<T>& list, const T& e) {
    // 268 million entities of one kind in one run: far beyond what memory holds anyway.
    if (list.size() > kIndexMask) throw std::length_error("too many entities in one block");
    m_order.push_back(std::uint32_t(kind) << kKindShift | std::uint32_t(list.size()));
    list.push_back(e);
  }

  ChunkedVector<std::uint32_t, 14> m_order;  // kind << kKindShift | index in its list
  ChunkedVector<LineEntity> m_lines;
  ChunkedVector<PolylineEntity> m_polylines;
  ChunkedVector<HatchEntity> m_hatches;
  ChunkedVector<MTextEntity> m_mtexts;
  ChunkedVector<TextEntity> m_texts;
  ChunkedVector<EllipseEntity> m_ellipses;
  ChunkedVector<ArcEntity> m_arcs;
  ChunkedVector<ImageEntity> m_images;
  ChunkedVector<InsertEntity> m_inserts;
};

// The entities of one kind of a list, run after run: the list's entities of that kind in drawing
// order.
template <typename T>
class EntityKindView {
 public:
  explicit EntityKindView(const std::vector<std::unique_ptr<EntityRun>>& runs) : m_runs(runs) {}
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& r : m_runs) n += r->All<T>().size();
    return n;
  }
  bool empty() const { return size() == 0; }
  template <typename F>
  void ForEach(F&& fn) const {
    for (const auto& r : m_runs) r->All<T>().ForEach(fn);
  }
  const T& operator[](std::size_t i) const {
    for (const auto& r : m_runs) {
      const ChunkedVector<T>& list = r->All<T>();
      if (i < list.size()) return list[i];
      i -= list.size();
    }
    throw std::out_of_range("no such entity");
  }

 private:
  const std::vector<std::unique_ptr<EntityRun>>& m_runs;
};

class EntityList {
 public:
  EntityList() = default;
  EntityList(EntityList&&) noexcept = default;
  EntityList& operator=(EntityList&&) noexcept = default;
  EntityList(const EntityList& other) { *this = other; }
  EntityList& operator=(const EntityList& other);

  template <typename E>
  void Add(const E& e) {
    if (m_runs.empty()) NewRun();
    m_runs.back()->Add(e);
    ++m_size;
  }

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  // Calls fn(entity) for every entity in drawing order; fn takes each entity type.
  template <typename F>
  void ForEach(F&& fn) const {
    for (const auto& r : m_runs) r->ForEach(fn);
  }
  // The same for the entities at positions [from, to) of the drawing order.
  template <typename F>
  void ForEachIn(std::size_t from, std::size_t to, F&& fn) const {
    to = std::min(to, m_size);
    if (from >= to) return;
    // The run holding `from`: the last that starts at or before it.
    std::size_t k = std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), from) -
                                m_starts.begin()) - 1;
    while (from < to) {
      const std::size_t start = m_starts[k], end = std::min(to, start + m_runs[k]->size());
      m_runs[k]->ForEachIn(from - start, end - start, fn);
      from = end;
      ++k;
    }
  }
  // Calls fn(entity&) for every entity, in no given order, to change it in place.
  template <typename F>
  void ForEachToChange(F&& fn) {
    for (auto& r : m_runs) r->ForEachToChange(fn);
  }

  // The entities of one kind, in drawing order.
  template <typename T>
  EntityKindView<T> All() const {
    return EntityKindView<T>(m_runs);
  }

  // Moves the entities of `other` behind these, in their order, leaving `other` empty.
  void Splice(EntityList&& other);

  std::size_t CapacityBytes() const;

 private:
  void NewRun() {
    m_runs.push_back(std::make_unique<EntityRun>());
    m_starts.push_back(m_size);
  }

  std::vector<std::unique_ptr<EntityRun>> m_runs;  // none empty but the last
  std::vector<std::size_t> m_starts;                // position of each run's first entity
  std::size_t m_size = 0;
};

}  // namespace qg::companion
