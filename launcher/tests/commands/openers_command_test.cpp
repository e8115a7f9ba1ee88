/*
 * Tests opening web links and the game folder through a list of opener programs, using a small
 * shell script that writes the argument it received to a file. Each helper collects the reply the
 * command sends and returns it as an AppResult, so the tests check both the result and what the
 * script recorded.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/openers.hpp"
#include "reply_test_support.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Stands in for the system's opener: records its argument beside itself.
class RecordingOpener {
 public:
  RecordingOpener() {
    // The script writes its first argument, unchanged, to the file "opened" beside itself;
    // owner_all makes it executable.
    std::ofstream(program_[0]) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir_ / "opened").string() << "'\n";
    fs::permissions(program_[0], fs::perms::owner_all);
  }
  std::span<const std::string> openers() const { return program_; }
  // Having no file means the opener was never run.
  std::optional<std::string> opened() const {
    std::ifstream in(dir_ / "opened");
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  testing::ScratchDir dir_;
  // Declared after dir_ because its initializer uses dir_'s path.
  std::array<std::string, 1> program_{(dir_ / "opener").string()};
};

AppResult<void> external(std::string url, shell::Runtime& runtime, std::span<const std::string> openers) {
  return reply_test::replied<void>(
      [&](auto reply) { open_external(std::move(url), runtime, std::move(reply), openers); });
}

AppResult<void> game_folder(const fs::path& data_dir, shell::Runtime& runtime,
                            std::span<const std::string> openers) {
  return reply_test::replied<void>(
      [&](auto reply) { open_game_folder(data_dir, runtime, std::move(reply), openers); });
}

TEST(OpenExternal, HandsWebLinksToTheOpenerOnly) {
  shell::Runtime runtime(1, 1);
  RecordingOpener opener;
  // A mailto link is refused with the French message, and the opener never runs.
  auto refused = external("mailto:alex@example.org", runtime, opener.openers());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "lien non autorisé");
  EXPECT_EQ(opener.opened(), std::nullopt);

  // The space in the link reaches the opener verbatim, with no encoding.
  EXPECT_TRUE(external("https://example.org/a b", runtime, opener.openers()));
  EXPECT_EQ(opener.opened(), "https://example.org/a b");
}

TEST(OpenGameFolder, MakesTheGameDirectoryThenShowsIt) {
  shell::Runtime runtime(1, 1);
  RecordingOpener opener;
  testing::ScratchDir data;

  EXPECT_TRUE(game_folder(data.path(), runtime, opener.openers()));
  // The instance directory is created under the data directory before the opener receives its
  // path.
  EXPECT_TRUE(fs::is_directory(data / "instance"));
  EXPECT_EQ(opener.opened(), (data / "instance").string());

  testing::ScratchDir blocked;
  // A regular file named "instance" keeps the directory from being made, so the command fails with
  // an Io error.
  std::ofstream(blocked / "instance") << "a file";
  auto failed = game_folder(blocked.path(), runtime, opener.openers());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(failed.error())) << failed.error().diagnostic();
}

}  // namespace
}  // namespace launcher
