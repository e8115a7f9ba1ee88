#include "instance/directory_lock.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "io/temporary_name.hpp"

namespace launcher {
namespace {

using launch_core::UniqueFd;
using namespace std::chrono_literals;

constexpr const char* kLockName = "launcher.lock";
// Held by a start while it replaces the lock file, so that no two starts swap files at once: two
// exchanges that interleave could leave the name on a file that nobody holds. Made by the player's
// starts alone, with mode 0600, so no program of another user can open it, let alone hold it; it is
// removed once let go.
constexpr const char* kSwapName = ".launcher.lock.swap";
// Each start holds it for one look at this user's processes and a rename: a burst of starts goes
// through it well within this, even on a loaded machine.
constexpr auto kSwapWait = 10s;
// Only a start holding the swap lock renames the lock file, so a name that keeps moving under a
// start is moved by something else.
constexpr int kAttempts = 8;

AppError os_error() {
  return AppError(std::error_code(errno, std::system_category()));
}

AppError held_by_strangers() {
  return AppError(app_error::Other{"tenu par un programme d'un autre utilisateur"});
}

// Whether the name in the directory leads to the file open as `fd`.
bool names(int directory, const char* name, int fd) {
  struct stat named {}, open {};
  return ::fstatat(directory, name, &named, 0) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void keep_to_player(int file) {
  struct stat status {};
  if (::fstat(file, &status) == 0 && status.st_uid == ::geteuid() &&
      (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    static_cast<void>(::fchmod(file, S_IRUSR | S_IWUSR));
}

struct Tried {
  enum class Outcome {
    Held,    // locked, and the name still leads to the file
    Busy,    // another open file description holds it
    Moved,   // the name led elsewhere by the time it was locked: try again
    Failed,
  } outcome;
  UniqueFd file{-1};
  std::optional<AppError> failure{};
};

// Opens (making it when missing, opened but never written) and locks the file of the name. A lock
// taken on a file that the name no longer leads to guards nothing: the lock file's name moves when
// another start replaces it.
Tried try_lock(int directory, const char* name) {
  UniqueFd file(::openat(directory, name, O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (!file.valid()) return {Tried::Outcome::Failed, UniqueFd(-1), os_error()};
  keep_to_player(file.get());
  while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return {Tried::Outcome::Busy, std::move(file)};
    return {Tried::Outcome::Failed, UniqueFd(-1), os_error()};
  }
  if (!names(directory, name, file.get())) return {Tried::Outcome::Moved};
  return {Tried::Outcome::Held, std::move(file)};
}

// The swap lock of the directory, held until dropped.
class SwapLock {
 public:
  static AppResult<SwapLock> take(int directory) {
    const auto until = std::chrono::steady_clock::now() + kSwapWait;
    while (true) {
      auto tried = try_lock(directory, kSwapName);
      if (tried.outcome == Tried::Outcome::Held) return SwapLock(directory, std::move(tried.file));
      // Where no file can be made beside the lock file, none can take its place either.
      if (tried.outcome == Tried::Outcome::Failed) return app_fail(held_by_strangers());
      if (std::chrono::steady_clock::now() >= until)
        return app_fail(app_error::Other{"un autre démarrage remplace launcher.lock depuis trop longtemps"});
      if (tried.outcome == Tried::Outcome::Busy) std::this_thread::sleep_for(10ms);
    }
  }
  SwapLock(SwapLock&& other) noexcept = default;
  SwapLock& operator=(SwapLock&&) = delete;
  // Removed before it is let go: a start waiting on it finds its name gone and makes a new one.
  ~SwapLock() {
    if (held_.valid()) ::unlinkat(directory_, kSwapName, 0);
  }

 private:
  SwapLock(int directory, UniqueFd held) : directory_(directory), held_(std::move(held)) {}
  int directory_;
  UniqueFd held_;
};

// Swaps a fresh lock file of the player's, locked before it takes the name, in for `judged`, the file
// the name led to, which other users' programs alone hold. What comes out is checked to be that
// file; when it is not (something else renamed it meanwhile), it goes back in.
Tried swap_in_fresh(int directory, int judged) {
  const auto temporary = launch_core::temporary_name();
  UniqueFd fresh(::openat(directory, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (!fresh.valid()) return {Tried::Outcome::Failed, UniqueFd(-1), held_by_strangers()};
  // 0600 whatever the umask.
  if (::fchmod(fresh.get(), S_IRUSR | S_IWUSR) != 0 || ::flock(fresh.get(), LOCK_EX | LOCK_NB) != 0 ||
      ::renameat2(directory, temporary.c_str(), directory, kLockName, RENAME_EXCHANGE) != 0) {
    ::unlinkat(directory, temporary.c_str(), 0);
    return {Tried::Outcome::Failed, UniqueFd(-1), held_by_strangers()};
  }
  if (names(directory, temporary.c_str(), judged)) {
    // The strangers keep their descriptor on a file that no longer has a name.
    ::unlinkat(directory, temporary.c_str(), 0);
    return {Tried::Outcome::Held, std::move(fresh)};
  }
  // Left under its temporary name should it not go back, rather than removed: it may be someone's.
  if (::renameat2(directory, temporary.c_str(), directory, kLockName, RENAME_EXCHANGE) != 0)
    return {Tried::Outcome::Failed, UniqueFd(-1), os_error()};
  ::unlinkat(directory, temporary.c_str(), 0);
  return {Tried::Outcome::Moved};
}

DirectoryLock failed(AppError why) {
  DirectoryLock lock;
  lock.failure = std::move(why);
  return lock;
}

}  // namespace

DirectoryLock lock_directory(const std::filesystem::path& data_dir) {
  const UniqueFd directory(::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) return failed(os_error());
  std::optional<SwapLock> swapping;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto tried = try_lock(directory.get(), kLockName);
    if (tried.outcome == Tried::Outcome::Moved) continue;
    if (tried.outcome == Tried::Outcome::Busy) {
      if (auto holder = player_lock_holder(tried.file.get())) {
        DirectoryLock busy;
        busy.busy = std::move(holder);
        return busy;
      }
      // Other users' programs alone hold it. Judged anew once no other start can be swapping files,
      // then replaced.
      if (!swapping) {
        auto taken = SwapLock::take(directory.get());
        if (!taken) return failed(std::move(taken.error()));
        swapping.emplace(std::move(*taken));
        continue;
      }
      tried = swap_in_fresh(directory.get(), tried.file.get());
      if (tried.outcome == Tried::Outcome::Moved) continue;
    }
    if (tried.outcome == Tried::Outcome::Failed) return failed(std::move(*tried.failure));
    DirectoryLock held;
    held.held = std::move(tried.file);
    return held;
  }
  return failed(AppError(app_error::Other{"le nom de launcher.lock change sans cesse"}));
}

}  // namespace launcher
