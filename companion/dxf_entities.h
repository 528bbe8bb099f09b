// The entities of a drawing as DXF tags: one function per entity kind, each written with the
// tag writer's primitives only. Internal to the writer.
//
// An entity takes one handle, an image one more for its reactor, and an image without its
// definition none (it is left out); EntityHandles counts them so that the header can name the
// next free handle before the entities are written.
#pragma once

#include <string>
#include <vector>

#include "companion/drawing.h"
#include "companion/dxf_tags.h"

namespace qg::companion::dxf {

// The common properties of a style, with its names encoded once for the file.
struct StyleTags {
  std::string layer;     // 8
  std::string linetype;  // 6; empty: ByLayer, not written
  int color = 256;       // 62, an ACI number; 256 (ByLayer) is not written
  std::int32_t trueColor = -1;  // 420, 0xRRGGBB beside its nearest ACI number; -1 none
  int lineweight = -1;   // 370; -1 (ByLayer) is not written
  double linetypeScale = 1;  // 48; 1 is not written
};

// What every entity is written with.
struct EntityTables {
  const Drawing& drawing;
  const std::vector<StyleTags>& styles;        // by StyleId
  const std::vector<std::string>& textStyles;  // by text style: its encoded name
  const std::vector<unsigned long>& imageDefs; // by image definition: its handle
  const std::vector<unsigned long>* blockRecords = nullptr;  // by Drawing::blocks: its record
  unsigned long tableStyle = 0;                // the TABLESTYLE of table objects
};

// Where an entity goes: its own handle and its owner's.
struct EntityPlace {
  unsigned long handle, owner;
};

// The tags every entity starts with: type, handle, owner, AcDbEntity and the style's properties.
void WriteEntityHead(TagWriter& w, const EntityTables& t, const char* type, EntityPlace at,
                     StyleId style);

void WriteLine(TagWriter& w, const EntityTables& t, EntityPlace at, const LineEntity& e);
void WritePolyline(TagWriter& w, const EntityTables& t, EntityPlace at, const PolylineEntity& e);
void WriteHatch(TagWriter& w, const EntityTables& t, EntityPlace at, const HatchEntity& e);
void WriteMText(TagWriter& w, const EntityTables& t, EntityPlace at, const MTextEntity& e);
void WriteText(TagWriter& w, const EntityTables& t, EntityPlace at, const TextEntity& e);
void WriteEllipse(TagWriter& w, const EntityTables& t, EntityPlace at, const EllipseEntity& e);
void WriteArc(TagWriter& w, const EntityTables& t, EntityPlace at, const ArcEntity& e);
// An image whose definition exists; `reactor` is the handle of its IMAGEDEF_REACTOR.
void WriteImage(TagWriter& w, const EntityTables& t, EntityPlace at, unsigned long reactor,
                const ImageEntity& e);
// An insert; `invisible` writes it with the invisible flag (60 1).
void WriteInsert(TagWriter& w, const EntityTables& t, EntityPlace at, const InsertEntity& e,
                 bool invisible = false);

// An IMAGE written, with its reactor, for the OBJECTS section.
struct ImageRef {
  unsigned long entity, reactor;
  int def;
};

// The handles the entities of `list` take, when `tables` table objects are written.
std::size_t EntityHandles(const EntityList& list, std::size_t imageDefs, std::size_t tables = 0);

// Writes the entities of `list`, owned by `owner`, with handles from `firstHandle` on; appends
// the images written to *images. Returns the next free handle.
unsigned long WriteEntities(TagWriter& w, const EntityTables& tables, const EntityList& list,
                            unsigned long owner, unsigned long firstHandle,
                            std::vector<ImageRef>* images);

// Text in pieces of at most 250 characters, never cutting an escape: all but the last with code
// `more`, the last with `last`.
void LongText(TagWriter& w, int more, int last, std::string_view utf8, bool unicode);

// A name as a DXF string value of the drawing's version.
void WriteName(TagWriter& w, const EntityTables& t, int code, const std::string& s);

}  // namespace qg::companion::dxf
