#pragma once

namespace launcher {

// Whose lock keeps a file from being locked.
enum class LockHolder {
  Ours,     // a process of this user
  Others,   // only processes of other users, or ones that are gone
  Unknown,  // the kernel's table of locks cannot be read, or does not list the file
};

// Who holds a lock on the file open as `fd`, as the kernel's table of locks (/proc/locks) and the
// holders' effective users tell.
LockHolder lock_holder(int fd);

}  // namespace launcher
