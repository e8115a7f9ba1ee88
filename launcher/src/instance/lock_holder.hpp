#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace launcher {

// A process of this user that holds a flock on a file.
struct LockHolder {
  pid_t pid = 0;
  std::string name;  // its command name, as the kernel keeps it
};

// The process of this user holding the flock on the file open as `fd`: one with a descriptor on the
// file whose open file description holds the lock, as that process's /proc/<pid>/fdinfo lists it.
// None when no process of this user holds it: the lock is other users' alone.
//
// Read from this user's own processes, which hidepid never hides from their owner, not from the
// kernel's table of locks: the table names the process that took the lock, which may have ended
// while a descriptor it passed on (to a child, across an exec) keeps the lock, or may be out of
// sight. A process of this user whose descriptors cannot be read (one made undumpable) is no
// launcher, and passed over.
std::optional<LockHolder> player_lock_holder(int fd);

}  // namespace launcher
