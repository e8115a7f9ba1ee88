#pragma once

#include <filesystem>
#include <string>

#include "core_error.hpp"
#include "io/install_event.hpp"
#include "loaders/loader_request.hpp"

namespace launch_core {

// Installs the request's Minecraft version below `root` and, when it names one, its mod loader on
// top, and returns the id of the version to launch: the Minecraft version as requested, the
// Fabric or Quilt profile's id, "<mc>-forge-<build>" or "neoforge-<version>". Only the installs
// of the vanilla version and then of the merged loader version report to `callback`. The first
// failure ends the call and leaves what was written.
CoreResult<std::string> install_loader(const std::filesystem::path& root, LoaderRequest request,
                                       const InstallCallback& callback);

}  // namespace launch_core
