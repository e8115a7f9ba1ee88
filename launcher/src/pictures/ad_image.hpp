#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app_error.hpp"

namespace launcher {

// The sponsored card's picture as "data:{media type};base64,{bytes}". The URL must begin with
// "https://" (Other otherwise, before anything is touched); it is used exactly as the manifest
// gives it, also as the key of <data>/cache/images. A download must be a PNG, JPEG, GIF or WebP
// picture of at most 2 MiB (Format otherwise).
AppResult<std::string> fetch_ad_image(std::filesystem::path data_dir, std::string_view image_url);

}  // namespace launcher
