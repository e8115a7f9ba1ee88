#pragma once

#include <filesystem>
#include <optional>

#include "app_error.hpp"
#include "instance/lock_holder.hpp"
#include "io/unique_fd.hpp"

namespace launcher {

// The exclusive flock on the data directory's "launcher.lock", a file of the player's alone.
struct DirectoryLock {
  // Held; invalid when busy or failed.
  launch_core::UniqueFd held{-1};
  // The process of this user that holds it.
  std::optional<LockHolder> busy;
  // Why the lock cannot be had: the file cannot be made, opened or locked, or only programs of other
  // users hold it and it cannot be replaced.
  std::optional<AppError> failure;
};

// Locks the directory's lock file, making it when missing.
//
// flock needs no more than a read-only open, so anyone who may read the lock file may hold it: the
// player's own file, which earlier versions left readable by all, is narrowed to the player. Other
// users' programs that opened it before (or whose file it is) hold its lock for as long as they
// like: when they alone hold it, a fresh file of the player's, locked before it takes the name, is
// swapped in for it atomically, so that at no moment does the name lead to a file that a second
// start could lock. However many starts of the player's race to replace it, one does; the others
// find its lock held by it.
DirectoryLock lock_directory(const std::filesystem::path& data_dir);

}  // namespace launcher
