// Parts of a table's entities built side by side, and their merging into the drawing.
//
// A fragment is a drawing of its own (pools, styles, linetypes, hatch patterns) with a few entity
// lists, so that a thread can build into it without touching anything shared. Adopt moves its
// definitions and pools into the drawing: a linetype or pattern new to the drawing is appended
// as it comes, so fragments adopted in the order one thread would have met their definitions
// give the tables that thread gives. Append then copies one of its entity lists onto a list of
// the drawing, styles, pool ranges and patterns renumbered. Fragments hold no images or inserts.
// Internal to the builder.
#pragma once

#include <cstdint>
#include <vector>

#include "companion/build.h"
#include "companion/build_internal.h"
#include "companion/drawing.h"

namespace qg::companion::detail {

struct Fragment {
  Drawing d;
  BuildStats stats;
  EntityList lists[3];
  BorderLanes lanes;
};

// How a fragment's numbers read in the drawing that adopted it.
struct FragmentMap {
  std::vector<StyleId> styles;           // by the fragment's StyleId
  std::vector<std::uint32_t> patterns;   // by the fragment's pattern index
  Drawing::PoolOffsets pools;
};

// Moves the linetypes, patterns, styles and pools of `from` into `into`.
FragmentMap Adopt(Drawing& from, Drawing& into);

// Copies the entities of `from` (of a fragment that `map` came from) onto `out`.
void Append(const EntityList& from, const FragmentMap& map, EntityList& out);

// Adds the counts of `from` to `into`.
void AddStats(const BuildStats& from, BuildStats& into);

}  // namespace qg::companion::detail
