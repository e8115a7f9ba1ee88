#pragma once

#include <filesystem>
#include <string>

#include "app_error.hpp"
#include "progress.hpp"
#include "store/settings.hpp"
#include "version_json.hpp"

namespace launcher {

// The Java runtime a version asks for: its javaVersion's component, or the legacy runtime of the
// versions that predate the field.
std::string java_component_of(const launch_core::VersionJson& version);

// Puts the Java that a Forge or NeoForge installer of `minecraft_version` will run first on PATH:
// the configured javaPath when it names a file, otherwise the runtime the version names, installed
// under the stage "Préparation de Java" when missing. When no runtime can be installed but the
// system's own java answers, PATH is left alone; when neither, the run cannot go on.
AppResult<void> prepare_installer_java(const std::filesystem::path& data_dir,
                                       std::string_view minecraft_version, const Settings& settings,
                                       ProgressReporter& reporter);

// The Java the game is started with: the configured javaPath, which must name a file; otherwise
// the version's runtime, installed under the stage "Installation de Java" when missing, or the
// bare name "java" when no runtime can be installed but the system's own java answers.
AppResult<std::filesystem::path> game_java(const std::filesystem::path& data_dir,
                                           const launch_core::VersionJson& version, const Settings& settings,
                                           ProgressReporter& reporter);

}  // namespace launcher
