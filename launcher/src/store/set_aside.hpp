#pragma once

#include <filesystem>

#include "app_error.hpp"

namespace launcher {

// Moves `file` beside itself, to "<its name>.unreadable-<seconds since the epoch>", or with "-2",
// "-3", ... added when that name is taken: never over another file, so that two starts in one
// second keep both. No sweep of temporary files takes such a name. Returns the new path, or Io when
// the file cannot be moved (it is then left as it was).
AppResult<std::filesystem::path> set_aside_unreadable(const std::filesystem::path& file);

}  // namespace launcher
