#include <gtest/gtest.h>

#include <fstream>

#include "commands/repair.hpp"
#include "commands/sign_out.hpp"
#include "store/account_store.hpp"
#include "store/install_state.hpp"
#include "store/settings.hpp"
#include "store_test_support.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using store_test::write_file;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SignOut, RemovesTheAccountAndNothingElse) {
  testing::ScratchDir data;
  write_file(data / "account.json", R"({"uuid": "u", "username": "n", "refreshToken": "t"})");
  write_file(data / "settings.json", R"({"maxRamMb": 2048})");
  write_file(data / "state.json", R"({"versionId": "1.21"})");

  EXPECT_TRUE(sign_out(data.path()));
  EXPECT_FALSE(fs::exists(data / "account.json"));
  EXPECT_EQ(load_account(data.path()), std::nullopt);
  EXPECT_EQ(read_file(data / "settings.json"), R"({"maxRamMb": 2048})");
  EXPECT_EQ(read_file(data / "state.json"), R"({"versionId": "1.21"})");

  EXPECT_TRUE(sign_out(data.path())) << "signing out twice is fine";
}

TEST(SignOut, ADirectoryInThePlaceOfTheAccountIsAFileError) {
  testing::ScratchDir data;
  fs::create_directory(data / "account.json");
  auto result = sign_out(data.path());
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(result.error())) << result.error().diagnostic();
  EXPECT_TRUE(fs::is_directory(data / "account.json"));
}

TEST(Repair, ForgetsTheInstallationButKeepsTheVersionAndJava) {
  testing::ScratchDir data;
  write_file(data / "state.json", R"({"versionId": "fabric-loader-0.16-1.21", "minecraftVersion": "1.21",
    "loaderSignature": "Fabric:latest", "javaExecutable": "/rt/bin/java",
    "managedFiles": {"mods/a.jar": "abc", "config/b.txt": "def"}})");
  fs::create_directories(data / "instance" / "mods");
  write_file(data / "instance" / "mods" / "a.jar", "jar");

  ASSERT_TRUE(repair(data.path()));

  EXPECT_EQ(load_install_state(data.path()),
            (InstallState{.versionId = "fabric-loader-0.16-1.21", .javaExecutable = "/rt/bin/java"}));
  EXPECT_TRUE(fs::exists(data / "instance" / "mods" / "a.jar")) << "repair deletes nothing";
}

TEST(Repair, WithoutAStateWritesAnEmptyOne) {
  for (const char* before : {"", "not json"}) {
    testing::ScratchDir data;
    if (*before) write_file(data / "state.json", before);
    ASSERT_TRUE(repair(data.path()));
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
  fs::create_directories(data / "state.json" / "inside");
  auto result = repair(data.path());
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(result.error())) << result.error().diagnostic();
}

}  // namespace
}  // namespace launcher
