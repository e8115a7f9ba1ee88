#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include "app_error.hpp"
#include "json/json.hpp"

namespace launcher {

// The user's settings, kept in <data>/settings.json and exchanged with the page. Member names
// are the JSON keys; every key may be missing and then takes the value below.
struct Settings {
  std::uint32_t maxRamMb = 4096;          // maximum Java heap in MB
  std::string extraJvmArgs{};             // one text, split on white space at launch
  std::optional<std::string> javaPath{};  // none: choose a Java automatically
  std::optional<std::uint32_t> windowWidth{};
  std::optional<std::uint32_t> windowHeight{};
  bool fullscreen = false;
  bool keepLauncherOpen = false;  // keep the launcher window visible while the game runs
  std::string wrapperCommand{};   // a command line put in front of the game's command
  bool operator==(const Settings&) const = default;
};

// The stored settings, or the defaults when settings.json is missing or not a valid Settings as
// a whole (one bad value discards every key).
Settings load_settings(const std::filesystem::path& data_dir);

// A settings.json that a start found but could not use, and what became of it.
struct UnreadableSettings {
  AppError why;                              // why it could not be read or parsed
  AppResult<std::filesystem::path> kept_as;  // where it was moved, or why it could not be
};

// The settings that a start writes back.
struct StartSettings {
  Settings settings{};  // the stored ones, or the defaults
  std::optional<UnreadableSettings> unreadable{};
  // Writing the settings loses nothing of the player's, unless an unreadable settings.json could
  // not be moved aside: that one stays as it is.
  bool may_replace() const { return !unreadable || unreadable->kept_as.has_value(); }
};

// load_settings for a start, which writes the settings back: a settings.json that is there but
// cannot be read or parsed (cut by a crash, not UTF-8, no longer readable, a folder of that name
// with whatever it holds) is first moved aside (set_aside_unreadable), so that the defaults written
// in its place lose none of the player's settings.
StartSettings load_settings_for_start(const std::filesystem::path& data_dir);

// Replaces settings.json (see write_store_text); fails only with Io.
AppResult<void> write_settings(const std::filesystem::path& data_dir, const Settings& settings);

// The settings as they are used: maxRamMb at least 1024 and otherwise at most `limit_mb`, and a
// blank javaPath (empty or only Unicode white space) as none. Nothing else is checked here.
Settings normalize_settings(Settings settings, std::uint32_t limit_mb);

}  // namespace launcher

namespace launch_core::json {

template <>
struct Record<launcher::Settings> {
  using S = launcher::Settings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::tuple{
      defaulted("maxRamMb", &S::maxRamMb),
      defaulted("extraJvmArgs", &S::extraJvmArgs),
      optional("javaPath", &S::javaPath),
      optional("windowWidth", &S::windowWidth),
      optional("windowHeight", &S::windowHeight),
      defaulted("fullscreen", &S::fullscreen),
      defaulted("keepLauncherOpen", &S::keepLauncherOpen),
      defaulted("wrapperCommand", &S::wrapperCommand),
  };
};

}  // namespace launch_core::json
