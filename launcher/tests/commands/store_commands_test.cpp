/*
 * Tests two commands on AppState's stores. Signing out deletes account.json and nothing else.
 * Repairing rewrites state.json so that it forgets the installation but keeps the version
 * identifier and the Java executable. Files are written into a scratch data directory beforehand
 * and read back byte for byte afterwards, and a directory put in the place of either file shows
 * that the failure comes back as an Io error.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app_state.hpp"
#include "store/account_store.hpp"
#include "store/install_state.hpp"
#include "store/settings.hpp"
#include "store_test_support.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using store_test::write_file;

// Reads the whole file in binary mode, so the bytes compare exactly with what was written.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SignOut, RemovesTheAccountAndNothingElse) {
  testing::ScratchDir data;
  AppState state{data.path()};
  write_file(data / "account.json", R"({"uuid": "u", "username": "n", "refreshToken": "t"})");
  write_file(data / "settings.json", R"({"maxRamMb": 2048})");
  write_file(data / "state.json", R"({"versionId": "1.21"})");

  EXPECT_TRUE(state.account.sign_out());
  EXPECT_FALSE(fs::exists(data / "account.json"));
  EXPECT_EQ(load_account(data.path()), std::nullopt);
  EXPECT_EQ(read_file(data / "settings.json"), R"({"maxRamMb": 2048})");
  EXPECT_EQ(read_file(data / "state.json"), R"({"versionId": "1.21"})");

  // With account.json already gone, a second sign_out still succeeds.
  EXPECT_TRUE(state.account.sign_out()) << "signing out twice is fine";
}

TEST(SignOut, ADirectoryInThePlaceOfTheAccountIsAFileError) {
  testing::ScratchDir data;
  AppState state{data.path()};
  fs::create_directory(data / "account.json");
  auto result = state.account.sign_out();
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(result.error())) << result.error().diagnostic();
  // The failed removal leaves the directory in place.
  EXPECT_TRUE(fs::is_directory(data / "account.json"));
}

TEST(Repair, ForgetsTheInstallationButKeepsTheVersionAndJava) {
  testing::ScratchDir data;
  AppState state{data.path()};
  write_file(data / "state.json", R"({"versionId": "fabric-loader-0.16-1.21", "minecraftVersion": "1.21",
    "loaderSignature": "Fabric:latest", "javaExecutable": "/rt/bin/java",
    "managedFiles": {"mods/a.jar": "abc", "config/b.txt": "def"}})");
  fs::create_directories(data / "instance" / "mods");
  write_file(data / "instance" / "mods" / "a.jar", "jar");

  ASSERT_TRUE(state.install_state.repair());

  // minecraftVersion, loaderSignature and managedFiles are dropped; only versionId and
  // javaExecutable survive.
  EXPECT_EQ(load_install_state(data.path()),
            (InstallState{.versionId = "fabric-loader-0.16-1.21", .javaExecutable = "/rt/bin/java"}));
  EXPECT_TRUE(fs::exists(data / "instance" / "mods" / "a.jar")) << "repair deletes nothing";
}

TEST(Repair, WithoutAStateWritesAnEmptyOne) {
  // A missing state.json and one that is not JSON both end as the same all-null state.
  for (const char* before : {"", "not json"}) {
    testing::ScratchDir data;
    AppState state{data.path()};
    if (*before) write_file(data / "state.json", before);
    ASSERT_TRUE(state.install_state.repair());
    // The written file is indented by two spaces, with null for each absent field and an empty
    // managedFiles object.
    EXPECT_EQ(read_file(data / "state.json"), R"({
  "versionId": null,
  "minecraftVersion": null,
  "loaderSignature": null,
  "javaExecutable": null,
  "managedFiles": {}
})");
  }
}

TEST(Repair, AStateThatCannotBeWrittenIsAFileError) {
  testing::ScratchDir data;
  AppState state{data.path()};
  fs::create_directories(data / "state.json" / "inside");
  auto result = state.install_state.repair();
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(result.error())) << result.error().diagnostic();
}

}  // namespace
}  // namespace launcher
