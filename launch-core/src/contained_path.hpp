#pragma once

#include <filesystem>
#include <string_view>

#include "core_error.hpp"

namespace launch_core {

// `relative` joined below `base`, for relative paths that come from outside (downloaded documents,
// archive entry names). A path that begins with "/" or has a ".." level anywhere fails with
// UnsafePath{base, relative}: refusing every ".." level, even one that would stay inside, lets a
// path be judged by its text alone, without resolving anything on disk.
CoreResult<std::filesystem::path> contained_path(const std::filesystem::path& base,
                                                 std::string_view relative);

}  // namespace launch_core
