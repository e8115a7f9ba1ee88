#include "auth/poll_timer.hpp"

#include <algorithm>
#include <thread>

namespace launcher {
namespace {

using Clock = std::chrono::steady_clock;

// Second by second, so that no interval however long overflows the clock's arithmetic.
void pause(std::uint64_t seconds, const std::atomic<bool>& cancelled) {
  using namespace std::chrono_literals;
  for (std::uint64_t second = 0; second < seconds; ++second) {
    const auto end = Clock::now() + 1s;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      if (cancelled.load(std::memory_order_acquire)) return;
      std::this_thread::sleep_for(std::min<Clock::duration>(100ms, end - now));
    }
  }
}

}  // namespace

const PollTimer& steady_poll_timer() {
  static const PollTimer timer{.now = Clock::now, .sleep = pause};
  return timer;
}

}  // namespace launcher
