#pragma once

#include <filesystem>
#include <string_view>

#include "core_error.hpp"
#include "version_json.hpp"

namespace launch_core {

// Writes the version's pretty JSON to <root>/versions/<id>/<id>.json, creating the folders and
// replacing any earlier file through replace_file, and returns that path: a failed write leaves
// the earlier file whole. No id: MissingField {context, "id"}. An id that is not a plain file name
// is InvalidVersionId (see check_version_id).
CoreResult<std::filesystem::path> save_version_file(const std::filesystem::path& root,
                                                    const VersionJson& version, std::string_view context);

}  // namespace launch_core
