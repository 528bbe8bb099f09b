// The entities of a block or of model space, in drawing order.
//
// An EntityList keeps one compact list per kind of entity and the drawing order over them.
// Readers see one sequence (ForEach) or the entities of one kind (All<T>).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "companion/entities.h"
#include "companion/pool.h"

namespace qg::companion {

class EntityList {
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
  bool empty() const { return m_order.empty(); }

  // Calls fn(entity) for every entity in drawing order; fn takes each entity type.
  template <typename F>
  void ForEach(F&& fn) const {
    m_order.ForEach([&](std::uint32_t k) { Visit(k, fn); });
  }

  // The entities of one kind, in drawing order.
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
    // 268 million entities of one kind in one block: far beyond what memory holds anyway.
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

}  // namespace qg::companion
