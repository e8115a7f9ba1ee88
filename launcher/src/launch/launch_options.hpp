#pragma once

#include <filesystem>
#include <optional>

#include "launch_account.hpp"
#include "launch_command.hpp"
#include "store/settings.hpp"

namespace launcher {

// The game window size the user asked for, when both sizes are set and at least 640 by 480;
// otherwise the game chooses its own.
std::optional<launch_core::Resolution> window_resolution(const Settings& settings);

// How the launch core is asked to start the game for a play run. The server is joined later, by
// the launcher's own rewrite of the command, and natives stay in the core's default place.
launch_core::LaunchOptions play_launch_options(launch_core::LaunchAccount account, std::filesystem::path java,
                                               std::filesystem::path game_directory,
                                               const Settings& settings);

}  // namespace launcher
