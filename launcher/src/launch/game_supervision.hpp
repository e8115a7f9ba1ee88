#pragma once

#include <filesystem>

#include "app_error.hpp"
#include "launch/game_process.hpp"
#include "launch/main_window.hpp"
#include "progress.hpp"

namespace launcher {

// Follows a started game to its end on the calling thread: logs the start, sends "started", hides
// the window unless the user keeps the launcher open, waits without a time limit, logs the exit
// code, sends "exited" with it, then unminimizes, shows and focuses the window (hidden or not).
// Any exit code is a success; only a failed wait fails, with Launch, and then sends nothing more
// and leaves the window as it is.
AppResult<void> supervise_game(const std::filesystem::path& data_dir, const GameProcess& game,
                               const ProgressReporter& reporter, MainWindow& window, bool keep_launcher_open);

}  // namespace launcher
