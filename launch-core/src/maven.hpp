#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core_error.hpp"

namespace launch_core {

// A library name group:artifact:version[:classifier][@extension], split into its parts.
struct MavenCoordinate {
  std::string group;
  std::string artifact;
  std::string version;
  std::optional<std::string> classifier;
  std::string extension = "jar";
  bool operator==(const MavenCoordinate&) const = default;
};

// Fails with InvalidMavenCoordinate carrying the whole text when the name does not have three or
// four non-empty pieces, ends in "@", or has a piece that could leave the libraries directory
// once used as a path (holding "/" or "\", or equal to "..").
CoreResult<MavenCoordinate> parse_maven_coordinate(std::string_view text);

// The relative path of the coordinate's file in a Maven repository or the libraries directory,
// levels separated by "/": group levels (one per dot-separated part), artifact, version, then
// artifact-version[-classifier].extension.
std::string maven_coordinate_path(const MavenCoordinate& coordinate);

}  // namespace launch_core
