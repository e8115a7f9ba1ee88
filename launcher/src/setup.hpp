#pragma once

#include "app_error.hpp"
#include "shell/app_handle.hpp"

namespace launcher {

// The setup hook: makes the data directory and its sub-directories, then registers AppState.
AppResult<void> setup_app(const shell::AppHandle& app);

}  // namespace launcher
