#pragma once

#include <filesystem>

#include "app_error.hpp"

namespace launcher {

// Makes minecraft, instance, instance/mods, instance/logs and cache below the data directory, in
// that order, stopping at the first failure. Existing directories are fine.
AppResult<void> create_launcher_dirs(const std::filesystem::path& data_dir);

}  // namespace launcher
