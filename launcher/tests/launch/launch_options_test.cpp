/*
 * Tests how settings become launch options. window_resolution yields a resolution only when both
 * sizes are set and each reaches its floor. play_launch_options takes the account, Java path and
 * game directory from its arguments and adds the launcher's name and version. It leaves the
 * natives directory, the server and every feature flag unset.
 */
#include "launch/launch_options.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace launcher {
namespace {

using launch_core::Resolution;

TEST(WindowResolution, OnlyBothSizesAtLeast640By480) {
  struct Case {
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<Resolution> resolution;
  };
  // Each floor is checked one below it: 639 by 800 and 800 by 479 both give none, while exactly
  // 640 by 480 passes; one size alone never gives a resolution.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {1280, std::nullopt, std::nullopt},
      {std::nullopt, 720, std::nullopt},
      {640, 480, Resolution{640, 480}},
      {639, 800, std::nullopt},
      {800, 479, std::nullopt},
      {1920, 1080, Resolution{1920, 1080}},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.windowWidth = c.width;
    settings.windowHeight = c.height;
    // Missing sizes print as 0 so the failing case can be told apart.
    EXPECT_EQ(window_resolution(settings), c.resolution)
        << c.width.value_or(0) << "x" << c.height.value_or(0);
  }
}

TEST(PlayLaunchOptions, NamesTheLauncherAndLeavesServerAndNativesToOthers) {
  Settings settings;
  settings.windowWidth = 1280;
  settings.windowHeight = 720;
  const launch_core::LaunchAccount account = launch_core::LaunchAccount::Microsoft{"Steve", "069a", "token"};
  const auto options = play_launch_options(account, "/rt/bin/java", "/data/instance", settings);
  EXPECT_EQ(options.launcher_name, "Thornvale");
  EXPECT_EQ(options.launcher_version, "1.1.0");
  EXPECT_EQ(options.account, account);
  EXPECT_EQ(options.java_path, std::filesystem::path("/rt/bin/java"));
  EXPECT_EQ(options.game_directory, std::filesystem::path("/data/instance"));
  EXPECT_EQ(options.natives_directory, std::nullopt);
  EXPECT_EQ(options.server, std::nullopt);
  // The 1280 by 720 settings reach the options through the same resolution rule.
  EXPECT_EQ(options.resolution, (Resolution{1280, 720}));
  EXPECT_FALSE(options.demo || options.disable_multiplayer || options.disable_chat ||
               options.skip_compatibility);
}

}  // namespace
}  // namespace launcher
