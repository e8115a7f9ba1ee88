/*
 * Wraps a launch-core error's message as the launcher's Install error.
 */
#include "launch/install_error.hpp"

namespace launcher {

AppError to_install_error(launch_core::CoreError error) {
  return app_error::Install{error.message()};
}

}  // namespace launcher
