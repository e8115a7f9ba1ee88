#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_error.hpp"

namespace launcher {

// One piece of a path split on "/", judged by its text alone (nothing on disk is resolved).
struct PathComponent {
  enum class Kind { Root, Current, Parent, Normal };
  Kind kind = Kind::Normal;
  std::string name;  // the bytes of a Normal component; empty otherwise

  bool operator==(const PathComponent&) const = default;
};

// Empty pieces are dropped, a leading "/" is one Root, "." is kept only as the very first
// component, ".." is a Parent, anything else (a backslash included) is a Normal name.
std::vector<PathComponent> path_components(std::string_view path);

// Whether the first n components of a and b are equal; false when either has fewer than n.
bool components_equal(std::span<const PathComponent> a, std::span<const PathComponent> b, std::size_t n);

// Accepts a relative file path from the manifest as it is (untrimmed), or refuses it with a
// Manifest error: blank, beginning with "/", climbing with "..", or holding a NUL byte (which the
// system would cut the name at, so the file written would not be the file named).
AppResult<void> check_manifest_path(std::string_view path);

// The containment test for a path joined below a base directory: the joined path starts with all
// of the base's components and has more of them, none of which climbs back up with "..".
bool lies_inside(const std::filesystem::path& base, const std::filesystem::path& joined);

}  // namespace launcher
