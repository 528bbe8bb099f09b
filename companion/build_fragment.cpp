/*
 * Merges a separately built drawing into a target drawing. Adopt notes, by source position, the
 * index each style and pattern got in the target, and Renumber looks the entities up in those
 * tables. Renumber must therefore run once per list, after Adopt: a second pass would translate
 * numbers that already belong to the target.
 */
#include "companion/build_fragment.h"

#include <type_traits>

namespace qg::companion::detail {

FragmentMap Adopt(Drawing& from, Drawing& into) {
  FragmentMap m;
  for (Linetype& l : from.linetypes) {
    // Linetypes need no map: they are matched by name, and on a match the target's own definition
    // stays.
    bool known = false;
    for (const Linetype& k : into.linetypes) known = known || k.name == l.name;
    if (!known) into.linetypes.push_back(std::move(l));
  }
  from.linetypes.clear();
  for (HatchPattern& p : from.patterns) m.patterns.push_back(into.Pattern(std::move(p)));
  from.patterns.clear();
  for (const EntityStyle& s : from.styles) m.styles.push_back(into.Style(s));
  m.pools = into.AdoptPools(from);
  return m;
}

void Renumber(EntityList& list, const FragmentMap& map) {
  list.ForEachToChange([&](auto& e) {
    using E = std::decay_t<decltype(e)>;
    e.style = map.styles[e.style];
    if constexpr (std::is_same_v<E, PolylineEntity>) {
      e.points = e.points.Moved(map.pools.points);
    } else if constexpr (std::is_same_v<E, HatchEntity>) {
      e.loops = e.loops.Moved(map.pools.loops);
      // With map.patterns {4, 2}, a pattern hatch numbered 1 becomes 2.
      if (!e.solid && e.pattern < map.patterns.size()) e.pattern = map.patterns[e.pattern];
    } else if constexpr (std::is_same_v<E, MTextEntity>) {
      e.content = e.content.Moved(map.pools.text);
    } else if constexpr (std::is_same_v<E, TextEntity>) {
      e.text = e.text.Moved(map.pools.text);
    }
  });
}

void AddStats(const BuildStats& from, BuildStats& into) {
  into.fills += from.fills;
  into.patternFills += from.patternFills;
  into.borderSegments += from.borderSegments;
  into.texts += from.texts;
  into.shapes += from.shapes;
  into.images += from.images;
  into.skippedShapes += from.skippedShapes;
}

}  // namespace qg::companion::detail
