/*
 * Tests create_launcher_dirs on a scratch directory. It must create the five directories listed
 * below along with any missing parents, succeed again without changing what already exists, and
 * return an Io error when a plain file sits where a directory must go.
 */
#include "launcher_dirs.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Nested entries follow their parents, and this is the order the last test relies on.
const char* const kDirs[] = {"minecraft", "instance", "instance/mods", "instance/logs", "cache"};

TEST(CreateLauncherDirs, MakesTheFiveDirectoriesWithMissingParents) {
  testing::ScratchDir scratch;
  const auto data = scratch.path() / "not" / "there";
  ASSERT_TRUE(launcher::create_launcher_dirs(data));
  for (const char* dir : kDirs) EXPECT_TRUE(fs::is_directory(data / dir)) << dir;
}

TEST(CreateLauncherDirs, SucceedsWhenEverythingExistsAndTouchesNothing) {
  testing::ScratchDir scratch;
  ASSERT_TRUE(launcher::create_launcher_dirs(scratch.path()));
  std::ofstream(scratch.path() / "instance/mods/kept.jar") << "mod";
  // The modification time of the mods directory is used to show that a second call neither
  // recreates nor rewrites it.
  const auto before = fs::last_write_time(scratch.path() / "instance/mods");
  ASSERT_TRUE(launcher::create_launcher_dirs(scratch.path()));
  EXPECT_EQ(fs::last_write_time(scratch.path() / "instance/mods"), before);
  EXPECT_TRUE(fs::exists(scratch.path() / "instance/mods/kept.jar"));
}

// The "minecraft" directory still gets created and "cache" is never reached, which shows the
// directories are made in order and creation stops at the first failure.
TEST(CreateLauncherDirs, AFileNamedInstanceStopsAtInstance) {
  testing::ScratchDir scratch;
  std::ofstream(scratch.path() / "instance") << "not a directory";
  const auto made = launcher::create_launcher_dirs(scratch.path());
  ASSERT_FALSE(made);
  ASSERT_TRUE(std::holds_alternative<launcher::app_error::Io>(made.error()));
  // The displayed message is in French and starts with the file-error prefix.
  EXPECT_TRUE(made.error().display().starts_with("Erreur de fichier : ")) << made.error().display();
  EXPECT_TRUE(fs::is_directory(scratch.path() / "minecraft"));
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "instance"));
  EXPECT_FALSE(fs::exists(scratch.path() / "cache"));
}

}  // namespace
