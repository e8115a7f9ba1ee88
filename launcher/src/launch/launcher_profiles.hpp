#pragma once

#include <filesystem>
#include <string_view>

#include "app_error.hpp"

namespace launcher {

// The whole of the launcher_profiles.json that Forge and NeoForge installers insist on finding in
// the root before they install anything.
inline constexpr std::string_view launcher_profiles_body =
    R"({"profiles":{},"settings":{"enableAdvanced":false,"keepLauncherOpen":false},"version":3})";

// Writes root/launcher_profiles.json, making the root first, unless a regular file that holds a
// JSON document is already there: the installers add their own profile to it, which must not be
// lost. An empty or unreadable file counts as missing. The file is replaced whole (see
// write_store_text), so a full disk never leaves it empty. Failures are Io naming the file.
AppResult<void> ensure_launcher_profiles(const std::filesystem::path& root);

}  // namespace launcher
