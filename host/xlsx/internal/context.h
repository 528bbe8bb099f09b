// What the part readers share while one package loads: the zip, the content types, the limits,
// the model being filled, the shared string table, and helpers to open parts and resolve colours.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "host/model/workbook.h"
#include "host/xlsx/internal/opc.h"
#include "host/xlsx/internal/xml_reader.h"
#include "host/xlsx/internal/zip_package.h"

namespace qg::xlsx::detail {

// An open part: its stream and the pull parser over it.
struct PartReader {
  std::unique_ptr<ZipStream> stream;
  std::unique_ptr<XmlReader> xml;
};

struct Context {
  ZipPackage& zip;
  const LoadLimits& limits;
  model::Workbook& wb;
  ContentTypes contentTypes;
  std::vector<model::StringPool::Id> sharedStrings;  // shared string index -> pool id
  // Run fonts of shared strings are stored with the styles; the default font for missing
  // properties of a run.
  model::Font defaultFont;

  PartReader Open(const std::string& part, bool lenient = false);
  pugi::xml_document ReadDoc(const std::string& part, bool lenient = false);

  // A SpreadsheetML colour element (auto, indexed, rgb, theme with tint) as the model holds it.
  // A null node gives `fallback`.
  model::Color ColorOf(pugi::xml_node color, model::Color fallback = model::Color::Automatic()) const;
  model::Color ColorOf(bool isAuto, std::string_view indexed, std::string_view rgb,
                       std::string_view theme, std::string_view tint,
                       model::Color fallback = model::Color::Automatic()) const;
};

// Attribute and child helpers over the canonical trees.
inline std::string_view AttrOf(pugi::xml_node n, const char* name) { return n.attribute(name).value(); }
inline bool HasAttr(pugi::xml_node n, const char* name) { return !n.attribute(name).empty(); }
// The "val" attribute of a child element, or "" when the child is missing.
inline std::string_view ValOf(pugi::xml_node n, const char* child) {
  return n.child(child).attribute("val").value();
}
// A boolean element such as <b/> or <b val="0"/>: true when present unless val is false.
bool FlagElement(pugi::xml_node n, const char* child);

// Reading the parts.
void ReadTheme(Context& ctx, const std::string& part);
void ReadStyles(Context& ctx, const std::string& part);
void ReadSharedStrings(Context& ctx, const std::string& part);
// Fonts of rPr/font elements.
model::Font FontOf(const Context& ctx, pugi::xml_node font, const model::Font& base);

}  // namespace qg::xlsx::detail
