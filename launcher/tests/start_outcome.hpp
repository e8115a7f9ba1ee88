// How a start of the built launcher that opens no window of its own ends, for the tests that start
// one beside another launcher.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/xvfb.hpp"

namespace launcher_test {

// A start that brought a running launcher forward: status 0, quietly, no window, no page.
inline void expect_handed_over(testing::AppProcess& start) {
  const auto status = start.wait_exit(std::chrono::seconds(60));
  ASSERT_TRUE(status) << "still running or waiting: " << start.output();
  EXPECT_EQ(*status, 0) << start.output();
  EXPECT_EQ(start.output().find("shell: loaded"), std::string::npos) << start.output();
}

// A start kept out by a launcher of the player's that it could not bring forward: status 1, no
// window, and one line on standard error that says why, `why` in it.
inline void expect_kept_out(testing::AppProcess& start, const std::string& why) {
  const auto status = start.wait_exit(std::chrono::seconds(60));
  ASSERT_TRUE(status) << "still running or waiting: " << start.output();
  EXPECT_EQ(*status, 1) << start.output();
  EXPECT_NE(start.output().find("le launcher ne s'ouvre pas : "), std::string::npos) << start.output();
  EXPECT_NE(start.output().find(why), std::string::npos) << start.output();
  EXPECT_EQ(start.output().find("shell: loaded"), std::string::npos) << start.output();
}

}  // namespace launcher_test
