#pragma once

#include <sys/types.h>

#include <istream>

namespace launcher {

// Whose lock keeps a file from being locked.
enum class LockHolder {
  Ours,     // a process of this user
  Others,   // only live processes of other users
  Unknown,  // the table cannot be read or does not list the file, or a holder cannot be known
};

// Who holds the flock on the inode, as a table in the form of the kernel's table of locks
// (/proc/locks) lists it and the holders' effective users tell. Only flock's own lines are read:
// the POSIX, open file description and lease locks that the table also lists are none of a
// launcher's. A holder whose user cannot be read (its pid is 0, gone, or hidden) may be anyone's,
// a launcher of this user's included.
LockHolder lock_holder_in(std::istream& table, ino_t inode);

// Who holds a flock on the file open as `fd`, as the kernel's table of locks tells.
LockHolder lock_holder(int fd);

}  // namespace launcher
