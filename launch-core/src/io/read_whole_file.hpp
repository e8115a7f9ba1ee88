#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "core_error.hpp"

namespace launch_core {

// The whole content of a regular file of at most `ceiling` bytes. Io when it cannot be opened or
// read, std::errc::is_a_directory for a directory, not_a_regular_file() for anything else found at
// the path (a pipe, a device, a socket), and std::errc::file_too_large when it holds more: known
// from its size before anything is read, or, for a file that grows meanwhile or tells no size, as
// soon as the reading passes the ceiling.
CoreResult<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t ceiling);

// The error of a path that names something other than a regular file. Such a thing may never
// answer a read (a pipe with no writer) or never end (a device), and no store or document of ours
// is one.
std::error_code not_a_regular_file();

}  // namespace launch_core
