// Open Packaging Conventions: content types, relationships and the resolution of relationship
// targets to part names, refusing targets that leave the package.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/xlsx/internal/zip_package.h"

namespace qg::xlsx::detail {

struct Relationship {
  std::string id;
  std::string type;     // full type URI
  std::string target;   // resolved absolute part name ("/xl/media/image1.png"); "" when external
  bool external = false;
};

class Relationships {
 public:
  std::vector<Relationship> items;
  const Relationship* ById(std::string_view id) const;
  // The first relationship whose type ends with "/" + kind (e.g. "worksheet"), or nullptr.
  const Relationship* FirstOfKind(std::string_view kind) const;
};

// The relationships part of a source part ("/xl/workbook.xml" -> "/xl/_rels/workbook.xml.rels";
// "" for the package itself -> "/_rels/.rels").
std::string RelsPartOf(const std::string& sourcePart);
// The relationships of a source part, read from RelsPartOf(sourcePart); a missing relationships
// part is empty.
Relationships ReadRelationships(ZipPackage& zip, const std::string& sourcePart);

// Resolves a relationship target against its source part. Throws LoadError (naming the source's
// relationships part) when the target is empty or climbs out of the package.
std::string ResolveTarget(const std::string& sourcePart, std::string_view target,
                          const std::string& relsPart);

// True when a relationship type names the given kind ("worksheet", "drawing", ...).
bool IsKind(std::string_view type, std::string_view kind);

class ContentTypes {
 public:
  void Read(ZipPackage& zip);
  // The content type of a part ("" when unknown).
  std::string TypeOf(std::string_view partName) const;

 private:
  std::unordered_map<std::string, std::string> defaults_;   // lower-case extension -> type
  std::unordered_map<std::string, std::string> overrides_;  // lower-case part name -> type
};

// The part name without its leading "/", as messages show it.
inline std::string Shown(std::string_view part) {
  return std::string(part.starts_with("/") ? part.substr(1) : part);
}

}  // namespace qg::xlsx::detail
