// The entities of a drawing as DXF text. Internal to the writer.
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

// An IMAGE written, with its reactor, for the OBJECTS section.
struct ImageRef {
  unsigned long entity, reactor;
  int def;
};

// What every entity is written with.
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
                            unsigned long owner, unsigned long firstHandle,
                            std::vector<ImageRef>* images);

// A name as a DXF string value.
void WriteName(TagWriter& w, int code, const std::string& s);

}  // namespace qg::companion::dxf
