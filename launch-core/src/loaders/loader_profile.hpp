#pragma once

#include <filesystem>
#include <string>

#include "core_error.hpp"
#include "version_json.hpp"

namespace launch_core {

// The profile's id; none is MissingField {"loader profile", "id"}.
CoreResult<std::string> loader_profile_id(const VersionJson& profile);

// Writes a Fabric or Quilt profile to <root>/versions/<id>/<id>.json (see save_version_file) and
// returns the path. Keys the version record does not know are not kept.
CoreResult<std::filesystem::path> save_loader_profile(const std::filesystem::path& root,
                                                      const VersionJson& profile);

}  // namespace launch_core
