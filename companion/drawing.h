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

#include "companion/pool.h"

namespace qg::companion {

struct Vec2 {
  double x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
inline Vec2 Rotate(Vec2 p, double degrees) {
  const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Lineweights in hundredths of a millimetre, or these special values.
inline constexpr int kLineweightByLayer = -1;
inline constexpr int kLineweightByBlock = -2;
inline constexpr int kLineweightDefault = -3;

// Properties every entity has. A drawing keeps each distinct style once (Drawing::Style) and
// entities refer to it by its index.
struct EntityStyle {
  std::string layer = "0";
  int color = 256;                      // ACI; 256 ByLayer, 0 ByBlock
  int lineweight = kLineweightByLayer;  // 1/100 mm
  std::string linetype;                 // empty = ByLayer
  double linetypeScale = 1;

  bool operator==(const EntityStyle&) const = default;
};

// Index of a style in Drawing::styles.
using StyleId = std::uint32_t;

// Entities are small values: their points and texts lie in the drawing's pools (Drawing::Points,
// Drawing::Text), their style in its style table, so that a table of a million cells and its few
// million entities fit in little memory.

struct LineEntity {
  StyleId style = 0;
  Vec2 a, b;
};

struct PolylineEntity {
  StyleId style = 0;
  bool closed = false;
  PoolRange points;  // Drawing::Points
};

// A pattern line of a hatch pattern, as in a .pat definition: angle, origin, offset to the next
// parallel line, dash lengths (positive dash, negative gap, 0 dot).
struct HatchPatternLine {
  double angle = 0;
  Vec2 origin;
  Vec2 offset;
  std::vector<double> dashes;
};

// A named hatch pattern with its lines, already scaled and rotated.
struct HatchPattern {
  std::string name;
  std::vector<HatchPatternLine> lines;
};

struct HatchEntity {
  StyleId style = 0;
  bool solid = true;
  std::uint32_t pattern = 0;  // Drawing::patterns, when not solid
  PoolRange loops;            // Drawing::Loops: closed boundaries, first point not repeated
  double transparency = 0;    // 0 opaque .. 1 (preview only in AC1015)
};

// MTEXT attachment points.
enum class Attach : std::uint8_t { TopLeft = 1, TopCenter, TopRight, MiddleLeft, MiddleCenter,
                                   MiddleRight, BottomLeft, BottomCenter, BottomRight };

struct MTextEntity {
  StyleId style = 0;
  Attach attach = Attach::TopLeft;
  bool exactSpacing = false;
  std::uint16_t textStyle = 0;  // Drawing::textStyles
  Vec2 insert;
  double height = 1;
  double width = 0;  // reference width; 0 = no wrapping
  double rotation = 0;  // degrees
  double lineSpacing = 1;  // factor; 1 = the default spacing
  PoolRange content;  // Drawing::Text: MTEXT codes, UTF-8
};

struct TextEntity {
  StyleId style = 0;
  std::int8_t hjust = 0;  // 0 left, 1 centre, 2 right
  std::int8_t vjust = 0;  // 0 baseline, 1 bottom, 2 middle, 3 top
  std::uint16_t textStyle = 0;  // Drawing::textStyles
  Vec2 insert;   // first alignment point
  Vec2 align;    // second alignment point (used unless hjust and vjust are 0)
  double height = 1;
  double rotation = 0;
  PoolRange text;  // Drawing::Text: plain text, UTF-8
};

struct EllipseEntity {
  StyleId style = 0;
  Vec2 center;
  Vec2 majorAxis;    // from the centre to the end of the major axis
  double ratio = 1;  // minor / major, 0 < ratio <= 1
  double start = 0, end = 2 * M_PI;  // parameters
};

struct ArcEntity {
  StyleId style = 0;
  Vec2 center;
  double radius = 1;
  double startDeg = 0, endDeg = 360;  // counter-clockwise
};

struct ImageEntity {
  StyleId style = 0;
  Vec2 insert;  // lower-left corner
  Vec2 u, v;    // one pixel along the image's x and y
  int widthPx = 1, heightPx = 1;
  int imageDef = 0;  // index into Drawing::imageDefs
};

struct InsertEntity {
  StyleId style = 0;
  std::string block;
  Vec2 at;
  double rotation = 0;
  double scale = 1;
};

// The entities of a block or of model space in drawing order, one compact list per kind.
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
  // The same for the entities at positions [from, to) of the drawing order.
  template <typename F>
  void ForEachIn(std::size_t from, std::size_t to, F&& fn) const {
    for (std::size_t p = from; p < to; ++p) Visit(m_order[p], fn);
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
  std::vector<EntityStyle> styles;        // by StyleId
  std::vector<HatchPattern> patterns;     // by HatchEntity::pattern
  std::vector<std::string> textStyles{"Standard"};  // by MTextEntity::textStyle
  int insUnits = 0;                 // $INSUNITS: 0 unitless, 1 inches, 4 mm, ...
  std::vector<std::string> notes;   // remarks for the user; also written as DXF comments

  const Block* FindBlock(const std::string& name) const;
  // Adds the layer (colour 7) unless a layer of that name exists (names compare without case).
  void EnsureLayer(const std::string& name);

  // The id of a style, adding it when it is new.
  StyleId Style(const EntityStyle& style);
  const EntityStyle& StyleOf(StyleId id) const { return styles[id]; }
  // The index of the pattern named `pattern.name`, adding it when it is new.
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

  // Where the pools of a drawing went when another adopted them: the chunk offsets to add to
  // its ranges (PoolRange::Moved).
  struct PoolOffsets {
    std::uint32_t points = 0, loops = 0, text = 0;
  };
  // Moves the pools of `other` behind this drawing's, leaving them empty there.
  PoolOffsets AdoptPools(Drawing& other);

  // Heap bytes held, for the benchmark.
  std::size_t CapacityBytes() const;

 private:
  Pool<Vec2> m_points;
  Pool<PoolRange, 4096> m_loops;
  TextPool<char> m_text;
  std::unordered_map<std::string, std::vector<StyleId>> m_styleIndex;  // by layer
};

// The extents of the model space with inserts expanded; false when there is nothing.
bool DrawingExtents(const Drawing& d, Vec2* lo, Vec2* hi);

}  // namespace qg::companion
