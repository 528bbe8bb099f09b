// --dxf-version YEAR, which convert and companion share: the DXF version of the drawings they
// write, over the companion's DxfVersion option.
#pragma once

#include <CLI/CLI.hpp>

#include <iterator>
#include <vector>

#include "companion/dxf_version.h"

namespace qg_app {

// Adds --dxf-version to a command; `version` stays 0 when it is not given.
inline void AddDxfVersionOption(CLI::App& command, int& version) {
  using namespace qg::companion;
  command
      .add_option("--dxf-version", version,
                  "The DXF version to write: " + DxfVersionList() + " (default: the DxfVersion option, else " +
                      std::to_string(kDefaultDxfVersion) + ")")
      ->check(CLI::IsMember(std::vector<int>(std::begin(kDxfVersions), std::end(kDxfVersions))));
}

}  // namespace qg_app
