/*
 * Turns the user's settings and the run's account, Java and game directory into the options the
 * launch core builds its command from.
 */
#include "launch/launch_options.hpp"

#include <utility>

#include "config/app_identity.hpp"

namespace launcher {

std::optional<launch_core::Resolution> window_resolution(const Settings& settings) {
  if (!settings.windowWidth || !settings.windowHeight) return std::nullopt;
  // Both sides must pass: 1024 by 400 fails on the height alone and gives no resolution at all,
  // not a partial one.
  if (*settings.windowWidth < 640 || *settings.windowHeight < 480) return std::nullopt;
  return launch_core::Resolution{.width = *settings.windowWidth, .height = *settings.windowHeight};
}

launch_core::LaunchOptions play_launch_options(launch_core::LaunchAccount account, std::filesystem::path java,
                                               std::filesystem::path game_directory,
                                               const Settings& settings) {
  // The launcher name is fixed here; only its version comes from the build's identity.
  return {
      .launcher_name = "Thornvale",
      .launcher_version = std::string(kAppVersion),
      .account = std::move(account),
      .java_path = std::move(java),
      .game_directory = std::move(game_directory),
      .resolution = window_resolution(settings),
  };
}

}  // namespace launcher
