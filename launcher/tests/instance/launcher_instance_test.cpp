#include "instance/launcher_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "listening_process.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

std::optional<LauncherInstance> claimed(const fs::path& data_dir) {
  auto claim = LauncherInstance::claim(data_dir);
  EXPECT_TRUE(claim) << claim.error().display();
  return claim ? std::move(*claim) : std::nullopt;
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

// A process that holds a flock on the file through a descriptor it was given, the process that took
// the lock having ended and been reaped: the kernel's table names the ended locker, whose user
// cannot be known. Both ways end in `sleep`, once the locker is reaped.
class LockOfAnEndedLocker {
 public:
  enum class Way {
    ShellFlock,  // a shell's flock command on a descriptor it opened, then an exec
    ForkedChild  // a child locks the descriptor it inherited and ends, its parent keeps it
  };

  LockOfAnEndedLocker(const fs::path& file, Way way) : file_(file) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (way == Way::ShellFlock)
      ::execl("/bin/sh", "sh", "-c", R"(exec 9>>"$1" && flock 9 && exec sleep 600)", "sh", file.c_str(),
              nullptr);
    const int lock = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
    const pid_t locker = ::fork();
    if (locker == 0) ::_exit(::flock(lock, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    int status = 0;
    if (lock >= 0 && ::waitpid(locker, &status, 0) == locker && status == 0)
      ::execlp("sleep", "sleep", "600", nullptr);
    ::_exit(1);
  }
  ~LockOfAnEndedLocker() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  LockOfAnEndedLocker(const LockOfAnEndedLocker&) = delete;
  LockOfAnEndedLocker& operator=(const LockOfAnEndedLocker&) = delete;

  // True once the holder sleeps with the file locked, within a bound for a slow machine; false
  // when it ended.
  bool held() const {
    for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(20ms)) {
      if (::waitpid(pid_, nullptr, WNOHANG) != 0) return false;
      std::string command;
      std::getline(std::ifstream("/proc/" + std::to_string(pid_) + "/comm"), command);
      if (command != "sleep") continue;
      const launch_core::UniqueFd probe(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
      return probe.valid() && ::flock(probe.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    return false;
  }

 private:
  fs::path file_;
  pid_t pid_ = -1;
};

// Whoever holds such a lock may be a launcher of the player's: a start hands over, within the
// guard's bound, rather than run beside it.
TEST(LauncherInstance, ALockWhoseLockerEndedKeepsAStartOut) {
  for (const auto way : {LockOfAnEndedLocker::Way::ShellFlock, LockOfAnEndedLocker::Way::ForkedChild}) {
    SCOPED_TRACE(way == LockOfAnEndedLocker::Way::ShellFlock ? "a shell's flock" : "a forked child's");
    testing::ScratchDir scratch;
    const auto data = scratch / "data";
    fs::create_directories(data);
    {
      const LockOfAnEndedLocker holder(data / "launcher.lock", way);
      ASSERT_TRUE(holder.held());
      const auto started = std::chrono::steady_clock::now();
      EXPECT_FALSE(claimed(data)) << "the lock is held";
      EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    }
    EXPECT_TRUE(claimed(data)) << "and free once its holder ends";
  }
}

struct StrangerOnTheLock {
  const char* name;
  bool file_is_theirs;  // their own file, which the player may open as well
  bool every_name;      // they listen on every channel name of the folder too
};

// Another user's program (uid nobody) holding the lock file of the data directory, which it opens
// read-only: the file is made readable by others first, as earlier versions left it, or theirs. It
// listens on every channel name of the folder too when `every_name`. The directories on the way are
// opened to others, so that it can reach the file.
launcher_test::ListeningProcess stranger_holding(const testing::ScratchDir& scratch, const fs::path& data,
                                                 bool file_is_theirs, bool every_name) {
  fs::permissions(scratch.path(), fs::perms(0755));
  const auto lock = data / "launcher.lock";
  fs::create_directories(data);
  std::ofstream{lock};
  fs::permissions(lock, fs::perms(file_is_theirs ? 0666 : 0644));
  if (file_is_theirs && ::chown(lock.c_str(), kNobody, kNobody) != 0)
    throw std::runtime_error("the lock file cannot be given to nobody");
  auto names = every_name ? launcher_test::folder_channel_names(data) : std::vector<std::string>{};
  return launcher_test::ListeningProcess(
      {.names = std::move(names), .stuck = false, .user = kNobody, .locked = lock});
}

// A program of another user that opened the lock file while it could read it, or whose file it is,
// holds its lock for good, and may take the channel's names as well. That is no launcher of the
// player's: a fresh lock file of the player's alone takes the place of the one it holds.
TEST(LauncherInstance, AnotherUsersHoldOnTheLockFileIsReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's program is started as uid nobody, which needs root";
  for (const auto& stranger : {StrangerOnTheLock{"on the player's file", false, false},
                               StrangerOnTheLock{"on their own file", true, false},
                               StrangerOnTheLock{"and on every name", false, true}}) {
    SCOPED_TRACE(stranger.name);
    testing::ScratchDir scratch;
    const auto data = scratch / "data";
    const auto lock = data / "launcher.lock";
    const auto holding = stranger_holding(scratch, data, stranger.file_is_theirs, stranger.every_name);
    struct stat held {};
    ASSERT_EQ(::stat(lock.c_str(), &held), 0);

    auto claim = claimed(data);
    ASSERT_TRUE(claim);
    struct stat fresh {};
    ASSERT_EQ(::stat(lock.c_str(), &fresh), 0);
    EXPECT_NE(fresh.st_ino, held.st_ino) << "a lock file of the player's took its place";
    EXPECT_EQ(fresh.st_uid, ::geteuid());
    EXPECT_EQ(fs::status(lock).permissions(), kPlayerOnly);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(data), {}), std::vector<fs::path>{lock})
        << "no temporary file is left";
    EXPECT_FALSE(claimed(data)) << "a second start is kept out";
    // Through another path, whose channel names are free, the lock alone meets it.
    fs::create_directory_symlink(data, scratch / "link");
    EXPECT_FALSE(claimed(scratch / "link"));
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
    const auto holding = stranger_holding(scratch, data, false, every_name);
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
    ASSERT_TRUE(*claim) << "the start went on, guarded by the channel";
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
