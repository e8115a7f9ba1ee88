#include "instance/launcher_instance.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/unique_fd.hpp"
#include "holding_process.hpp"
#include "listening_process.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using launcher_test::Hold;
using launcher_test::HoldingProcess;

constexpr auto kPlayerOnly = fs::perms::owner_read | fs::perms::owner_write;
constexpr uid_t kNobody = 65534;

// The requests to come to the front that a claim's listener got, by later starts.
class FrontRequests {
 public:
  static std::function<void()> listener(const std::shared_ptr<FrontRequests>& requests) {
    return [requests] {
      const std::lock_guard lock(requests->mutex_);
      ++requests->count_;
      requests->changed_.notify_all();
    };
  }
  // True once `count` requests in all have come, within a bound for a slow machine.
  bool reach(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

Claim claim_of(const fs::path& data_dir) {
  auto claim = LauncherInstance::claim(data_dir);
  EXPECT_TRUE(claim) << claim.error().display();
  return claim ? std::move(*claim) : Claim{};
}

std::optional<LauncherInstance> claimed(const fs::path& data_dir) {
  return claim_of(data_dir).instance;
}

TEST(LauncherInstance, OneClaimPerDirectoryUntilItIsDropped) {
  testing::ScratchDir scratch;
  const auto data = scratch / "a" / "data";
  {
    auto first = claimed(data);
    ASSERT_TRUE(first);
    EXPECT_TRUE(fs::is_regular_file(data / "launcher.lock"));
    EXPECT_FALSE(claimed(data)) << "the directory is held";
    // Another spelling of the same directory meets the same lock.
    fs::create_directory_symlink(scratch / "a", scratch / "link");
    EXPECT_FALSE(claimed(scratch / "link" / "data"));
    EXPECT_TRUE(claimed(scratch / "other")) << "another directory is another launcher";
  }
  EXPECT_TRUE(claimed(data));
}

TEST(LauncherInstance, ALaterStartAsksTheHolderToComeToTheFront) {
  testing::ScratchDir scratch;
  auto first = claimed(scratch / "data");
  ASSERT_TRUE(first);
  const auto requests = std::make_shared<FrontRequests>();
  ASSERT_TRUE(first->listen(FrontRequests::listener(requests)));

  // Through a symbolic link, as a later start would name it.
  fs::create_directory_symlink(scratch / "data", scratch / "link");
  const auto identity = directory_identity(scratch / "link");
  ASSERT_TRUE(identity);
  ask_to_come_to_front(folder_key(*identity), 0, ask_deadline());
  EXPECT_TRUE(requests->reach(1));
}

// A backup or a restore moves the folder away while its launcher runs, which goes on working by its
// path: a start on that path, where a new folder is made, still meets that launcher.
TEST(LauncherInstance, AFolderMovedAwayLeavesItsPathToItsLauncher) {
  testing::ScratchDir scratch;
  const auto data = scratch / "data";
  auto first = claimed(data);
  ASSERT_TRUE(first);
  const auto requests = std::make_shared<FrontRequests>();
  ASSERT_TRUE(first->listen(FrontRequests::listener(requests)));
  fs::rename(data, scratch / "backup");

  EXPECT_FALSE(claimed(data)) << "a new folder on the running launcher's path";
  EXPECT_TRUE(requests->reach(1));
  EXPECT_FALSE(claimed(scratch / "backup")) << "the folder it holds, wherever it went";
  EXPECT_TRUE(requests->reach(2));
  first.reset();
  EXPECT_TRUE(claimed(data));
}

// A lock file that others could read, as earlier versions left it, or a new one: the player's alone
// once claimed, so that no other user can open it to hold it.
TEST(LauncherInstance, TheLockFileBecomesThePlayersAlone) {
  for (const auto before :
       std::vector<std::optional<fs::perms>>{std::nullopt, fs::perms(0644), fs::perms(0666)}) {
    SCOPED_TRACE(before ? static_cast<int>(*before) : -1);
    testing::ScratchDir scratch;
    const auto lock = scratch / "data" / "launcher.lock";
    if (before) {
      fs::create_directories(lock.parent_path());
      std::ofstream{lock};
      fs::permissions(lock, *before);
    }
    const auto claim = claimed(lock.parent_path());
    ASSERT_TRUE(claim);
    EXPECT_EQ(fs::status(lock).permissions(), kPlayerOnly);
  }
}

// A process of the player's holds the lock through a descriptor it was given, the process that took
// the lock having ended: a shell's flock, or a forked child's. That may be a launcher of the
// player's: a start does not run beside it, and says which process holds the lock.
TEST(LauncherInstance, ALockHeldByAProcessOfThePlayersKeepsAStartOutAndSaysWhich) {
  for (const auto how : {Hold::ShellFlock, Hold::EndedLocker}) {
    SCOPED_TRACE(how == Hold::ShellFlock ? "a shell's flock" : "a forked child's");
    testing::ScratchDir scratch;
    const auto data = scratch / "data";
    fs::create_directories(data);
    std::ofstream{data / "launcher.lock"};
    {
      const HoldingProcess holder(data / "launcher.lock", how);
      const auto claim = claim_of(data);
      EXPECT_FALSE(claim.instance) << "the lock is held";
      ASSERT_TRUE(claim.kept_out);
      EXPECT_NE(claim.kept_out->find(fmt::format("launcher.lock est tenu par le processus {} (", holder.pid())),
                std::string::npos)
          << *claim.kept_out;
    }
    EXPECT_TRUE(claimed(data)) << "and free once its holder ends";
  }
}

struct StrangerOnTheLock {
  const char* name;
  bool file_is_theirs;  // their own file, which the player may open as well
  Hold how;             // how they hold it
  bool every_name;      // they listen on every channel name of the folder and of its path too
};

// Another user's program (uid nobody) holding the lock file of the data directory, which it opens
// read-only: the file is made readable by others first, as earlier versions left it, or theirs. It
// listens on every channel name of the folder and of the path too when `every_name`. The directories
// on the way are opened to others, so that it can reach the file.
class Stranger {
 public:
  Stranger(const testing::ScratchDir& scratch, const fs::path& data, const StrangerOnTheLock& stranger)
      : names_(listening_on(scratch, data, stranger)),
        lock_(data / "launcher.lock", stranger.how, kNobody) {}

 private:
  static launcher_test::ListeningProcess listening_on(const testing::ScratchDir& scratch, const fs::path& data,
                                                      const StrangerOnTheLock& stranger) {
    fs::permissions(scratch.path(), fs::perms(0755));
    const auto lock = data / "launcher.lock";
    fs::create_directories(data);
    std::ofstream{lock};
    fs::permissions(lock, fs::perms(stranger.file_is_theirs ? 0666 : 0644));
    if (stranger.file_is_theirs && ::chown(lock.c_str(), kNobody, kNobody) != 0)
      throw std::runtime_error("the lock file cannot be given to nobody");
    std::vector<std::string> names;
    if (stranger.every_name) {
      names = launcher_test::folder_channel_names(data);
      for (int index = 0; index < kChannelNames; ++index) names.push_back(channel_name(path_key(data), index));
    }
    return launcher_test::ListeningProcess(
        {.names = std::move(names), .stuck = false, .user = kNobody, .locked = std::nullopt});
  }

  launcher_test::ListeningProcess names_;
  HoldingProcess lock_;
};

// What stat says of the file: its device, inode, owner and mode.
struct stat identity_of(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) throw std::runtime_error("no such file: " + file.string());
  return status;
}

// What a claim that replaced a stranger's lock file leaves: a file of the player's alone in its place,
// and nothing beside it.
void expect_replaced(const fs::path& data, const struct stat& held) {
  const auto lock = data / "launcher.lock";
  const auto fresh = identity_of(lock);
  EXPECT_NE(fresh.st_ino, held.st_ino) << "a lock file of the player's took its place";
  EXPECT_EQ(fresh.st_uid, ::geteuid());
  EXPECT_EQ(fs::status(lock).permissions(), kPlayerOnly);
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(data), {}), std::vector<fs::path>{lock})
      << "no temporary file is left";
}

// A program of another user that opened the lock file while it could read it, or whose file it is,
// holds its lock for good (itself, or through a child it gave it to before it ended), and may take
// the channel's names as well. That is no launcher of the player's: a fresh lock file of the
// player's alone takes the place of the one it holds.
TEST(LauncherInstance, AnotherUsersHoldOnTheLockFileIsReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's program is started as uid nobody, which needs root";
  for (const auto& stranger : {StrangerOnTheLock{"on the player's file", false, Hold::Locker, false},
                               StrangerOnTheLock{"on their own file", true, Hold::Locker, false},
                               StrangerOnTheLock{"whose locker ended", false, Hold::EndedLocker, false},
                               StrangerOnTheLock{"and on every name", false, Hold::Locker, true}}) {
    SCOPED_TRACE(stranger.name);
    testing::ScratchDir scratch;
    const auto data = scratch / "data";
    const Stranger holding(scratch, data, stranger);
    const auto held = identity_of(data / "launcher.lock");

    auto claim = claimed(data);
    ASSERT_TRUE(claim);
    expect_replaced(data, held);
    EXPECT_FALSE(claimed(data)) << "a second start is kept out";
    // Through another path, whose channel names are free, the lock alone meets it.
    fs::create_directory_symlink(data, scratch / "link");
    EXPECT_FALSE(claimed(scratch / "link"));
  }
}

// A start of the player's in a process of its own, held back until every start of a round is
// released at once; it tells what its claim came to on `told_pipe` ('C' claimed, 'K' kept out with a
// reason, 'H' handed over, 'F' failed) and keeps its claim until it is killed.
class RacingStart {
 public:
  RacingStart(const fs::path& data, const int (&release)[2], const int (&told_pipe)[2]) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    // Released when the test closes its end of `release`, which no start may hold open.
    ::close(release[1]);
    ::close(told_pipe[0]);
    const int told = told_pipe[1];
    char go = 0;
    static_cast<void>(::read(release[0], &go, 1));
    const auto claim = LauncherInstance::claim(data);
    const char outcome = !claim ? 'F' : claim->instance ? 'C' : claim->kept_out ? 'K' : 'H';
    static_cast<void>(::write(told, &outcome, 1));
    while (true) ::pause();
  }
  ~RacingStart() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  RacingStart(const RacingStart&) = delete;
  RacingStart& operator=(const RacingStart&) = delete;

 private:
  pid_t pid_ = -1;
};

// A desktop that starts the launcher twice, or a double click, while a stranger holds the lock file
// and every channel name: the starts race to replace the file. However they interleave, exactly one
// claims the directory; the others find it held and say so.
TEST(LauncherInstance, StartsRacingToReplaceAStrangersLockMakeOneLauncher) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's program is started as uid nobody, which needs root";
  constexpr int kRounds = 8;
  constexpr int kStarts = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    testing::ScratchDir scratch;
    const auto data = scratch / "data";
    const Stranger holding(
        scratch, data, {"", false, round % 2 == 0 ? Hold::Locker : Hold::EndedLocker, true});
    const auto held = identity_of(data / "launcher.lock");
    int release[2], told[2];
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(told), 0);
    std::vector<std::unique_ptr<RacingStart>> starts;
    for (int start = 0; start < kStarts; ++start)
      starts.push_back(std::make_unique<RacingStart>(data, release, told));
    ::close(release[0]);
    ::close(told[1]);
    ::close(release[1]);  // every start reads the end of the pipe at once

    std::string outcomes;
    pollfd answer{told[0], POLLIN, 0};
    char outcome = 0;
    while (outcomes.size() < kStarts && ::poll(&answer, 1, 60000) == 1 && ::read(told[0], &outcome, 1) == 1)
      outcomes += outcome;
    ::close(told[0]);
    std::ranges::sort(outcomes);
    EXPECT_EQ(outcomes, "C" + std::string(kStarts - 1, 'K'));
    expect_replaced(data, held);
  }
}

// A directory in which nothing can be made, renamed or removed, not even by root, while it lasts.
class ImmutableDirectory {
 public:
  explicit ImmutableDirectory(const fs::path& directory)
      : directory_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    set_ = change(FS_IMMUTABLE_FL, 0);
  }
  ~ImmutableDirectory() {
    if (set_) change(0, FS_IMMUTABLE_FL);
  }
  ImmutableDirectory(const ImmutableDirectory&) = delete;
  ImmutableDirectory& operator=(const ImmutableDirectory&) = delete;

  // False where the file system has no such flag.
  bool set() const { return set_; }

 private:
  bool change(int added, int removed) const {
    int flags = 0;
    if (!directory_.valid() || ::ioctl(directory_.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = (flags | added) & ~removed;
    return ::ioctl(directory_.get(), FS_IOC_SETFLAGS, &flags) == 0;
  }

  launch_core::UniqueFd directory_;
  bool set_ = false;
};

// Where no file can be made beside it (the directory is immutable here; a read-only directory for
// a player), the stranger's hold stays: the channel decides alone, and a start it cannot guard says
// why.
TEST(LauncherInstance, AStrangersHoldThatCannotBeReplacedLeavesTheChannelToDecide) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's program is started as uid nobody, which needs root";
  for (const bool every_name : {false, true}) {
    SCOPED_TRACE(every_name ? "and on every name" : "on the lock alone");
    testing::ScratchDir scratch;
    const auto data = scratch / "data";
    const Stranger holding(scratch, data, {"", false, Hold::Locker, every_name});
    const ImmutableDirectory fixed(data);
    if (!fixed.set()) GTEST_SKIP() << "the file system has no immutable directories";

    auto claim = LauncherInstance::claim(data);
    if (every_name) {
      ASSERT_FALSE(claim) << "neither guard can be had";
      EXPECT_NE(claim.error().display().find(
                    "le dossier de données ne peut pas être gardé : launcher.lock : tenu par un programme "
                    "d'un autre utilisateur"),
                std::string::npos)
          << claim.error().display();
      continue;
    }
    ASSERT_TRUE(claim) << claim.error().display();
    ASSERT_TRUE(claim->instance) << "the start went on, guarded by the channel";
    EXPECT_FALSE(claimed(data)) << "and the channel keeps a second start out";
  }
}

// Programs of this user hold names 0, 2 and 3 of the directory and answer nobody, and the lock file
// is held: a start hands over, having waited for them about two seconds in all, not two seconds
// for the names before the lock and two more for those after it.
TEST(LauncherInstance, AllTheAskingOfAStartSharesOneDeadline) {
  testing::ScratchDir scratch;
  const auto data = scratch / "data";
  fs::create_directories(data);
  const auto identity = directory_identity(data);
  ASSERT_TRUE(identity);
  const launcher_test::ListeningProcess silent(
      {.names = {channel_name(folder_key(*identity), 0), channel_name(folder_key(*identity), 2),
                 channel_name(folder_key(*identity), 3)},
       .stuck = true,
       .user = std::nullopt,
       .locked = data / "launcher.lock"});

  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(claimed(data)) << "the directory is held";
  // The one bound of a start, with room for a slow machine; two deadlines take more than four.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3500));
}

}  // namespace
}  // namespace launcher
