#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "app_error.hpp"
#include "io/unique_fd.hpp"

namespace launcher {

// The one launcher of a data directory. Two launchers on the same directory would share its
// stores, its mods and its game; the second one started hands over to the first instead.
//
// The claim is an exclusive flock on "launcher.lock" in the data directory, held for the life of
// the process: the kernel releases it when the process ends, however it ends, so a launcher that
// was killed never blocks the next start. The first launcher listens on a Unix socket in the
// abstract namespace, named from the directory, whose every connection asks it to come to the
// front; nothing of it is on disk either.
class LauncherInstance {
 public:
  // Claims the data directory (making it when missing) and removes the temporary files that a
  // killed launcher left there (remove_leftover_files): the claim, or none when another launcher
  // holds it. Io when the directory or the lock file cannot be made or locked.
  static AppResult<std::optional<LauncherInstance>> claim(const std::filesystem::path& data_dir);

  LauncherInstance(LauncherInstance&&) = default;
  LauncherInstance& operator=(LauncherInstance&&) = delete;
  ~LauncherInstance();

  // Calls `come_to_front` on a thread of its own for each later start on the same directory, until
  // the claim is dropped. Io when the socket cannot be made (another user's program holding the
  // name, for one): the launcher then runs without hearing later starts.
  AppResult<void> listen(std::function<void()> come_to_front);

 private:
  LauncherInstance(std::filesystem::path data_dir, launch_core::UniqueFd lock)
      : data_dir_(std::move(data_dir)), lock_(std::move(lock)) {}

  std::filesystem::path data_dir_;
  launch_core::UniqueFd lock_;
  launch_core::UniqueFd stop_{-1};
  std::thread listener_;
};

// Asks the launcher that holds the data directory to come to the front. Does not wait: one that is
// still starting and not listening yet shows its window anyway.
void ask_to_come_to_front(const std::filesystem::path& data_dir);

}  // namespace launcher
