#include "companion/dxf_entities.h"

#include <cmath>
#include <type_traits>

#include "companion/dxf_writer.h"

namespace qg::companion::dxf {
namespace {

// Writes entities one after another from a first handle on; the images written go to *images.
class EntityFormatter {
 public:
  EntityFormatter(const EntityTables& tables, unsigned long firstHandle,
                  std::vector<ImageRef>* images)
      : m_t(tables), m_next(firstHandle), m_images(*images) {}

  template <typename E>
  void Entity(TagWriter& w, const E& e, unsigned long owner);
  unsigned long NextHandle() const { return m_next; }

 private:
  unsigned long H() { return m_next++; }
  void Head(TagWriter& w, const char* type, StyleId style, unsigned long owner);
  // Text in pieces of at most 250 characters, never cutting an escape: all but the last with
  // code `more`, the last with `last`.
  void LongText(TagWriter& w, int more, int last, std::string_view utf8);
  void TextStyleTag(TagWriter& w, std::uint16_t id) {
    if (id < m_t.textStyleTags.size())
      w.Raw(m_t.textStyleTags[id]);
    else
      w.Str(7, "Standard");
  }

  const EntityTables& m_t;
  unsigned long m_next;
  std::vector<ImageRef>& m_images;
  std::string m_chunk;
};

void EntityFormatter::Head(TagWriter& w, const char* type, StyleId style, unsigned long owner) {
  w.Str(0, type);
  w.Hex(5, H());
  w.Hex(330, owner);
  if (style < m_t.styleHeads.size()) {
    w.Raw(m_t.styleHeads[style]);
    return;
  }
  w.Str(100, "AcDbEntity");
  w.Str(8, "0");
}

void EntityFormatter::LongText(TagWriter& w, int more, int last, std::string_view utf8) {
  if (NoEscapes(utf8)) {
    // Every character is its own one-byte atom: the pieces are plain slices.
    while (utf8.size() > 250) {
      w.Str(more, utf8.substr(0, 250));
      utf8.remove_prefix(250);
    }
    w.Str(last, utf8);
    return;
  }
  // Pieces are cut between atoms; a piece ends when the next atom would pass 250 characters.
  m_chunk.clear();
  ForEachAtom(utf8, [&](std::string_view a) {
    if (m_chunk.size() + a.size() > 250) {
      w.Str(more, m_chunk);
      m_chunk.clear();
    }
    m_chunk += a;
  });
  w.Str(last, m_chunk);
}

template <typename E>
void EntityFormatter::Entity(TagWriter& w, const E& e, unsigned long owner) {
  using T = E;
  if constexpr (std::is_same_v<T, LineEntity>) {
    Head(w, "LINE", e.style, owner);
    w.Raw("100\nAcDbLine\n");
    w.Real(10, e.a.x);
    w.Real(20, e.a.y);
    w.Raw(" 30\n0.0\n");
    w.Real(11, e.b.x);
    w.Real(21, e.b.y);
    w.Raw(" 31\n0.0\n");
  } else if constexpr (std::is_same_v<T, PolylineEntity>) {
    const auto points = m_t.drawing.Points(e.points);
    Head(w, "LWPOLYLINE", e.style, owner);
    w.Raw("100\nAcDbPolyline\n");
    w.Int(90, long(points.size()));
    w.Raw(e.closed ? " 70\n129\n 43\n0.0\n" : " 70\n128\n 43\n0.0\n");
    for (Vec2 p : points) {
      w.Real(10, p.x);
      w.Real(20, p.y);
    }
  } else if constexpr (std::is_same_v<T, HatchEntity>) {
    const HatchPattern* pattern =
        !e.solid && e.pattern < m_t.drawing.patterns.size() ? &m_t.drawing.patterns[e.pattern] : nullptr;
    const bool solid = e.solid || !pattern;
    const auto loops = m_t.drawing.Loops(e.loops);
    Head(w, "HATCH", e.style, owner);
    w.Raw("100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n");
    if (solid) {
      w.Raw("  2\nSOLID\n 70\n1\n 71\n0\n");
    } else {
      WriteName(w, 2, pattern->name);
      w.Raw(" 70\n0\n 71\n0\n");
    }
    w.Int(91, long(loops.size()));
    for (const PoolRange& loop : loops) {
      const auto points = m_t.drawing.Points(loop);
      w.Raw(" 92\n3\n 72\n0\n 73\n1\n");  // external, polyline; no bulges; closed
      w.Int(93, long(points.size()));
      for (Vec2 p : points) {
        w.Real(10, p.x);
        w.Real(20, p.y);
      }
      w.Raw(" 97\n0\n");
    }
    w.Raw(solid ? " 75\n1\n 76\n1\n" : " 75\n1\n 76\n2\n");
    if (!solid) {
      w.Real(52, 0);
      w.Real(41, 1);
      w.Int(77, 0);
      w.Int(78, long(pattern->lines.size()));
      for (const HatchPatternLine& l : pattern->lines) {
        w.Real(53, l.angle);
        w.Real(43, l.origin.x);
        w.Real(44, l.origin.y);
        w.Real(45, l.offset.x);
        w.Real(46, l.offset.y);
        w.Int(79, long(l.dashes.size()));
        for (double d : l.dashes) w.Real(49, d);
      }
    }
    w.Int(98, 0);
  } else if constexpr (std::is_same_v<T, MTextEntity>) {
    Head(w, "MTEXT", e.style, owner);
    w.Raw("100\nAcDbMText\n");
    w.Real(10, e.insert.x);
    w.Real(20, e.insert.y);
    w.Raw(" 30\n0.0\n");
    w.Real(40, e.height);
    w.Real(41, e.width);
    w.Int(71, int(e.attach));
    w.Raw(" 72\n1\n");
    LongText(w, 3, 1, m_t.drawing.Text(e.content));
    TextStyleTag(w, e.textStyle);
    if (e.rotation == 0) {
      w.Raw(" 11\n1.0\n 21\n0.0\n 31\n0.0\n");
    } else {
      const double r = e.rotation * M_PI / 180;
      w.Point(11, {std::cos(r), std::sin(r)});
    }
    w.Int(73, e.exactSpacing ? 2 : 1);
    w.Real(44, std::clamp(e.lineSpacing, 0.25, 4.0));
  } else if constexpr (std::is_same_v<T, TextEntity>) {
    Head(w, "TEXT", e.style, owner);
    w.Str(100, "AcDbText");
    w.Point(10, e.insert);
    w.Real(40, e.height);
    w.Str(1, EncodeDxfText(m_t.drawing.Text(e.text)));
    w.Real(50, e.rotation);
    TextStyleTag(w, e.textStyle);
    w.Int(72, e.hjust);
    if (e.hjust != 0 || e.vjust != 0) w.Point(11, e.align);
    w.Str(100, "AcDbText");
    w.Int(73, e.vjust);
  } else if constexpr (std::is_same_v<T, EllipseEntity>) {
    Head(w, "ELLIPSE", e.style, owner);
    w.Str(100, "AcDbEllipse");
    w.Point(10, e.center);
    w.Point(11, e.majorAxis);
    w.Real(210, 0);
    w.Real(220, 0);
    w.Real(230, 1);
    w.Real(40, std::clamp(e.ratio, 1e-6, 1.0));
    w.Real(41, e.start);
    w.Real(42, e.end);
  } else if constexpr (std::is_same_v<T, ArcEntity>) {
    Head(w, "ARC", e.style, owner);
    w.Str(100, "AcDbCircle");
    w.Point(10, e.center);
    w.Real(40, e.radius);
    w.Str(100, "AcDbArc");
    w.Real(50, e.startDeg);
    w.Real(51, e.endDeg);
  } else if constexpr (std::is_same_v<T, ImageEntity>) {
    if (e.imageDef < 0 || std::size_t(e.imageDef) >= m_t.imageDefs.size()) return;
    const unsigned long self = m_next;
    Head(w, "IMAGE", e.style, owner);
    const unsigned long reactor = H();
    m_images.push_back(ImageRef{self, reactor, e.imageDef});
    w.Str(100, "AcDbRasterImage");
    w.Int(90, 0);
    w.Point(10, e.insert);
    w.Point(11, e.u);
    w.Point(12, e.v);
    w.Real(13, e.widthPx);
    w.Real(23, e.heightPx);
    w.Hex(340, m_t.imageDefs[std::size_t(e.imageDef)]);
    w.Int(70, 7);
    w.Int(280, 0);
    w.Int(281, 50);
    w.Int(282, 50);
    w.Int(283, 0);
    w.Hex(360, reactor);
    w.Int(71, 1);
    w.Int(91, 2);
    w.Real(14, -0.5);
    w.Real(24, -0.5);
    w.Real(14, e.widthPx - 0.5);
    w.Real(24, e.heightPx - 0.5);
  } else if constexpr (std::is_same_v<T, InsertEntity>) {
    Head(w, "INSERT", e.style, owner);
    w.Str(100, "AcDbBlockReference");
    WriteName(w, 2, e.block);
    w.Point(10, e.at);
    w.Real(41, e.scale);
    w.Real(42, e.scale);
    w.Real(43, e.scale);
    w.Real(50, e.rotation);
  }
}

}  // namespace

void WriteName(TagWriter& w, int code, const std::string& s) { w.Str(code, EncodeDxfText(s)); }

std::size_t EntityHandles(const EntityList& list, std::size_t imageDefs) {
  // One handle each; an image also one for its reactor, and none when its definition is missing.
  std::size_t n = list.size();
  list.All<ImageEntity>().ForEach([&](const ImageEntity& e) {
    if (e.imageDef < 0 || std::size_t(e.imageDef) >= imageDefs)
      --n;
    else
      ++n;
  });
  return n;
}

unsigned long WriteEntities(TagWriter& w, const EntityTables& tables, const EntityList& list,
                            unsigned long owner, unsigned long firstHandle,
                            std::vector<ImageRef>* images) {
  EntityFormatter f(tables, firstHandle, images);
  list.ForEach([&](const auto& e) { f.Entity(w, e, owner); });
  return f.NextHandle();
}

}  // namespace qg::companion::dxf
