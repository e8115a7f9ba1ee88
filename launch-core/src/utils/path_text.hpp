#pragma once

#include <filesystem>
#include <string>

namespace launch_core {

// The path's native text as UTF-8, invalid sequences replaced by U+FFFD (see utf8_lossy).
std::string path_text(const std::filesystem::path& path);

}  // namespace launch_core
