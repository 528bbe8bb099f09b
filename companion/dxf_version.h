// The DXF versions the companion writes, named by their AutoCAD release year.
//
// 2000 is AC1015, 2004 AC1018, 2007 AC1021, 2010 AC1024, 2013 AC1027 (the default), 2018 AC1032.
// What a version changes in the file: from 2004 on entity colours may be true colours (group
// 420) and CLASS entries carry their instance count; from 2007 on the file is UTF-8, so texts
// carry their characters as they are instead of \U+XXXX escapes, and block records their units
// and explodability.
#pragma once

#include <iterator>
#include <string>

namespace qg::companion {

inline constexpr int kDxfVersions[] = {2000, 2004, 2007, 2010, 2013, 2018};
inline constexpr int kDefaultDxfVersion = 2013;

// True for a year of kDxfVersions.
constexpr bool IsDxfVersion(int year) {
  for (int v : kDxfVersions)
    if (v == year) return true;
  return false;
}

// $ACADVER of a version ("AC1027"); the default's for a year that is not one.
constexpr const char* AcadVersionName(int year) {
  switch (year) {
    case 2000: return "AC1015";
    case 2004: return "AC1018";
    case 2007: return "AC1021";
    case 2010: return "AC1024";
    case 2018: return "AC1032";
    default: return "AC1027";
  }
}

// From 2004 on: true colours (group 420).
constexpr bool HasTrueColor(int year) { return year >= 2004; }
// From 2004 on: table objects (ACAD_TABLE).
constexpr bool HasTableObject(int year) { return year >= 2004; }
// From 2007 on: UTF-8 text.
constexpr bool HasUtf8(int year) { return year >= 2007; }

// "2000, 2004, 2007, 2010, 2013 or 2018", for messages.
inline std::string DxfVersionList() {
  std::string s;
  for (int v : kDxfVersions) {
    if (!s.empty()) s += v == kDxfVersions[std::size(kDxfVersions) - 1] ? " or " : ", ";
    s += std::to_string(v);
  }
  return s;
}

}  // namespace qg::companion
