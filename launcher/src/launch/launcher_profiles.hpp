#pragma once

#include <filesystem>
#include <string_view>

#include "app_error.hpp"

namespace launcher {

// The whole of the launcher_profiles.json that Forge and NeoForge installers insist on finding in
// the root before they install anything.
inline constexpr std::string_view launcher_profiles_body =
    R"({"profiles":{},"settings":{"enableAdvanced":false,"keepLauncherOpen":false},"version":3})";

// Writes root/launcher_profiles.json, making the root first, unless a regular file is already
// there: the installers add their own profile to it, which must not be lost. Failures are Io.
AppResult<void> ensure_launcher_profiles(const std::filesystem::path& root);

}  // namespace launcher
