#pragma once

#include <string_view>

#include "core_error.hpp"

namespace launch_core {

// A version id names a folder and a file below versions/; one that is not a plain file name
// (empty, "." or "..", or holding "/" or a NUL) would lead out of the version tree and is
// InvalidVersionId.
CoreResult<void> check_version_id(std::string_view id);

}  // namespace launch_core
