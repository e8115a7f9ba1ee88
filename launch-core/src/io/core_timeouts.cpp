/*
 * Keeps one process-wide set of time bounds behind a lock. Readers get a copy, and tests may
 * replace it.
 */
#include "io/core_timeouts.hpp"

#include "utils/locked.hpp"

namespace launch_core {
namespace {

Locked<CoreTimeouts> current_timeouts;

}  // namespace

CoreTimeouts core_timeouts() {
  return current_timeouts.with([](const CoreTimeouts& timeouts) { return timeouts; });
}

void set_core_timeouts_for_tests(const CoreTimeouts& timeouts) {
  current_timeouts.with([&](CoreTimeouts& current) { current = timeouts; });
}

}  // namespace launch_core
