#include "store/store_file.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "store/account_store.hpp"
#include "store/install_state.hpp"
#include "store/settings.hpp"
#include "store_test_support.hpp"
#include "testing/fixtures.hpp"
#include "testing/peak_memory.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/small_tmpfs.hpp"
#include "testing/sparse_file.hpp"
#include "traced_worker.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using store_test::file_mode;
using store_test::UmaskGuard;
using store_test::write_file;

// Each store, written through the one mechanism.
struct Store {
  std::string_view file;
  std::function<AppResult<void>(const fs::path&)> write;
};

// The names in a directory, sorted, so that a file left behind shows.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

const std::vector<Store>& stores() {
  static const std::vector<Store> all = {
      {"account.json",
       [](const fs::path& dir) {
         return save_account(dir, {"u-1", "Steve", "token"});
       }},
      {"settings.json", [](const fs::path& dir) { return write_settings(dir, Settings{}); }},
      {"state.json", [](const fs::path& dir) { return save_install_state(dir, InstallState{}); }},
  };
  return all;
}

TEST(StoreFileTest, WriteReplacesTheTargetAndLeavesNoTemporaryFile) {
  for (const auto& store : stores()) {
    testing::ScratchDir data;
    write_file(data / store.file, "old");

    ASSERT_TRUE(store.write(data.path())) << store.file;

    const std::string text = testing::read_file(data / store.file);
    EXPECT_TRUE(text.starts_with("{\n  \"")) << store.file;
    EXPECT_TRUE(text.ends_with("\n}")) << store.file << ": nothing after the last brace";
    EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), fs::directory_iterator{}), 1) << store.file;
  }
}

TEST(StoreFileTest, MissingDataDirectoryIsMadeWithItsParents) {
  for (const auto& store : stores()) {
    testing::ScratchDir scratch;
    const fs::path data = scratch / "a" / "b";

    ASSERT_TRUE(store.write(data)) << store.file;

    EXPECT_TRUE(fs::is_regular_file(data / store.file)) << store.file;
  }
}

TEST(StoreFileTest, FailedTemporaryWriteLeavesTheOldFileIntact) {
  for (const auto& store : stores()) {
    testing::ScratchDir data;
    write_file(data / store.file, "old content");

    const auto written = [&] {
      // As a full disk would, the limit refuses the temporary file's first byte.
      const store_test::FileSizeLimit limit(0);
      return store.write(data.path());
    }();

    ASSERT_FALSE(written) << store.file;
    EXPECT_EQ(written.error().display(), "Erreur de fichier : File too large");
    EXPECT_EQ(testing::read_file(data / store.file), "old content") << store.file;
    EXPECT_EQ(names_in(data.path()), std::vector<std::string>{std::string(store.file)});
  }
}

// A real full disk: the data directory on a tmpfs that the new file outgrows half-way. The old file
// stays whole, and nothing else remains: no temporary file, and so no second copy of the refresh
// token in a file that the next writes would never replace.
TEST(StoreFileTest, WriteOnAFullDiskLeavesTheOldFileAndNothingElse) {
  const std::string big(256 * 1024, 'x');
  const Store big_stores[] = {
      {"account.json",
       [&](const fs::path& dir) {
         return save_account(dir, {"u-1", "Steve", "secret-" + big});
       }},
      {"settings.json",
       [&](const fs::path& dir) { return write_settings(dir, Settings{.extraJvmArgs = big}); }},
      {"state.json",
       [&](const fs::path& dir) {
         return save_install_state(dir, InstallState{.managedFiles = {{"a", big}}});
       }},
  };
  for (const auto& store : big_stores) {
    SCOPED_TRACE(store.file);
    testing::ScratchDir scratch;
    testing::SmallTmpfs disk(scratch / "disk", 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    write_file(disk / store.file, "old content");

    const auto written = store.write(disk.path());

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().display(), "Erreur de fichier : No space left on device");
    EXPECT_EQ(testing::read_file(disk / store.file), "old content");
    EXPECT_EQ(names_in(disk.path()), std::vector<std::string>{std::string(store.file)});
  }
}

// A power cut right after a token rotation must not bring back the old account.json, whose token
// the identity platform now refuses: the rename is a change of the directory, which must reach the
// disk too before the write counts as done. A real process writes the account under strace, which
// shows every flush with the path of what it flushed.
TEST(StoreFileTest, TheRenameIsFlushedWithItsDirectory) {
  testing::ScratchDir scratch;
  const fs::path data = fs::canonical(scratch.path()) / "data";
  ASSERT_TRUE(save_account(data, {"u-1", "Steve", "refresh-1"}));
  const auto traced = trace_worker(scratch.path(), {"rotate-token", data, "refresh-2"});
  if (traced.unavailable) GTEST_SKIP() << *traced.unavailable;
  ASSERT_EQ(traced.exit_status, 0) << traced.complaints;
  ASSERT_EQ(load_account(data)->refreshToken, "refresh-2");

  const auto& lines = traced.lines;
  const auto renamed =
      line_holding(lines, 0, {"rename", fmt::format("\"{}\"", (data / "account.json").native()), "= 0"});
  ASSERT_TRUE(renamed) << traced.text;
  EXPECT_TRUE(line_holding(lines, *renamed + 1, {"fsync(", fmt::format("<{}>)", data.native()), "= 0"}))
      << "no flush of the directory after the rename:\n"
      << traced.text;
}

TEST(StoreFileTest, FailedRenameRemovesTheTemporaryFileAndKeepsTheOldTarget) {
  for (const auto& store : stores()) {
    testing::ScratchDir data;
    fs::create_directories(data / store.file / "inside");

    const auto written = store.write(data.path());

    ASSERT_FALSE(written) << store.file;
    EXPECT_TRUE(std::holds_alternative<app_error::Io>(written.error())) << store.file;
    EXPECT_TRUE(fs::is_directory(data / store.file / "inside")) << store.file;
    EXPECT_EQ(names_in(data.path()), std::vector<std::string>{std::string(store.file)});
  }
}

TEST(StoreFileTest, DataDirectoryThatIsAFileFailsBeforeWriting) {
  for (const auto& store : stores()) {
    testing::ScratchDir scratch;
    write_file(scratch / "data", "a file");

    const auto written = store.write(scratch / "data");

    ASSERT_FALSE(written) << store.file;
    EXPECT_TRUE(std::holds_alternative<app_error::Io>(written.error())) << store.file;
    EXPECT_EQ(testing::read_file(scratch / "data"), "a file");
  }
}

TEST(StoreFileTest, OnlyTheAccountIsPrivateWhateverTheUmask) {
  struct Case {
    mode_t umask;
    mode_t shared;
  };
  for (const auto& c : {Case{0, 0666}, Case{022, 0644}, Case{027, 0640}}) {
    UmaskGuard guard(c.umask);
    testing::ScratchDir data;
    for (const auto& store : stores()) ASSERT_TRUE(store.write(data.path())) << store.file;

    EXPECT_EQ(file_mode(data / "account.json"), 0600) << "umask " << c.umask;
    EXPECT_EQ(file_mode(data / "settings.json"), c.shared) << "umask " << c.umask;
    EXPECT_EQ(file_mode(data / "state.json"), c.shared) << "umask " << c.umask;
  }
}

TEST(StoreFileTest, UnreadableFilesGiveTheFallback) {
  testing::ScratchDir data;
  EXPECT_EQ(load_account(data.path()), std::nullopt);
  EXPECT_EQ(load_settings(data.path()), Settings{});
  EXPECT_EQ(load_install_state(data.path()), InstallState{});

  for (const auto& store : stores()) fs::create_directory(data / store.file);
  EXPECT_EQ(load_account(data.path()), std::nullopt);
  EXPECT_EQ(load_settings(data.path()), Settings{});
  EXPECT_EQ(load_install_state(data.path()), InstallState{});
}

// A store that a crash left with gigabytes of NULs after a valid record is no record: each falls
// back at once, from the file's size, without reading it into memory.
TEST(StoreFileTest, AFileLargerThanADocumentGivesTheFallbackWithoutBeingRead) {
  testing::ScratchDir data;
  constexpr std::uint64_t kHuge = std::uint64_t{4} << 30;
  testing::write_sparse_file(data / "account.json",
                             R"({"uuid": "u-1", "username": "Steve", "refreshToken": "t"})", kHuge);
  testing::write_sparse_file(data / "settings.json", R"({"maxRamMb": 6000})", kHuge);
  testing::write_sparse_file(data / "state.json", R"({"versionId": "1.21.1"})", kHuge);

  const testing::PeakMemoryGrowth memory;
  EXPECT_EQ(load_account(data.path()), std::nullopt);
  EXPECT_EQ(load_settings(data.path()), Settings{});
  EXPECT_EQ(load_install_state(data.path()), InstallState{});
  EXPECT_LT(memory.bytes(), std::uint64_t{8} << 20);
}

}  // namespace
}  // namespace launcher
