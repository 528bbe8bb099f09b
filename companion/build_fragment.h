// Parts of a table's entities built side by side, and their merging into the drawing.
//
// A fragment is a drawing of its own (pools, styles, linetypes, hatch patterns) with a few entity
// lists, so that a thread can build into it without touching anything shared. Adopt moves its
// definitions and pools into the drawing: a linetype or pattern new to the drawing is appended
// as it comes, so fragments adopted in the order one thread would have met their definitions
// give the tables that thread gives. Renumber then rewrites the styles, pool ranges and patterns
// of its entities in place (fragments side by side), and the lists are spliced onto the
// drawing's without a copy. Fragments hold no images or inserts.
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

// Rewrites the entities of `list` (of the fragment `map` came from) into the numbers of the
// drawing that adopted it.
void Renumber(EntityList& list, const FragmentMap& map);

// Adds the counts of `from` to `into`.
void AddStats(const BuildStats& from, BuildStats& into);

}  // namespace qg::companion::detail
