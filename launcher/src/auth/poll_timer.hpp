#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace launcher {

// The clock and the pause of the device-code poll, replaceable so that a wait of minutes can run
// in a test without waiting.
struct PollTimer {
  std::function<std::chrono::steady_clock::time_point()> now;
  // Pauses for `seconds`, or less once `cancelled` is set.
  std::function<void(std::uint64_t seconds, const std::atomic<bool>& cancelled)> sleep;
};

// The monotonic clock, and a pause that notices a cancellation within a tenth of a second.
const PollTimer& steady_poll_timer();

}  // namespace launcher
