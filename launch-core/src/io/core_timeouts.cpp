#include "io/core_timeouts.hpp"

#include <mutex>

namespace launch_core {
namespace {

std::mutex timeouts_mutex;
CoreTimeouts current_timeouts;

}  // namespace

CoreTimeouts core_timeouts() {
  std::lock_guard lock(timeouts_mutex);
  return current_timeouts;
}

void set_core_timeouts_for_tests(const CoreTimeouts& timeouts) {
  std::lock_guard lock(timeouts_mutex);
  current_timeouts = timeouts;
}

}  // namespace launch_core
