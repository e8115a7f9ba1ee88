#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace launch_core {

// The bytes as UTF-8, each invalid sequence (its longest valid-looking start, or one byte) replaced
// by U+FFFD, so a text meant for a command line or a page is always valid UTF-8.
std::string utf8_lossy(std::string_view bytes);

// The path's native text as UTF-8, invalid sequences replaced as by utf8_lossy.
std::string path_text(const std::filesystem::path& path);

}  // namespace launch_core
