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
#include <stdexcept>

#include "listening_process.hpp"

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
  HoldingProcess(const std::filesystem::path& file, Hold how, std::optional<uid_t> user = std::nullopt) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      // A change of user makes a process undumpable, its /proc entries root's, until it runs a
      // program; a program the user started is not.
      if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0))
        ::_exit(1);
      if (how == Hold::ShellFlock) {
        if (::dup2(ready[1], 8) != 8) ::_exit(1);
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
      const char byte = 1;
      static_cast<void>(::write(ready[1], &byte, 1));
      if (how == Hold::Waiter) static_cast<void>(::flock(held, LOCK_EX));
      while (true) ::pause();
    }
    ::close(ready[1]);
    if (!came_up(ready[0])) {
      stop();
      throw std::runtime_error("the holding process did not start");
    }
  }
  ~HoldingProcess() { stop(); }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  pid_t pid() const { return pid_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
};

}  // namespace launcher_test
