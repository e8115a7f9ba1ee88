#pragma once

#include <re2/re2.h>

#include <string>
#include <string_view>
#include <vector>

#include "core_error.hpp"

namespace launch_core {

// What the loaders read from a repository's "maven-metadata.xml".
struct MavenMetadata {
  std::string latest;
  std::string release;
  std::vector<std::string> versions;  // in document order
  bool operator==(const MavenMetadata&) const = default;
};

// Group 1 of the first match of `pattern` in `text`; no match is MissingField
// {"maven metadata", field}.
CoreResult<std::string> capture_first(std::string_view text, const re2::RE2& pattern, std::string_view field);

// Reads the elements by pattern, not as XML: each element must open and close on one line.
// <latest> and <release> are both required, although only the versions are used.
CoreResult<MavenMetadata> parse_maven_metadata(std::string_view text);

}  // namespace launch_core
