#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "core_error.hpp"
#include "version_json.hpp"

namespace launch_core {

// Most documents one inheritsFrom chain may hold, the version asked for included. Ordinary chains
// hold one to three.
inline constexpr std::size_t max_inheritance_depth = 16;

// The version `id` of the version tree below `root` (versions/<id>/<id>.json), with every version
// it inherits from merged in, farthest first. InvalidVersionId when that id or an inheritsFrom id
// is not a plain file name (see check_version_id); Io when a document cannot be read or is not
// UTF-8, Json when it does not decode; Other naming the version when the chain comes back to a
// version already in it or holds more than max_inheritance_depth documents.
CoreResult<VersionJson> load_version(const std::filesystem::path& root, std::string_view id);

}  // namespace launch_core
