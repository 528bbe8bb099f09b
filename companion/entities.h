// The entities of the drawing model: small values in drawing units, y up.
//
// Entities are small values: their points and texts lie in the drawing's pools (Drawing::Points,
// Drawing::Text), their style in its style table, so that a table of a million cells and its few
// million entities fit in little memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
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

// The box around the points added to it; empty (`any` false) until one is.
struct Bounds {
  Vec2 lo{1e300, 1e300}, hi{-1e300, -1e300};
  bool any = false;
  void Add(Vec2 q) {
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    any = true;
  }
  bool Contains(Vec2 q) const { return q.x >= lo.x && q.x <= hi.x && q.y >= lo.y && q.y <= hi.y; }
};

// Lineweights in hundredths of a millimetre, or these special values.
inline constexpr int kLineweightByLayer = -1;
inline constexpr int kLineweightByBlock = -2;
inline constexpr int kLineweightDefault = -3;

// Entity colours: an ACI number (0 ByBlock, 1..255, 256 ByLayer), or an exact colour
// TrueColor(0xRRGGBB), which the DXF writer gives as its nearest ACI number with the true colour
// (group 420) beside it.
inline constexpr int kTrueColorFlag = 1 << 24;
constexpr int TrueColor(std::uint32_t rgb) { return kTrueColorFlag | int(rgb & 0xFFFFFF); }
constexpr bool IsTrueColor(int color) { return (color & kTrueColorFlag) != 0; }
constexpr std::uint32_t TrueColorRgb(int color) { return std::uint32_t(color) & 0xFFFFFF; }

// Properties every entity has. A drawing keeps each distinct style once (Drawing::Style) and
// entities refer to it by its index.
struct EntityStyle {
  std::string layer = "0";
  int color = 256;                      // ACI (256 ByLayer, 0 ByBlock) or a TrueColor
  int lineweight = kLineweightByLayer;  // 1/100 mm
  std::string linetype;                 // empty = ByLayer
  double linetypeScale = 1;

  bool operator==(const EntityStyle&) const = default;
};

// Index of a style in Drawing::styles.
using StyleId = std::uint32_t;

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

// A named hatch pattern with its lines, already scaled and rotated; `angle` and `scale` are that
// rotation and scale of the library entry of its name, for readers that draw it from their own
// library (HATCH groups 52 and 41).
struct HatchPattern {
  std::string name;
  std::vector<HatchPatternLine> lines;
  double angle = 0;  // degrees
  double scale = 1;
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
  // The table object (Drawing::tables) whose anonymous block this places, or -1: a DXF reader
  // gets the table entity, the preview and the extents see the insert of its block.
  std::int32_t table = -1;
};

}  // namespace qg::companion
