#pragma once

#include <filesystem>
#include <string>

#include "core_error.hpp"

namespace launch_core {

// The whole content of a file; Io when it cannot be opened or read.
CoreResult<std::string> read_file(const std::filesystem::path& path);

}  // namespace launch_core
