#pragma once

#include <filesystem>

#include "app_error.hpp"
#include "shell/invocation.hpp"

namespace launcher {

// The work of "repair": forgets which Minecraft version and loader were installed and which files
// the synchronisation manages, so that the next play run installs and synchronises everything
// again. The version id and the Java executable stay recorded; nothing is deleted from disk.
AppResult<void> repair(const std::filesystem::path& data_dir);

void handle_repair(shell::Invocation invocation);

}  // namespace launcher
