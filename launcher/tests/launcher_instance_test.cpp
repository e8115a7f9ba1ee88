/*
 * Tests that LauncherInstance::claim gives a data directory to one holder at a time, marked by
 * launcher.lock inside it, even through a symbolic link, and frees it once the holder is
 * destroyed. A listening holder must also see its callback run when ask_to_come_to_front names its
 * directory by another path.
 */
#include "launcher_instance.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Moves a successful claim out to the caller, whose scope then decides how long the directory
// stays held.
std::optional<LauncherInstance> claimed(const fs::path& data_dir) {
  auto claim = LauncherInstance::claim(data_dir);
  EXPECT_TRUE(claim) << claim.error().display();
  return claim ? std::move(*claim) : std::nullopt;
}

TEST(LauncherInstance, OneClaimPerDirectoryUntilItIsDropped) {
  testing::ScratchDir scratch;
  const auto data = scratch / "a" / "data";
  {
    auto first = claimed(data);
    ASSERT_TRUE(first);
    EXPECT_TRUE(fs::is_regular_file(data / "launcher.lock"));
    EXPECT_FALSE(claimed(data)) << "the directory is held";
    // Another spelling of the same directory meets the same lock.
    fs::create_directory_symlink(scratch / "a", scratch / "link");
    EXPECT_FALSE(claimed(scratch / "link" / "data"));
    EXPECT_TRUE(claimed(scratch / "other")) << "another directory is another launcher";
  }
  EXPECT_TRUE(claimed(data));
}

TEST(LauncherInstance, ALaterStartAsksTheHolderToComeToTheFront) {
  testing::ScratchDir scratch;
  auto first = claimed(scratch / "data");
  ASSERT_TRUE(first);
  auto asked = std::make_shared<std::promise<void>>();
  ASSERT_TRUE(first->listen([asked] { asked->set_value(); }));

  // Through a symbolic link, as a later start would name it.
  fs::create_directory_symlink(scratch / "data", scratch / "link");
  ask_to_come_to_front(scratch / "link");
  asked->get_future().wait();
}

}  // namespace
}  // namespace launcher
