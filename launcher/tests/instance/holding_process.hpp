// A process that has the data directory's lock file open, in one of the ways a lock is held (or only
// looked at) on a real system, as the player or as another user.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "child_process.hpp"

namespace launcher_test {

enum class Hold {
  Locker,       // opens the file and locks it
  EndedLocker,  // opens it; a child locks that descriptor and exits, the process keeps the lock
  ShellFlock,   // a shell's flock command on a descriptor the shell opened, then an exec of sleep
  Opener,       // has it open, without a lock: another start looking at it
  Waiter,       // waits for its lock, which someone else holds
};

class HoldingProcess {
 public:
  // Opened read-only, which is all a lock needs: a program of another user that could read the file
  // could hold it. As `user` when given, which needs root.
  HoldingProcess(const std::filesystem::path& file, Hold how, std::optional<uid_t> user = std::nullopt)
      : process_("the holding process", [&] { set_up(file, how, user); }) {}

  pid_t pid() const { return process_.pid(); }

 private:
  static void set_up(const std::filesystem::path& file, Hold how, std::optional<uid_t> user) {
    // A change of user makes a process undumpable, its /proc entries root's, until it runs a
    // program; a program the user started is not.
    if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0)) ::_exit(1);
    if (how == Hold::ShellFlock) {
      if (::dup2(ChildProcess::ready_descriptor(), 8) != 8) ::_exit(1);
      ::execl("/bin/sh", "sh", "-c", R"(exec 9<"$1" && flock 9 && echo >&8 && exec 8>&- sleep 600)", "sh",
              file.c_str(), nullptr);
      ::_exit(1);
    }
    const int held = ::open(file.c_str(), O_RDONLY);
    if (held < 0) ::_exit(1);
    if (how == Hold::Locker && ::flock(held, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
    if (how == Hold::EndedLocker) {
      const pid_t locker = ::fork();
      if (locker == 0) ::_exit(::flock(held, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
      int status = 0;
      if (::waitpid(locker, &status, 0) != locker || status != 0) ::_exit(1);
    }
    ChildProcess::set();
    if (how == Hold::Waiter) static_cast<void>(::flock(held, LOCK_EX));
  }

  ChildProcess process_;
};

}  // namespace launcher_test
