// The drawing model: a neutral list of CAD entities in drawing units, y up.
//
// BuildDrawing fills it from an import; the DXF writer and the PNG preview both read it, so what
// the preview shows is what the DXF holds. Texts are UTF-8; MTEXT contents carry MTEXT inline
// codes (\P, \f...;, \L, {...}) and are encoded for the file by the writer.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "companion/dxf_version.h"
#include "companion/entities.h"
#include "companion/entity_list.h"
#include "companion/pool.h"
#include "companion/table_object.h"

namespace qg::companion {

struct Block {
  std::string name;  // "*U1" ... for anonymous blocks
  Vec2 base;
  EntityList entities;
};

struct Layer {
  std::string name;
  int color = 7;
};

struct Linetype {
  std::string name;
  std::string description;
  std::vector<double> pattern;  // dash lengths in drawing units; empty = continuous
};

struct ImageDef {
  std::string path;        // as written into the file (after LinkPathType)
  std::string sourcePath;  // the file on disk, for the preview
  int widthPx = 1, heightPx = 1;
};

struct Drawing {
  std::vector<Layer> layers;        // "0" first
  std::vector<Linetype> linetypes;  // beyond ByBlock, ByLayer, Continuous
  std::vector<Block> blocks;
  EntityList modelSpace;
  std::vector<ImageDef> imageDefs;
  std::vector<TableObject> tables;  // by InsertEntity::table
  std::vector<EntityStyle> styles;        // by StyleId
  std::vector<HatchPattern> patterns;     // by HatchEntity::pattern
  std::vector<std::string> textStyles{"Standard"};  // by MTextEntity::textStyle
  int insUnits = 0;                 // $INSUNITS: 0 unitless, 1 inches, 4 mm, ...
  int dxfVersion = kDefaultDxfVersion;  // the DXF version it is built for (dxf_version.h)
  std::vector<std::string> notes;   // remarks for the user; also written as DXF comments

  const Block* FindBlock(const std::string& name) const;
  // Adds the layer (colour 7) unless a layer of that name exists (names compare without case).
  void EnsureLayer(const std::string& name);

  // The id of a style, adding it when it is new.
  StyleId Style(const EntityStyle& style);
  const EntityStyle& StyleOf(StyleId id) const { return styles[id]; }
  // The index of the pattern of that name, angle and scale, adding it when it is new.
  std::uint32_t Pattern(HatchPattern pattern);

  // Pools. Add* copy and return the range an entity keeps; the readers give the data back.
  PoolRange AddPoints(std::span<const Vec2> points) { return m_points.Add(points); }
  PoolRange AddPoints(std::initializer_list<Vec2> points) { return m_points.Add(points); }
  std::span<const Vec2> Points(PoolRange r) const { return m_points.Get(r); }
  // A list of loops (each a range of points) for a hatch.
  PoolRange AddLoops(std::span<const PoolRange> loops) { return m_loops.Add(loops); }
  PoolRange AddLoop(std::span<const Vec2> points) {
    const PoolRange p = AddPoints(points);
    return m_loops.Add(&p, 1);
  }
  std::span<const PoolRange> Loops(PoolRange r) const { return m_loops.Get(r); }
  PoolRange AddText(std::string_view utf8) { return m_text.Add(utf8); }
  std::string_view Text(PoolRange r) const { return m_text.View(r); }

  // Heap bytes held, for the benchmark.
  std::size_t CapacityBytes() const;

 private:
  Pool<Vec2> m_points;
  Pool<PoolRange, 4096> m_loops;
  TextPool<char> m_text;
  std::unordered_map<std::string, std::vector<StyleId>> m_styleIndex;  // by layer
};

// True for inches and feet ($INSUNITS 1 and 2): $MEASUREMENT imperial, whose readers take their
// linetypes and hatch patterns from acad.lin and acad.pat rather than from the ISO libraries,
// where the same entries are 25.4 times larger.
constexpr bool ImperialUnits(int insUnits) { return insUnits == 1 || insUnits == 2; }

// The extents of the model space with inserts expanded; false when there is nothing.
bool DrawingExtents(const Drawing& d, Vec2* lo, Vec2* hi);

}  // namespace qg::companion
