#include "companion/dxf_entities.h"

#include <cmath>

#include "companion/dxf_table.h"
#include "companion/dxf_writer.h"

namespace qg::companion::dxf {
void LongText(TagWriter& w, int more, int last, std::string_view utf8, bool unicode) {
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
  thread_local std::string chunk;
  chunk.clear();
  ForEachAtom(utf8, unicode, [&](std::string_view a) {
    if (chunk.size() + a.size() > 250) {
      w.Str(more, chunk);
      chunk.clear();
    }
    chunk += a;
  });
  w.Str(last, chunk);
}

namespace {

void TextStyle(TagWriter& w, const EntityTables& t, std::uint16_t id) {
  w.Str(7, id < t.textStyles.size() ? std::string_view(t.textStyles[id]) : "Standard");
}

}  // namespace

void WriteEntityHead(TagWriter& w, const EntityTables& t, const char* type, EntityPlace at,
                     StyleId style) {
  w.Str(0, type);
  w.Hex(5, at.handle);
  w.Hex(330, at.owner);
  w.Str(100, "AcDbEntity");
  if (style >= t.styles.size()) {
    w.Str(8, "0");
    return;
  }
  const StyleTags& s = t.styles[style];
  w.Str(8, s.layer);
  if (!s.linetype.empty()) w.Str(6, s.linetype);
  if (s.color != 256) w.Int(62, s.color);
  if (s.trueColor >= 0) w.Int(420, s.trueColor);
  if (s.lineweight != -1) w.Int(370, s.lineweight);
  if (s.linetypeScale != 1) w.Real(48, s.linetypeScale);
}

void WriteLine(TagWriter& w, const EntityTables& t, EntityPlace at, const LineEntity& e) {
  WriteEntityHead(w, t, "LINE", at, e.style);
  w.Str(100, "AcDbLine");
  w.Point(10, e.a);
  w.Point(11, e.b);
}

void WritePolyline(TagWriter& w, const EntityTables& t, EntityPlace at, const PolylineEntity& e) {
  const auto points = t.drawing.Points(e.points);
  WriteEntityHead(w, t, "LWPOLYLINE", at, e.style);
  w.Str(100, "AcDbPolyline");
  w.Int(90, long(points.size()));
  w.Int(70, e.closed ? 129 : 128);  // closed; plinegen
  w.Real(43, 0);
  for (Vec2 p : points) {
    w.Real(10, p.x);
    w.Real(20, p.y);
  }
}

void WriteHatch(TagWriter& w, const EntityTables& t, EntityPlace at, const HatchEntity& e) {
  const Drawing& d = t.drawing;
  const HatchPattern* pattern =
      !e.solid && e.pattern < d.patterns.size() ? &d.patterns[e.pattern] : nullptr;
  const bool solid = e.solid || !pattern;
  const auto loops = d.Loops(e.loops);
  WriteEntityHead(w, t, "HATCH", at, e.style);
  w.Str(100, "AcDbHatch");
  w.Point(10, {0, 0});       // elevation
  w.Point(210, {0, 0}, 1);   // extrusion
  if (solid) {
    w.Str(2, "SOLID");
  } else {
    WriteName(w, t, 2, pattern->name);
  }
  w.Int(70, solid ? 1 : 0);  // solid fill flag
  w.Int(71, 0);              // not associative
  w.Int(91, long(loops.size()));
  for (const PoolRange& loop : loops) {
    const auto points = d.Points(loop);
    w.Int(92, 3);  // external, polyline
    w.Int(72, 0);  // no bulges
    w.Int(73, 1);  // closed
    w.Int(93, long(points.size()));
    for (Vec2 p : points) {
      w.Real(10, p.x);
      w.Real(20, p.y);
    }
    w.Int(97, 0);  // no source objects
  }
  w.Int(75, 1);              // odd parity
  w.Int(76, solid ? 1 : 2);  // predefined, custom
  if (!solid) {
    w.Real(52, pattern->angle);
    w.Real(41, pattern->scale);
    w.Int(77, 0);
    w.Int(78, long(pattern->lines.size()));
    for (const HatchPatternLine& l : pattern->lines) {
      w.Real(53, l.angle);
      w.Real(43, l.origin.x);
      w.Real(44, l.origin.y);
      w.Real(45, l.offset.x);
      w.Real(46, l.offset.y);
      w.Int(79, long(l.dashes.size()));
      for (double dash : l.dashes) w.Real(49, dash);
    }
  }
  w.Int(98, 0);  // no seed points
}

void WriteMText(TagWriter& w, const EntityTables& t, EntityPlace at, const MTextEntity& e) {
  WriteEntityHead(w, t, "MTEXT", at, e.style);
  w.Str(100, "AcDbMText");
  w.Point(10, e.insert);
  w.Real(40, e.height);
  w.Real(41, e.width);
  w.Int(71, int(e.attach));
  w.Int(72, 1);  // left to right
  LongText(w, 3, 1, t.drawing.Text(e.content), HasUtf8(t.drawing.dxfVersion));
  TextStyle(w, t, e.textStyle);
  const double r = e.rotation * M_PI / 180;
  w.Point(11, e.rotation == 0 ? Vec2{1, 0} : Vec2{std::cos(r), std::sin(r)});
  w.Int(73, e.exactSpacing ? 2 : 1);
  w.Real(44, std::clamp(e.lineSpacing, 0.25, 4.0));
}

void WriteText(TagWriter& w, const EntityTables& t, EntityPlace at, const TextEntity& e) {
  WriteEntityHead(w, t, "TEXT", at, e.style);
  w.Str(100, "AcDbText");
  w.Point(10, e.insert);
  w.Real(40, e.height);
  w.Str(1, EncodeDxfText(t.drawing.Text(e.text), t.drawing.dxfVersion));
  w.Real(50, e.rotation);
  TextStyle(w, t, e.textStyle);
  w.Int(72, e.hjust);
  if (e.hjust != 0 || e.vjust != 0) w.Point(11, e.align);
  w.Str(100, "AcDbText");
  w.Int(73, e.vjust);
}

void WriteEllipse(TagWriter& w, const EntityTables& t, EntityPlace at, const EllipseEntity& e) {
  WriteEntityHead(w, t, "ELLIPSE", at, e.style);
  w.Str(100, "AcDbEllipse");
  w.Point(10, e.center);
  w.Point(11, e.majorAxis);
  w.Point(210, {0, 0}, 1);
  w.Real(40, std::clamp(e.ratio, 1e-6, 1.0));
  w.Real(41, e.start);
  w.Real(42, e.end);
}

void WriteArc(TagWriter& w, const EntityTables& t, EntityPlace at, const ArcEntity& e) {
  WriteEntityHead(w, t, "ARC", at, e.style);
  w.Str(100, "AcDbCircle");
  w.Point(10, e.center);
  w.Real(40, e.radius);
  w.Str(100, "AcDbArc");
  w.Real(50, e.startDeg);
  w.Real(51, e.endDeg);
}

void WriteImage(TagWriter& w, const EntityTables& t, EntityPlace at, unsigned long reactor,
                const ImageEntity& e) {
  WriteEntityHead(w, t, "IMAGE", at, e.style);
  w.Str(100, "AcDbRasterImage");
  w.Int(90, 0);
  w.Point(10, e.insert);
  w.Point(11, e.u);
  w.Point(12, e.v);
  w.Real(13, e.widthPx);
  w.Real(23, e.heightPx);
  w.Hex(340, t.imageDefs[std::size_t(e.imageDef)]);
  w.Int(70, 7);  // show, show when not aligned, use the clipping boundary
  w.Int(280, 0);
  w.Int(281, 50);
  w.Int(282, 50);
  w.Int(283, 0);
  w.Hex(360, reactor);
  w.Int(71, 1);  // rectangular clipping
  w.Int(91, 2);
  w.Real(14, -0.5);
  w.Real(24, -0.5);
  w.Real(14, e.widthPx - 0.5);
  w.Real(24, e.heightPx - 0.5);
}

void WriteInsert(TagWriter& w, const EntityTables& t, EntityPlace at, const InsertEntity& e,
                 bool invisible) {
  WriteEntityHead(w, t, "INSERT", at, e.style);
  if (invisible) w.Int(60, 1);
  w.Str(100, "AcDbBlockReference");
  WriteName(w, t, 2, e.block);
  w.Point(10, e.at);
  w.Real(41, e.scale);
  w.Real(42, e.scale);
  w.Real(43, e.scale);
  w.Real(50, e.rotation);
}

void WriteName(TagWriter& w, const EntityTables& t, int code, const std::string& s) {
  w.Str(code, EncodeDxfText(s, t.drawing.dxfVersion));
}

namespace {

bool HasDefinition(const ImageEntity& e, std::size_t imageDefs) {
  return e.imageDef >= 0 && std::size_t(e.imageDef) < imageDefs;
}

}  // namespace

std::size_t EntityHandles(const EntityList& list, std::size_t imageDefs, std::size_t tables) {
  // One handle each; an image also one for its reactor, and none when its definition is missing;
  // a table also one for the invisible insert of its block.
  std::size_t n = list.size();
  if (tables)
    list.All<InsertEntity>().ForEach([&](const InsertEntity& e) {
      n += e.table >= 0 && std::size_t(e.table) < tables;
    });
  list.All<ImageEntity>().ForEach([&](const ImageEntity& e) {
    if (HasDefinition(e, imageDefs))
      ++n;
    else
      --n;
  });
  return n;
}

unsigned long WriteEntities(TagWriter& w, const EntityTables& t, const EntityList& list,
                            unsigned long owner, unsigned long firstHandle,
                            std::vector<ImageRef>* images) {
  unsigned long next = firstHandle;
  const auto at = [&] { return EntityPlace{next++, owner}; };
  list.ForEach([&](const auto& e) {
    using E = std::decay_t<decltype(e)>;
    if constexpr (std::is_same_v<E, LineEntity>) {
      WriteLine(w, t, at(), e);
    } else if constexpr (std::is_same_v<E, PolylineEntity>) {
      WritePolyline(w, t, at(), e);
    } else if constexpr (std::is_same_v<E, HatchEntity>) {
      WriteHatch(w, t, at(), e);
    } else if constexpr (std::is_same_v<E, MTextEntity>) {
      WriteMText(w, t, at(), e);
    } else if constexpr (std::is_same_v<E, TextEntity>) {
      WriteText(w, t, at(), e);
    } else if constexpr (std::is_same_v<E, EllipseEntity>) {
      WriteEllipse(w, t, at(), e);
    } else if constexpr (std::is_same_v<E, ArcEntity>) {
      WriteArc(w, t, at(), e);
    } else if constexpr (std::is_same_v<E, ImageEntity>) {
      if (!HasDefinition(e, t.imageDefs.size())) return;
      const EntityPlace self = at();
      const unsigned long reactor = next++;
      images->push_back(ImageRef{self.handle, reactor, e.imageDef});
      WriteImage(w, t, self, reactor, e);
    } else if constexpr (std::is_same_v<E, InsertEntity>) {
      if (e.table >= 0 && std::size_t(e.table) < t.drawing.tables.size() && t.tableStyle) {
        WriteTable(w, t, at(), e, t.drawing.tables[std::size_t(e.table)]);
        // Readers that know neither table entities nor invisible entities (LibreCAD among
        // them) draw the table's block through this insert; the others show the table alone.
        WriteInsert(w, t, at(), e, true);
      } else {
        WriteInsert(w, t, at(), e);
      }
    }
  });
  return next;
}

}  // namespace qg::companion::dxf
