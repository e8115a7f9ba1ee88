// The built launcher started under Xvfb beside another user's program that holds its lock file and
// every channel name of its folder.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "instance/launcher_channel.hpp"
#include "launcher_environment.hpp"
#include "listening_process.hpp"
#include "start_outcome.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "testing/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Thornvale Launcher";
constexpr const char* kPageLoaded = "shell: loaded app://localhost/index.html";

// The player's launcher under XDG_DATA_HOME=<home>/<data_home>, whose services are the fake ones.
testing::AppProcess start(const testing::XvfbDisplay& display, const fs::path& home,
                          const std::string& data_home, const std::string& log) {
  return testing::AppProcess(display, {THORNVALE_LAUNCHER_EXE},
                             launcher_test::launcher_environment(home, data_home), home / log);
}

// The program (uid nobody) opened launcher.lock while an earlier version left it readable by all,
// and took every name of the folder's channel, which anyone may read in /proc/net/unix while a
// launcher runs. The player's launcher opens all the same, holding a lock file of its own, and keeps
// later starts out, through the same path or another.
TEST(LauncherStartBesideAStrangersLock, OpensItsWindowAndKeepsLaterStartsOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's program is started as uid nobody, which needs root";
  testing::service_server().reset();
  testing::ScratchDir home;
  const auto data_dir = home / "data" / "com.quorbex.selbor.launcher";
  const auto lock = data_dir / "launcher.lock";
  fs::create_directories(data_dir);
  std::ofstream{lock};
  for (const auto& open_to_others : {home.path(), home / "data", data_dir, lock})
    fs::permissions(open_to_others, fs::perms(fs::is_directory(open_to_others) ? 0755 : 0644));
  const launcher_test::ListeningProcess stranger({.names = launcher_test::folder_channel_names(data_dir),
                                                  .stuck = false,
                                                  .user = 65534,
                                                  .locked = lock});
  struct stat held {};
  ASSERT_EQ(::stat(lock.c_str(), &held), 0);

  testing::XvfbDisplay display;
  auto first = start(display, home.path(), "data", "first.log");
  ASSERT_TRUE(first.wait_for_output(kPageLoaded, 60s)) << first.output();
  EXPECT_TRUE(testing::find_window(display, kTitle)) << first.output();
  struct stat fresh {};
  ASSERT_EQ(::stat(lock.c_str(), &fresh), 0);
  EXPECT_NE(fresh.st_ino, held.st_ino) << "the launcher's own lock file took the place of the stranger's";
  EXPECT_EQ(fs::status(lock).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  auto again = start(display, home.path(), "data", "again.log");
  launcher_test::expect_handed_over(again);
  // Through another path, whose channel names are free, the lock file meets the start, which cannot
  // bring the launcher forward through the folder's names and says so.
  fs::create_directory_symlink(home / "data", home / "alias");
  auto elsewhere = start(display, home.path(), "alias", "elsewhere.log");
  launcher_test::expect_kept_out(elsewhere,
                                 fmt::format("launcher.lock est tenu par le processus {} (", first.pid()));
  EXPECT_EQ(first.wait_exit(0ms), std::nullopt) << first.output();
}

}  // namespace
