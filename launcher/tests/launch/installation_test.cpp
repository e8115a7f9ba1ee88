#include "launch/installation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "testing/small_game.hpp"
#include "traced_worker.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

TEST(ReusableVersionId, AllFourConditionsMustHold) {
  testing::ScratchDir root;
  fs::create_directories(root / "versions/fabric-loader-0.16.5-1.21.1");
  std::ofstream(root / "versions/fabric-loader-0.16.5-1.21.1/fabric-loader-0.16.5-1.21.1.json") << "{}";
  fs::create_directories(root / "versions/dir-only/dir-only.json");
  fs::create_symlink(root / "versions/fabric-loader-0.16.5-1.21.1", root / "versions/linked");
  fs::create_symlink(root / "versions/linked/fabric-loader-0.16.5-1.21.1.json",
                     root / "versions/linked/linked.json");

  Manifest manifest;
  manifest.minecraft.version = "1.21.1";
  const std::string signature = "Fabric:0.16.5";
  const InstallState installed{
      .versionId = "fabric-loader-0.16.5-1.21.1", .minecraftVersion = "1.21.1", .loaderSignature = signature};
  struct Case {
    const char* name;
    InstallState state;
    std::optional<std::string> reused;
  };
  auto with = [&](auto change) {
    InstallState state = installed;
    change(state);
    return state;
  };
  const Case cases[] = {
      {"matching", installed, "fabric-loader-0.16.5-1.21.1"},
      {"nothing installed", InstallState{}, std::nullopt},
      {"other Minecraft", with([](auto& s) { s.minecraftVersion = "1.21"; }), std::nullopt},
      {"other loader", with([](auto& s) { s.loaderSignature = "Fabric:latest"; }), std::nullopt},
      {"no version id", with([](auto& s) { s.versionId.reset(); }), std::nullopt},
      {"version file deleted", with([](auto& s) { s.versionId = "fabric-loader-0.16.4-1.21.1"; }),
       std::nullopt},
      {"a directory in its place", with([](auto& s) { s.versionId = "dir-only"; }), std::nullopt},
      {"reached through a link", with([](auto& s) { s.versionId = "linked"; }), "linked"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reusable_version_id(c.state, manifest, signature, root.path()), c.reused) << c.name;
  }
}

// Once an installation is recorded, the next plays reuse its files without checking a digest; the
// game's files were not flushed one by one, for speed, so a power cut could otherwise leave a
// recorded installation whose jar is empty, used as it is from then on. A real install under strace
// shows its files flushed at once, before the record reaches the disk.
TEST(InstallGameVersion, TheFilesReachTheDiskBeforeTheInstallationIsRecorded) {
  auto& server = testing::service_server();
  server.reset();
  testing::serve_small_minecraft(server, testing::small_version_json(server));
  testing::ScratchDir scratch;
  const fs::path data = fs::canonical(scratch.path()) / "data";

  const auto traced = trace_worker(scratch.path(), {"install-game", data, "1.21"});

  if (traced.unavailable) GTEST_SKIP() << *traced.unavailable;
  ASSERT_EQ(traced.exit_status, 0) << traced.complaints;
  const auto jar = placement(traced, data / "minecraft/versions/1.21/1.21.jar");
  const auto record = placement(traced, data / "state.json");
  ASSERT_TRUE(jar) << traced.text;
  ASSERT_TRUE(record) << traced.text;
  EXPECT_FALSE(jar->file_flushed) << "one flush per file slows an install of many";
  const auto flushed = line_holding(traced.lines, jar->rename, {"syncfs(", "= 0"});
  EXPECT_TRUE(flushed && *flushed < record->rename) << traced.text;
}

}  // namespace
}  // namespace launcher
