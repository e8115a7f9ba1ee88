#pragma once

#include "app_error.hpp"
#include "core_error.hpp"

namespace launcher {

// A launch-core failure as the launcher reports it: Install with the core's English text. Only the
// text survives; nothing in the launcher branches on the core's variant.
AppError to_install_error(launch_core::CoreError error);

}  // namespace launcher
