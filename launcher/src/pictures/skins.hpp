#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_error.hpp"

namespace launcher {

// The current skin of the player `uuid` as "data:image/png;base64,{bytes}". The public profile is
// asked of the session server every time, since it names the current skin; the PNG itself is
// downloaded once per skin URL into <data>/cache/skins. Only ASCII letters and digits of `uuid`
// are used (a dashed id gives the same request as a plain one).
AppResult<std::string> fetch_player_skin(std::filesystem::path data_dir, std::string_view uuid);

// The HTTPS address of a skin URL on the texture server, whether it was given over "https://" or
// "http://"; none for no URL, another scheme (compared case-sensitively) or another host.
std::optional<std::string> skin_texture_url(std::optional<std::string> url);

}  // namespace launcher
