// A child process that a test sets up and that runs until the test is done with it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace launcher_test {

// Whether a child process wrote its byte on the pipe whose reading end is `ready` within half a
// minute, as it does once it is set up; the end is closed.
inline bool came_up(int ready) {
  pollfd fd{ready, POLLIN, 0};
  char byte = 0;
  const bool up = ::poll(&fd, 1, 30000) == 1 && ::read(ready, &byte, 1) == 1;
  ::close(ready);
  return up;
}

// Forks a child that runs `set_up` and then waits to be killed, which the object does when dropped.
// `set_up` ends the child itself (_exit) when it cannot be set up; the constructor throws then, naming
// `what`.
class ChildProcess {
 public:
  ChildProcess(const std::string& what, const std::function<void()>& set_up) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ready_ = ready[1];
      set_up();
      while (true) ::pause();
    }
    ::close(ready[1]);
    if (!came_up(ready[0])) {
      stop();
      throw std::runtime_error(what + " did not start");
    }
  }
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // In the child, from `set_up`: says that it is set up.
  static void set() {
    const char byte = 1;
    static_cast<void>(::write(ready_, &byte, 1));
  }
  // In the child, from `set_up`: the descriptor set() writes on, for a program it runs.
  static int ready_descriptor() { return ready_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  static inline int ready_ = -1;
  pid_t pid_ = -1;
};

}  // namespace launcher_test
