#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app_error.hpp"
#include "io/unique_fd.hpp"

namespace launcher {

// The channel of a data directory's launcher: a Unix socket in the abstract namespace, named from
// the directory. Binding a name is atomic and the kernel frees it when its process ends, so the
// channel is also a guard of the directory that needs nothing on disk.
//
// A launcher listens under two keys: the folder's identity, which every path to the folder meets,
// and the path it works by, which a folder put in the place of its own (after a backup moved it
// away, say) meets. Any program may bind any abstract name, so each key has a few names, tried in
// order: one held by another user's program is passed over. A connection is the request to come to
// the front; a holder is told apart by the credentials of the connected socket, never by its name
// alone, or, when its queue is full and it answers nobody, by the owner the kernel reports for it.
//
// A launcher whose last window has closed still holds the key while it ends (it may be waiting for
// a token answer): to a later start of its user it sends kEndingWord and keeps that connection open
// until its process ends, so that the start waits for that end rather than take it for the running
// launcher.
// A running launcher sends nothing and closes the connection once asked to come to the front.
inline constexpr int kChannelNames = 4;
inline constexpr char kEndingWord = 'E';

// What names a directory whatever the path that leads to it: a symbolic link, another spelling or a
// bind mount of the folder all give the same.
struct DirectoryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The identity of an existing directory, links followed.
std::expected<DirectoryIdentity, std::error_code> directory_identity(const std::filesystem::path& directory);

// What the names of one key are made from.
struct ChannelKey {
  std::string base;
};

// The key of the folder itself, whatever path leads to it.
ChannelKey folder_key(const DirectoryIdentity& directory);

// The key of the path a launcher works by, made absolute and normal, whatever folder is there.
ChannelKey path_key(const std::filesystem::path& directory);

// The abstract name number `index` (from 0) of the key, without its leading zero byte.
std::string channel_name(const ChannelKey& key, int index);

using AskDeadline = std::chrono::steady_clock::time_point;

// When a start that begins now stops waiting for the names in use to answer: about two seconds for
// all its asking together. A launcher answers at once, even while it is still starting, as long as
// its queue has room; one that is stopped never does.
AskDeadline ask_deadline();

struct ChannelClaim {
  // Bound and listening, or invalid when no name could be had.
  launch_core::UniqueFd listening{-1};
  // A listener of this user holds a name of the key: another launcher runs on it.
  bool held_by_ours = false;
  // That listener has been asked to come to the front; one whose queue stayed full, or whose
  // process is stopped, has not.
  bool front_asked = false;
  // A name was passed over whose listener did not answer: a launcher of this user that is stopped
  // cannot be ruled out, so this channel alone does not guard the directory.
  bool passed_silent = false;
  // Why no name was bound, when none was.
  std::optional<AppError> failure;
  // The first name not asked yet: every name before it was in use and not by a launcher of this user.
  int unasked = kChannelNames;
  // When the listener of this user is a launcher that is ending: a descriptor that becomes readable
  // once that launcher's process has ended (see wait_for_end).
  launch_core::UniqueFd ending{-1};
};

// Binds the first name of the key that is free, asking the holder of each name in use who it is on
// the way. Waits until `deadline` at most for the names that do not answer.
ChannelClaim claim_channel(const ChannelKey& key, AskDeadline deadline);

// What asking a launcher of this user to come to the front came to.
struct FrontRequest {
  // A launcher of this user that is not stopped has the request, and comes to the front once it
  // takes it (at once when it runs, once it listens when it is still starting).
  bool asked = false;
  // When that launcher is ending: as ChannelClaim::ending.
  launch_core::UniqueFd ending{-1};
};

// Asks the launcher of this user that holds the key to come to the front, through the first of its
// names from `first` on whose listener is of this user and answers. Does not wait for it to come,
// and until `deadline` at most for the names whose queue is full.
FrontRequest ask_to_come_to_front(const ChannelKey& key, int first, AskDeadline deadline);

// Waits until the ending launcher that `ending` stands for has ended (its process gone, with its
// lock and names), until `until` at most. False when it still runs then.
bool wait_for_end(const launch_core::UniqueFd& ending, std::chrono::steady_clock::time_point until);

}  // namespace launcher
