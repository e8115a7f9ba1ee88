#include "leftover_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The killable worker (or another program) doing `args`, killed with SIGKILL when dropped.
class Worker {
 public:
  explicit Worker(std::vector<std::string> args, std::string program = THORNVALE_KILLABLE_WORKER) {
    args.insert(args.begin(), std::move(program));
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Worker() { kill(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  pid_t pid() const { return pid_; }

  // Waits until `started` holds; bounded only so that a broken worker cannot hang the suite.
  bool wait_until(const std::function<bool()>& started) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && !started() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    return pid_ > 0 && started();
  }

  // Kills it and waits for its end: whether a signal ended it.
  bool kill() {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    return WIFSIGNALED(status);
  }

 private:
  pid_t pid_ = -1;
};

// Runs the killable worker on `args`, kills it as soon as `started` holds, and tells whether
// `started` still holds once it is dead: the work was cut in the middle.
bool killed_mid_way(std::vector<std::string> args, const std::function<bool()>& started) {
  Worker worker(std::move(args));
  return worker.wait_until(started) && worker.kill() && started();
}

// A launcher killed while it rewrote the account, and another killed while the core downloaded a
// file: the next start's sweep removes what they left, and only that.
TEST(LeftoverFiles, KilledWritesAreSwept) {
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

  // Files of the same look that are not temporary files of ours.
  const std::vector<fs::path> kept = {"settings.json", "notes.tmp",
                                      "minecraft/assets/objects/ab/.thornvale-cache",
                                      "minecraft/versions/1.21/1.21.json", "instance/saves/w/level.dat"};
  for (const auto& file : kept) testing::write_file(data / file, "kept");
  const std::string account = testing::read_file(data / "account.json");

  remove_leftover_files(data);

  EXPECT_FALSE(fs::exists(account_left));
  EXPECT_EQ(names_in(objects), std::set<std::string>{".thornvale-cache"});
  EXPECT_EQ(testing::read_file(data / "account.json"), account);
  EXPECT_TRUE(load_account(data)) << "a whole account, old or new";
  for (const auto& file : kept) EXPECT_EQ(testing::read_file(data / file), "kept") << file;
}

// Sets a file's last change, leaving its last access alone.
void set_last_write(const fs::path& file, std::chrono::system_clock::time_point when) {
  const auto since_epoch = when.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const timespec times[2] = {
      {.tv_sec = 0, .tv_nsec = UTIME_OMIT},
      {.tv_sec = seconds.count(),
       .tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count()}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// A process id is given again once its process is gone. A temporary file whose id names a running
// process that started after the file's last change was left by an earlier holder of the id, and
// goes; one whose process started before that change may be its writer's, still at work, and
// stays. A real running process, the files' times set on either side of its start, in each place
// the start-up sweep looks.
TEST(LeftoverFiles, AnIdGivenAgainIsToldApartFromARunningWriter) {
  testing::ScratchDir scratch;
  const fs::path data = scratch / "data";
  const auto before_start = std::chrono::system_clock::now() - std::chrono::hours(1);
  Worker process({"600"}, "/bin/sleep");
  ASSERT_GT(process.pid(), 0);
  const auto after_start = std::chrono::system_clock::now();
  const auto name = [&](int count) { return fmt::format(".thornvale-{}-{}.tmp", process.pid(), count); };
  const std::vector<fs::path> folders = {data, data / "minecraft/libraries/a", data / "instance/mods",
                                         data / "cache/skins"};
  for (const auto& folder : folders) {
    testing::write_file(folder / name(0), "an earlier holder's");
    set_last_write(folder / name(0), before_start);
    testing::write_file(folder / name(1), "a running writer's");
    set_last_write(folder / name(1), after_start);
  }

  remove_leftover_files(data);

  for (const auto& folder : folders) {
    EXPECT_FALSE(fs::exists(folder / name(0))) << folder;
    EXPECT_TRUE(fs::exists(folder / name(1))) << folder;
  }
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

struct WriterCase {
  const char* name;
  fs::path destination;  // below the data directory
};

void PrintTo(const WriterCase& writer, std::ostream* out) {
  *out << writer.name;
}

class LeftoverFilesOfAWriter : public ::testing::TestWithParam<WriterCase> {};

// The sweep runs beside the launcher's own downloads, and beside any other writer: it takes a file
// only once its writer has been killed, including where the game lives.
TEST_P(LeftoverFilesOfAWriter, StayWhileItRunsAndGoOnceItIsKilled) {
  testing::ScratchDir scratch;
  const fs::path data = scratch / "data";
  const fs::path folder = data / GetParam().destination.parent_path();
  auto& server = testing::service_server();
  server.reset();
  server.route("GET", "/file",
               testing::FakeResponse{.body = "file bytes", .trickle = std::chrono::seconds(1)});

  Worker writer({"download", data, server.url("/file"), GetParam().destination});
  ASSERT_TRUE(writer.wait_until([&] { return !names_in(folder).empty(); }));
  const auto writing = names_in(folder);
  remove_leftover_files(data);
  EXPECT_EQ(names_in(folder), writing) << "a running writer's file";

  ASSERT_TRUE(writer.kill());
  ASSERT_EQ(names_in(folder), writing);
  remove_leftover_files(data);
  EXPECT_EQ(names_in(folder), std::set<std::string>{}) << "a killed writer's file";
}

INSTANTIATE_TEST_SUITE_P(Folders, LeftoverFilesOfAWriter,
                         ::testing::Values(WriterCase{"CoreDownload", "minecraft/libraries/a/a-1.jar"},
                                           WriterCase{"SynchronisedMod", "instance/mods/a.jar"},
                                           WriterCase{"SynchronisedFile", "instance/config/deep/a.toml"}),
                         [](const ::testing::TestParamInfo<WriterCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace launcher
