#pragma once

#include <filesystem>
#include <vector>

#include "core_error.hpp"
#include "io/download_task.hpp"
#include "version_json.hpp"

namespace launch_core {

// <root>/versions/<id>: MissingField when the version has no id, UnsafePath when the id would leave
// the versions directory.
CoreResult<std::filesystem::path> version_directory(const VersionJson& version,
                                                    const std::filesystem::path& root);

// The downloads the version document itself names, in install order: the client jar (under the
// version's `jar` name when it has one), what each library allowed on this machine contributes,
// then the asset index. Every path is checked before the list is returned.
CoreResult<std::vector<DownloadTask>> version_tasks(const VersionJson& version,
                                                    const std::filesystem::path& root);

}  // namespace launch_core
