#pragma once

#include <filesystem>

#include "app_error.hpp"
#include "shell/invocation.hpp"
#include "store/settings.hpp"

namespace launcher {

// The work of "save_settings": normalises the page's settings against this machine's memory limit
// and replaces settings.json with them. Returns what was written.
AppResult<Settings> save_settings(const std::filesystem::path& data_dir, Settings settings);

// Reads the `settings` argument first; an argument error answers the page and nothing is written.
void handle_save_settings(shell::Invocation invocation);

}  // namespace launcher
