#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app_error.hpp"
#include "io/unique_fd.hpp"

namespace launcher {

// The channel of a data directory's launcher: a Unix socket in the abstract namespace, named from
// the directory. Binding a name is atomic and the kernel frees it when its process ends, so the
// channel is also a guard of the directory that needs nothing on disk.
//
// Any program may bind any abstract name, so the directory has a few names, tried in order: one
// held by another user's program is passed over. A connection is the request to come to the front;
// a holder is told apart by the credentials of the connected socket, never by its name alone.
inline constexpr int kChannelNames = 4;

// The abstract name number `index` (from 0) of the directory, without its leading zero byte; every
// spelling of the directory gives the same names.
std::string channel_name(const std::filesystem::path& data_dir, int index);

struct ChannelClaim {
  // Bound and listening, or invalid when no name could be had.
  launch_core::UniqueFd listening{-1};
  // Another launcher of this user holds the directory and has been asked to come to the front.
  bool held_by_ours = false;
  // A name was passed over whose listener did not answer: a launcher of this user that is stopped
  // cannot be ruled out, so this channel alone does not guard the directory.
  bool passed_silent = false;
  // Why no name was bound, when none was.
  std::optional<AppError> failure;
  // The first name not asked yet: every name before it was in use and not by a launcher of this user.
  int unasked = kChannelNames;
};

// Binds the first name of the directory that is free, asking the holder of each name in use who it
// is on the way. Waits about two seconds at most for the names that do not answer.
ChannelClaim claim_channel(const std::filesystem::path& data_dir);

// Asks the launcher of this user that holds the directory to come to the front, through the first
// of its names from `first` on whose listener is of this user. Does not wait for it to answer, and
// at most about two seconds for the names whose queue is full.
void ask_to_come_to_front(const std::filesystem::path& data_dir, int first = 0);

}  // namespace launcher
