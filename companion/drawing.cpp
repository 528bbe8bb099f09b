#include "companion/drawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace qg::companion {

namespace {
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}
}  // namespace

const Block* Drawing::FindBlock(const std::string& name) const {
  for (const Block& b : blocks)
    if (b.name == name) return &b;
  return nullptr;
}

void Drawing::EnsureLayer(const std::string& name) {
  for (const Layer& l : layers)
    if (SameName(l.name, name)) return;
  layers.push_back(Layer{name, 7});
}

StyleId Drawing::Style(const EntityStyle& style) {
  std::vector<StyleId>& ids = m_styleIndex[style.layer];
  for (StyleId id : ids)
    if (styles[id] == style) return id;
  const StyleId id = StyleId(styles.size());
  styles.push_back(style);
  ids.push_back(id);
  return id;
}

std::uint32_t Drawing::Pattern(HatchPattern pattern) {
  for (std::size_t i = 0; i < patterns.size(); ++i)
    if (patterns[i].name == pattern.name && patterns[i].angle == pattern.angle &&
        patterns[i].scale == pattern.scale)
      return std::uint32_t(i);
  patterns.push_back(std::move(pattern));
  return std::uint32_t(patterns.size() - 1);
}

std::size_t EntityList::CapacityBytes() const {
  return m_order.CapacityBytes() + m_lines.CapacityBytes() + m_polylines.CapacityBytes() +
         m_hatches.CapacityBytes() + m_mtexts.CapacityBytes() + m_texts.CapacityBytes() +
         m_ellipses.CapacityBytes() + m_arcs.CapacityBytes() + m_images.CapacityBytes() +
         m_inserts.CapacityBytes();
}

std::size_t Drawing::CapacityBytes() const {
  std::size_t n = modelSpace.CapacityBytes() + m_points.CapacityBytes() +
                  m_loops.CapacityBytes() + m_text.CapacityBytes();
  for (const Block& b : blocks) n += b.entities.CapacityBytes();
  return n;
}

namespace {

// The points an entity's extents are made of, in its own coordinates; an insert gives none.
template <typename F>
void ForEachExtentPoint(const Drawing& d, const auto& x, F&& add) {
  using T = std::decay_t<decltype(x)>;
  if constexpr (std::is_same_v<T, LineEntity>) {
    add(x.a);
    add(x.b);
  } else if constexpr (std::is_same_v<T, PolylineEntity>) {
    for (Vec2 p : d.Points(x.points)) add(p);
  } else if constexpr (std::is_same_v<T, HatchEntity>) {
    for (const PoolRange& l : d.Loops(x.loops))
      for (Vec2 p : d.Points(l)) add(p);
  } else if constexpr (std::is_same_v<T, MTextEntity> || std::is_same_v<T, TextEntity>) {
    add(x.insert);
  } else if constexpr (std::is_same_v<T, EllipseEntity>) {
    const double r = std::hypot(x.majorAxis.x, x.majorAxis.y);
    add(x.center - Vec2{r, r});
    add(x.center + Vec2{r, r});
  } else if constexpr (std::is_same_v<T, ArcEntity>) {
    add(x.center - Vec2{x.radius, x.radius});
    add(x.center + Vec2{x.radius, x.radius});
  } else if constexpr (std::is_same_v<T, ImageEntity>) {
    add(x.insert);
    add(x.insert + x.u * x.widthPx + x.v * x.heightPx);
  }
}

// The bounds of a block's entities in its own coordinates; false when the block holds an insert
// (whose bounds depend on how it is placed).
bool OwnBounds(const Drawing& d, const EntityList& ents, Bounds* out) {
  if (!ents.All<InsertEntity>().empty()) return false;
  ents.ForEach([&](const auto& x) { ForEachExtentPoint(d, x, [&](Vec2 p) { out->Add(p); }); });
  return true;
}

}  // namespace

bool DrawingExtents(const Drawing& d, Vec2* lo, Vec2* hi) {
  Bounds all;
  std::function<void(const EntityList&, Vec2, double, double, Vec2, int)> walk;
  walk = [&](const EntityList& ents, Vec2 at, double rot, double scale, Vec2 base, int depth) {
    // Rotate's arithmetic with its sine and cosine taken once for the level.
    const double rad = rot * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
    const auto place = [&](Vec2 p) {
      const Vec2 l = (p - base) * scale;
      return at + Vec2{l.x * c - l.y * s, l.x * s + l.y * c};
    };
    // Unturned and not mirrored, placing keeps the order of coordinates (each step rounds
    // monotonically): the placed corners of the block's own bounds are the placed points'
    // bounds exactly, and the block's points need not be placed one by one.
    if (depth > 0 && rot == 0 && scale > 0) {
      Bounds own;
      if (OwnBounds(d, ents, &own)) {
        if (own.any) {
          all.Add(place(own.lo));
          all.Add(place(own.hi));
        }
        return;
      }
    }
    ents.ForEach([&](const auto& x) {
      using T = std::decay_t<decltype(x)>;
      if constexpr (std::is_same_v<T, InsertEntity>) {
        const Block* blk = d.FindBlock(x.block);
        if (blk && depth < 8) {
          // Compose: the inner transform maps into this level's coordinates.
          const Vec2 innerAt = at + Rotate((x.at - base) * scale, rot);
          walk(blk->entities, innerAt, rot + x.rotation, scale * x.scale, blk->base, depth + 1);
        }
      } else {
        ForEachExtentPoint(d, x, [&](Vec2 p) { all.Add(place(p)); });
      }
    });
  };
  walk(d.modelSpace, {0, 0}, 0, 1, {0, 0}, 0);
  if (all.any) {
    if (lo) *lo = all.lo;
    if (hi) *hi = all.hi;
  }
  return all.any;
}

}  // namespace qg::companion
