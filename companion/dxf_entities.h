// The entities of a drawing as DXF text, in pieces formatted side by side.
//
// An entity list of a million cells is most of a DXF file. WriteEntities cuts it into pieces of a
// few thousand entities, formats them on up to `threads` threads into blocks of text and writes
// the blocks in order, so that the file is the one a single thread writes, byte for byte: each
// piece's first handle is known beforehand (one handle per entity, an image one more for its
// reactor and none without a definition). Internal to the writer.
#pragma once

#include <string>
#include <vector>

#include "companion/drawing.h"
#include "companion/dxf_tags.h"

namespace qg::companion::dxf {

// An IMAGE written, with its reactor, for the OBJECTS section.
struct ImageRef {
  unsigned long entity, reactor;
  int def;
};

// What every entity is written with, shared read-only by the pieces.
struct EntityTables {
  const Drawing& drawing;
  const std::vector<std::string>& styleHeads;     // by StyleId: the encoded tags after 330
  const std::vector<std::string>& textStyleTags;  // by text style: its encoded 7 tag
  const std::vector<unsigned long>& imageDefs;    // by image definition: its handle
};

// The handles the entities of `list` take.
std::size_t EntityHandles(const EntityList& list, std::size_t imageDefs);

// Writes the entities of `list`, owned by `owner`, with handles from `firstHandle` on; appends
// the images written to *images. Returns the next free handle.
unsigned long WriteEntities(TagWriter& w, const EntityTables& tables, const EntityList& list,
                            unsigned long owner, unsigned long firstHandle, int threads,
                            std::vector<ImageRef>* images);

// A name as a DXF string value.
void WriteName(TagWriter& w, int code, const std::string& s);

}  // namespace qg::companion::dxf
