#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app_error.hpp"
#include "end_bound.hpp"
#include "instance/launcher_channel.hpp"
#include "io/unique_fd.hpp"

namespace launcher {

// A start's claim of the data directory (below).
struct Claim;

// The one launcher of a data directory. Two launchers on the same directory would share its
// stores, its mods and its game; the second one started hands over to the first instead.
//
// Two guards, both released by the kernel however the process ends, so a launcher that was killed
// never blocks the next start: the directory's channel (launcher_channel.hpp), whose listener brings
// the window to the front, and an exclusive flock on "launcher.lock" in the directory, a file of the
// player's alone. Each covers a fault of the other: the lock file may be impossible to make or lock,
// deleted while its launcher runs, or held by another user's program that opened it before it was
// the player's alone, where no file of the player's can take its place; the channel's names may be
// taken by another user's programs.
//
// The channel also answers under the name of the path the launcher works by: a folder moved away
// under it, and another made in its place, would otherwise let a second launcher work by the same
// path.
class LauncherInstance {
 public:
  // How long a start waits for a launcher that is ending: its whole end, and some margin.
  static constexpr std::chrono::seconds kEndingWait = kEndBound + std::chrono::seconds(5);

  // Claims the data directory (making it when missing): the claim, or none when another launcher of
  // this user holds it (and has been asked to come to the front when it can be). Waits about two
  // seconds at most in all for the names in use to answer. A launcher of this user that is ending
  // is waited for, until `ending_wait` at most, and the claim made anew once it has ended. An error
  // when neither guard can be had. A directory that cannot be made gives a claim without any guard:
  // nothing can run there, and setup says why.
  static AppResult<Claim> claim(const std::filesystem::path& data_dir,
                                std::chrono::seconds ending_wait = kEndingWait);

  LauncherInstance(LauncherInstance&&) = default;
  LauncherInstance& operator=(LauncherInstance&&) = delete;
  ~LauncherInstance();

  // True when every name of the channel was taken, under the folder's identity and under its path:
  // this launcher is guarded by its lock file alone and a later start cannot bring it to the front.
  bool guarded_by_lock_alone() const {
    return lock_.valid() && !listening_.valid() && !listening_by_path_.valid();
  }

  // Calls `come_to_front` on a thread of its own for each later start on the same directory or path,
  // until the claim is dropped or end() is called. Does nothing without a channel.
  AppResult<void> listen(std::function<void()> come_to_front);

  // This launcher is ending (its last window has closed): from now on each later start is told so
  // and waits until this process has ended, rather than be sent away. Any thread.
  void end();

 private:
  // One claim: as claim, except that a launcher of this user that is ending is not waited for but
  // given in `ending`, the connection on which it said so.
  static AppResult<Claim> claim_once(const std::filesystem::path& data_dir, launch_core::UniqueFd& ending);

  LauncherInstance(launch_core::UniqueFd lock, launch_core::UniqueFd listening,
                   launch_core::UniqueFd listening_by_path)
      : lock_(std::move(lock)),
        listening_(std::move(listening)),
        listening_by_path_(std::move(listening_by_path)) {}

  launch_core::UniqueFd lock_;
  launch_core::UniqueFd listening_;
  launch_core::UniqueFd listening_by_path_;
  launch_core::UniqueFd stop_{-1};
  launch_core::UniqueFd ending_{-1};
  std::thread listener_;
};

struct Claim {
  // This start's own: it goes on to open its window.
  std::optional<LauncherInstance> instance;
  // Without one: why no launcher of this user could be brought forward, or none when one was asked
  // to come to the front.
  std::optional<std::string> kept_out;
};

}  // namespace launcher
