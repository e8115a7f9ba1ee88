#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_error.hpp"
#include "launch_account.hpp"
#include "version_json.hpp"

namespace launch_core {

// A server the game joins as soon as it has started.
struct ServerAddress {
  std::string host{};
  std::optional<std::uint16_t> port{};
  bool operator==(const ServerAddress&) const = default;
};

// The game window's size in pixels.
struct Resolution {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Resolution&) const = default;
};

// How the caller wants the game started. Absent directories default below the root, in the
// version's own folder. Every member has a default so that callers name only what they set.
struct LaunchOptions {
  std::string launcher_name{};
  std::string launcher_version{};
  LaunchAccount account{};
  std::optional<std::filesystem::path> java_path{};          // absent: "java" looked up on PATH
  std::optional<std::filesystem::path> game_directory{};     // absent: <root>/versions/<id>
  std::optional<std::filesystem::path> natives_directory{};  // absent: <root>/versions/<id>/natives
  std::optional<ServerAddress> server{};
  std::optional<Resolution> resolution{};
  bool demo = false;
  bool disable_multiplayer = false;
  bool disable_chat = false;
  bool skip_compatibility = false;  // keep the version's own libraries, no arm64 replacements
};

// A process to start: nothing in it has been looked for on disk.
struct LaunchCommand {
  std::filesystem::path program;
  std::vector<std::string> args;  // JVM arguments, main class, game arguments, trailing switches
  std::filesystem::path working_directory;
  std::vector<std::pair<std::string, std::string>> env;  // always empty here; the caller adds its own
  bool operator==(const LaunchCommand&) const = default;
};

// The command that starts `version` (parents already merged) installed below `root`, read through
// the Apple Silicon rewrite unless the options skip it. Fails with MissingField when the version
// has no id or no main class, and with InvalidMavenCoordinate when a library that must be found by
// its name has a name that is not a coordinate. Nothing is looked for on disk.
CoreResult<LaunchCommand> build_launch_command(const std::filesystem::path& root, const VersionJson& version,
                                               LaunchOptions options);

}  // namespace launch_core
