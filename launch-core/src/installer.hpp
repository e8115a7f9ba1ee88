#pragma once

#include <filesystem>

#include "core_error.hpp"
#include "io/install_event.hpp"
#include "version_json.hpp"

namespace launch_core {

// Brings everything the version needs below `root` (the version tree), in this order: the client
// jar, the libraries and macOS native jars allowed on this machine, the asset index, every asset
// object in name order, then the native libraries unpacked into versions/<id>/natives. The version
// is first given the Apple Silicon library rewrite. Files already in place are verified or kept,
// not fetched again; each file is reported to `callback` in that order. Any path taken from the
// version or its asset index that would leave its directory fails with UnsafePath before anything
// is fetched for it. The first failure ends the install and leaves what was done in place.
CoreResult<void> install_version(const VersionJson& version, const std::filesystem::path& root,
                                 const InstallCallback& callback);

}  // namespace launch_core
