// The drawing model: a neutral list of CAD entities in drawing units, y up.
//
// BuildDrawing fills it from an import; the DXF writer and the PNG preview both read it, so what
// the preview shows is what the DXF holds. Texts are UTF-8; MTEXT contents carry MTEXT inline
// codes (\P, \f...;, \L, {...}) and are encoded for the file by the writer.
#pragma once

#include <cmath>
#include <string>
#include <variant>
#include <vector>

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

// Properties every entity has.
struct EntityStyle {
  std::string layer = "0";
  int color = 256;                      // ACI; 256 ByLayer, 0 ByBlock
  int lineweight = kLineweightByLayer;  // 1/100 mm
  std::string linetype;                 // empty = ByLayer
  double linetypeScale = 1;
};

struct LineEntity {
  EntityStyle style;
  Vec2 a, b;
};

struct PolylineEntity {
  EntityStyle style;
  std::vector<Vec2> points;
  bool closed = false;
};

// A pattern line of a hatch pattern, as in a .pat definition: angle, origin, offset to the next
// parallel line, dash lengths (positive dash, negative gap, 0 dot).
struct HatchPatternLine {
  double angle = 0;
  Vec2 origin;
  Vec2 offset;
  std::vector<double> dashes;
};

struct HatchEntity {
  EntityStyle style;
  std::vector<std::vector<Vec2>> loops;  // closed boundaries, first point not repeated
  bool solid = true;
  std::string pattern = "SOLID";
  std::vector<HatchPatternLine> patternLines;  // already scaled and rotated
  double transparency = 0;                     // 0 opaque .. 1 (preview only in AC1015)
};

// MTEXT attachment points.
enum class Attach { TopLeft = 1, TopCenter, TopRight, MiddleLeft, MiddleCenter, MiddleRight,
                    BottomLeft, BottomCenter, BottomRight };

struct MTextEntity {
  EntityStyle style;
  Vec2 insert;
  double height = 1;
  double width = 0;  // reference width; 0 = no wrapping
  Attach attach = Attach::TopLeft;
  double rotation = 0;  // degrees
  std::string content;  // MTEXT codes, UTF-8
  std::string textStyle = "Standard";
  double lineSpacing = 1;  // factor; 1 = the default spacing
  bool exactSpacing = false;
};

struct TextEntity {
  EntityStyle style;
  Vec2 insert;   // first alignment point
  Vec2 align;    // second alignment point (used unless hjust and vjust are 0)
  double height = 1;
  double rotation = 0;
  std::string text;  // plain text, UTF-8
  int hjust = 0;     // 0 left, 1 centre, 2 right
  int vjust = 0;     // 0 baseline, 1 bottom, 2 middle, 3 top
  std::string textStyle = "Standard";
};

struct EllipseEntity {
  EntityStyle style;
  Vec2 center;
  Vec2 majorAxis;    // from the centre to the end of the major axis
  double ratio = 1;  // minor / major, 0 < ratio <= 1
  double start = 0, end = 2 * M_PI;  // parameters
};

struct ArcEntity {
  EntityStyle style;
  Vec2 center;
  double radius = 1;
  double startDeg = 0, endDeg = 360;  // counter-clockwise
};

struct ImageEntity {
  EntityStyle style;
  Vec2 insert;  // lower-left corner
  Vec2 u, v;    // one pixel along the image's x and y
  int widthPx = 1, heightPx = 1;
  int imageDef = 0;  // index into Drawing::imageDefs
};

struct InsertEntity {
  EntityStyle style;
  std::string block;
  Vec2 at;
  double rotation = 0;
  double scale = 1;
};

using Entity = std::variant<LineEntity, PolylineEntity, HatchEntity, MTextEntity, TextEntity,
                            EllipseEntity, ArcEntity, ImageEntity, InsertEntity>;

struct Block {
  std::string name;  // "*U1" ... for anonymous blocks
  Vec2 base;
  std::vector<Entity> entities;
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
  std::vector<Entity> modelSpace;
  std::vector<ImageDef> imageDefs;
  int insUnits = 0;                 // $INSUNITS: 0 unitless, 1 inches, 4 mm, ...
  std::vector<std::string> notes;   // remarks for the user; also written as DXF comments

  const Block* FindBlock(const std::string& name) const;
  // Adds the layer (colour 7) unless a layer of that name exists (names compare without case).
  void EnsureLayer(const std::string& name);
};

// The extents of the model space with inserts expanded; false when there is nothing.
bool DrawingExtents(const Drawing& d, Vec2* lo, Vec2* hi);

}  // namespace qg::companion
