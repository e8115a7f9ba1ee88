#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_error.hpp"
#include "manifest/manifest.hpp"
#include "progress.hpp"
#include "store/install_state.hpp"
#include "store/install_state_record.hpp"
#include "store/settings.hpp"

namespace launcher {

// The version id of the last installation when it still serves the manifest: the same Minecraft
// version, the same loader signature, and its version file still in the root (links followed).
std::optional<std::string> reusable_version_id(const InstallState& state, const Manifest& manifest,
                                               std::string_view signature, const std::filesystem::path& root);

// Installs the manifest's Minecraft version and loader below <data>/minecraft under the stage
// "Installation de Minecraft <version>", preparing Java and launcher_profiles.json first for the
// loaders whose installer needs them, then records the installation in the state and saves it.
// Returns the id of the version to launch. A launch-core failure is Install with the core's text.
AppResult<std::string> install_game_version(const std::filesystem::path& data_dir, const Manifest& manifest,
                                            const Settings& settings, std::string_view signature,
                                            RunInstallState& state, ProgressReporter& reporter);

}  // namespace launcher
