/*
 * Checks that user_agent returns the same fixed text on every call and that changing one returned
 * string affects neither an earlier copy nor later calls.
 */
#include "utils/helper.hpp"

#include <gtest/gtest.h>

namespace launch_core {
namespace {

TEST(UserAgent, EveryCallGivesItsOwnCopyOfTheSameText) {
  std::string first = user_agent();
  const std::string second = user_agent();
  EXPECT_EQ(first, "tallowmere/glimmerhold");
  first += "-changed";
  EXPECT_EQ(second, "tallowmere/glimmerhold");
  EXPECT_EQ(user_agent(), "tallowmere/glimmerhold");
}

}  // namespace
}  // namespace launch_core
