#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core_error.hpp"

namespace launch_core {

// The whole content of a file of at most `ceiling` bytes. Io when it cannot be opened or read, and
// std::errc::file_too_large when it holds more: known from its size before anything is read, or,
// for a file that grows meanwhile or tells no size, as soon as the reading passes the ceiling.
CoreResult<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t ceiling);

}  // namespace launch_core
