#include "store/store_file.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "store/account_store.hpp"
#include "store/install_state.hpp"
#include "store/settings.hpp"
#include "store_test_support.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using store_test::file_mode;
using store_test::temporaries;
using store_test::UmaskGuard;
using store_test::write_file;

// Each store, written through the one mechanism.
struct Store {
  std::string_view file;
  std::function<AppResult<void>(const fs::path&)> write;
};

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

TEST(StoreFileTest, EveryWriteHasATemporarySiblingOfItsOwn) {
  const fs::path file = "/data/settings.json";
  const auto first = temporary_sibling(file);
  const auto second = temporary_sibling(file);
  EXPECT_NE(first, second);
  for (const auto& tmp : {first, second}) {
    EXPECT_EQ(tmp.parent_path(), file.parent_path());
    EXPECT_TRUE(tmp.filename().string().starts_with(fmt::format("settings.{}-", ::getpid()))) << tmp;
    EXPECT_EQ(tmp.extension(), ".tmp");
  }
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
  }
}

TEST(StoreFileTest, FailedRenameKeepsTheTemporaryFileAndTheOldTarget) {
  for (const auto& store : stores()) {
    testing::ScratchDir data;
    fs::create_directories(data / store.file / "inside");

    const auto written = store.write(data.path());

    ASSERT_FALSE(written) << store.file;
    EXPECT_TRUE(std::holds_alternative<app_error::Io>(written.error())) << store.file;
    EXPECT_TRUE(fs::is_directory(data / store.file / "inside")) << store.file;
    const auto left = temporaries(data.path());
    ASSERT_EQ(left.size(), 1u) << store.file;
    EXPECT_TRUE(left[0].filename().string().starts_with(fs::path(store.file).stem().string() + "."));
    EXPECT_TRUE(testing::read_file(left[0]).ends_with("}")) << store.file;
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

TEST(StoreFileTest, AccountTemporaryFileIsPrivateFromTheStart) {
  UmaskGuard guard(0);
  testing::ScratchDir data;
  // The rename fails, so the temporary file stays to be looked at.
  fs::create_directories(data / "account.json" / "inside");

  ASSERT_FALSE(save_account(data.path(), {"u-1", "Steve", "secret"}));

  const auto left = temporaries(data.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(file_mode(left[0]), 0600);
  EXPECT_NE(testing::read_file(left[0]).find("secret"), std::string::npos);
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

}  // namespace
}  // namespace launcher
