#pragma once

#include "app_error.hpp"
#include "manifest/manifest.hpp"

namespace launcher {

// The checks a manifest must pass before the launcher follows it, in order, stopping at the first
// Manifest error: format version 1, a Minecraft version and a server host that are not blank, then
// check_manifest_path on every mod path and every file path.
AppResult<void> validate_manifest(const Manifest& manifest);

}  // namespace launcher
