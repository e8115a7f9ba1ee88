// The end of an application once its last window has closed, the probe's window closed as a user
// closes it: through the window manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "testing/scratch_dir.hpp"
#include "testing/xvfb.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

struct Ended {
  std::optional<int> status;
  std::string output;  // standard output and error
};

// Closes the probe's window, its teardown hook taking `hook_takes` seconds ("never": it sleeps for
// hours) within a bound of `bound` seconds, and waits for the probe to end.
void close_probe(const std::string& hook_takes, const std::string& bound, Ended& ended) {
  testing::XvfbDisplay display({.window_manager = true});
  testing::ScratchDir home;
  // A page that is not there: nothing runs in it that could end the probe first.
  testing::AppProcess probe(display, {SHELL_PROBE, "idle.html"},
                            {{"HOME", home.path().string()},
                             {"XDG_DATA_HOME", (home.path() / "data").string()},
                             {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                             {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                             {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                             {"SHELL_PROBE_TEARDOWN", hook_takes},
                             {"SHELL_PROBE_TEARDOWN_BOUND", bound}},
                            home.path() / "probe.log");
  const auto window = testing::find_window(display, "Shell Probe");
  ASSERT_TRUE(window) << probe.output();
  ASSERT_EQ(testing::run_on_display(display, {"xdotool", "windowactivate", "--sync", *window}).status, 0);
  ASSERT_EQ(testing::run_on_display(display, {"xdotool", "key", "alt+F4"}).status, 0);

  ASSERT_TRUE(probe.wait_for_output("probe-teardown: started")) << probe.output();
  // A loaded machine is given time.
  ended.status = probe.wait_exit(60s);
  ended.output = probe.output();
}

TEST(Teardown, AHookThatNeverReturnsEndsOnItsBound) {
  Ended ended;
  ASSERT_NO_FATAL_FAILURE(close_probe("never", "2", ended));
  EXPECT_EQ(ended.status, 0) << ended.output;
  // The cut is told on standard error, in the application's words.
  EXPECT_THAT(ended.output, HasSubstr("probe: fin interrompue après 2 s\n"));
}

// A bound of zero is none: it does not cut the hook after a second or so.
TEST(Teardown, WithoutABoundTheHookRunsToItsEnd) {
  Ended ended;
  ASSERT_NO_FATAL_FAILURE(close_probe("3", "0", ended));
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_THAT(ended.output, HasSubstr("probe-teardown: done"));
  EXPECT_THAT(ended.output, Not(HasSubstr("fin interrompue")));
}

}  // namespace
