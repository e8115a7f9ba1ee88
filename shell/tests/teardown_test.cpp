// The end of an application once its last window has closed, the probe's window closed as a user
// closes it: through the window manager.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/scratch_dir.hpp"
#include "testing/xvfb.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Teardown, AHookThatNeverReturnsEndsOnItsBound) {
  testing::XvfbDisplay display({.window_manager = true});
  testing::ScratchDir home;
  // A page that is not there: nothing runs in it that could end the probe first.
  testing::AppProcess probe(display, {SHELL_PROBE, "idle.html"},
                            {{"HOME", home.path().string()},
                             {"XDG_DATA_HOME", (home.path() / "data").string()},
                             {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                             {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                             {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                             {"SHELL_PROBE_TEARDOWN_BLOCKS", "1"}},
                            home.path() / "probe.log");
  const auto window = testing::find_window(display, "Shell Probe");
  ASSERT_TRUE(window) << probe.output();
  ASSERT_EQ(testing::run_on_display(display, {"xdotool", "windowactivate", "--sync", *window}).status, 0);
  ASSERT_EQ(testing::run_on_display(display, {"xdotool", "key", "alt+F4"}).status, 0);

  ASSERT_TRUE(probe.wait_for_output("probe-teardown: started")) << probe.output();
  // The hook sleeps for hours; its bound is two seconds, and a loaded machine is given time.
  EXPECT_EQ(probe.wait_exit(60s), 0) << probe.output();
}

}  // namespace
