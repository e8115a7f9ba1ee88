#include "leftover_files.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher_instance.hpp"
#include "store/account_store.hpp"
#include "store_test_support.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using store_test::file_mode;

std::set<std::string> names_in(const fs::path& directory) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename());
  return names;
}

// Runs the killable worker on `args`, kills it with SIGKILL as soon as `started` holds, and tells
// whether `started` still holds once it is dead: the work was cut in the middle.
bool killed_mid_way(std::vector<std::string> args, const std::function<bool()>& started) {
  args.insert(args.begin(), THORNVALE_KILLABLE_WORKER);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t worker = -1;
  if (::posix_spawn(&worker, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Bounded only so that a broken worker cannot hang the suite.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!started() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  ::kill(worker, SIGKILL);
  int status = 0;
  ::waitpid(worker, &status, 0);
  return WIFSIGNALED(status) && started();
}

// A launcher killed while it rewrote the account, and another killed while the core downloaded a
// file: the next launcher to claim the data directory removes what they left, and only that.
TEST(LeftoverFiles, KilledWritesAreSweptWhenTheNextLauncherClaimsTheDirectory) {
  testing::ScratchDir scratch;
  const fs::path data = scratch / "data";
  const auto beside_account = [&] {
    auto names = names_in(data);
    names.erase("account.json");
    return names;
  };
  // The signed-in account, which the worker then rewrites, as a refresh at play time does.
  ASSERT_TRUE(save_account(data, {"u-1", "Steve", "old-token"}));
  {
    // The account is rewritten over and over; a kill can land between two writes, so it is tried
    // until one lands in the middle of one.
    const store_test::UmaskGuard open_umask(0);
    bool cut = false;
    for (int attempt = 0; attempt < 50 && !cut; ++attempt) {
      cut = killed_mid_way({"save-account", data}, [&] { return !beside_account().empty(); });
    }
    ASSERT_TRUE(cut) << "no kill landed during a write";
  }
  ASSERT_EQ(beside_account().size(), 1u);
  const fs::path account_left = data / *beside_account().begin();
  EXPECT_EQ(file_mode(account_left), 0600) << "the secret's file is private from its creation on";

  auto& server = testing::service_server();
  server.reset();
  server.route("GET", "/objects/ab/abcdef",
               testing::FakeResponse{.body = "object bytes", .trickle = std::chrono::seconds(1)});
  const fs::path objects = data / "minecraft" / "assets" / "objects" / "ab";
  ASSERT_TRUE(killed_mid_way(
      {"download", data, server.url("/objects/ab/abcdef"), "minecraft/assets/objects/ab/abcdef"},
      [&] { return !names_in(objects).empty(); }));
  ASSERT_EQ(names_in(objects).size(), 1u);

  // Files of the same look that are not temporary files of ours, and the game's folder, which the
  // synchronisation sweeps folder by folder before it downloads there.
  const std::vector<fs::path> kept = {
      "settings.json", "notes.tmp", "minecraft/assets/objects/ab/.thornvale-cache",
      "minecraft/versions/1.21/1.21.json", "instance/mods/.thornvale-1-2.tmp"};
  for (const auto& file : kept) testing::write_file(data / file, "kept");
  const std::string account = testing::read_file(data / "account.json");

  auto claim = LauncherInstance::claim(data);
  ASSERT_TRUE(claim && *claim);

  EXPECT_FALSE(fs::exists(account_left));
  EXPECT_EQ(names_in(objects), std::set<std::string>{".thornvale-cache"});
  EXPECT_EQ(testing::read_file(data / "account.json"), account);
  EXPECT_TRUE(load_account(data)) << "a whole account, old or new";
  for (const auto& file : kept) EXPECT_EQ(testing::read_file(data / file), "kept") << file;
}

// Earlier versions named a store's temporary file after the store, and left it behind on a failed
// write, holding a copy of the refresh token for the account.
TEST(LeftoverFiles, TheStoresTemporaryFilesOfEarlierVersionsGoToo) {
  testing::ScratchDir data;
  const std::vector<std::string> old = {"account.tmp", "account.4242-7.tmp", "settings.tmp", "state.1-0.tmp"};
  const std::vector<std::string> kept = {"account.json", "account.json.tmp",  "account.42.tmp",
                                         "accounts.tmp", "state.1-0.tmp.bak", "settings.-1.tmp"};
  for (const auto& name : old) testing::write_file(data / name, "{\"refreshToken\": \"secret\"}");
  for (const auto& name : kept) testing::write_file(data / name, "kept");

  remove_leftover_files(data.path());

  EXPECT_EQ(names_in(data.path()), std::set<std::string>(kept.begin(), kept.end()));
}

}  // namespace
}  // namespace launcher
