/*
 * Builds the user agent once, on the first call, under a function-local mutex; every later call
 * returns a copy of it.
 */
#include "utils/helper.hpp"

#include <mutex>
#include <optional>

namespace launch_core {

std::string user_agent() {
  static std::mutex mutex;
  static std::optional<std::string> slot;
  std::lock_guard lock(mutex);
  if (!slot) slot = "tallowmere/glimmerhold";
  return *slot;
}

}  // namespace launch_core
