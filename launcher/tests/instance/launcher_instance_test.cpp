#include "instance/launcher_instance.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "listening_process.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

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
  const auto identity = directory_identity(scratch / "link");
  ASSERT_TRUE(identity);
  ask_to_come_to_front(*identity, 0, ask_deadline());
  asked->get_future().wait();
}

// Programs of this user hold names 0, 2 and 3 of the directory and answer nobody, and the lock file
// is held: a start hands over, having waited for them about two seconds in all, not two seconds
// for the names before the lock and two more for those after it.
TEST(LauncherInstance, AllTheAskingOfAStartSharesOneDeadline) {
  testing::ScratchDir scratch;
  const auto data = scratch / "data";
  fs::create_directories(data);
  const auto identity = directory_identity(data);
  ASSERT_TRUE(identity);
  const launcher_test::ListeningProcess silent(
      {.names = {channel_name(*identity, 0), channel_name(*identity, 2), channel_name(*identity, 3)},
       .stuck = true,
       .user = std::nullopt,
       .locked = data / "launcher.lock"});

  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(claimed(data)) << "the directory is held";
  // The one bound of a start, with room for a slow machine; two deadlines take more than four.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3500));
}

}  // namespace
}  // namespace launcher
