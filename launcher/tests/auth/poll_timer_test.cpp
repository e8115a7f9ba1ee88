#include "auth/poll_timer.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace launcher {
namespace {

// An hour-long pause that ended only with its hour would hold the test run until ctest gives up.
TEST(PollTimerTest, APauseEndsOnceCancelled) {
  std::atomic<bool> cancelled{true};
  steady_poll_timer().sleep(3600, cancelled);

  cancelled.store(false);
  std::jthread canceller([&] { cancelled.store(true, std::memory_order_release); });
  steady_poll_timer().sleep(3600, cancelled);
  EXPECT_TRUE(cancelled.load());
}

TEST(PollTimerTest, TheClockIsMonotonic) {
  const auto& timer = steady_poll_timer();
  const auto before = timer.now();
  EXPECT_LE(before, timer.now());
}

}  // namespace
}  // namespace launcher
