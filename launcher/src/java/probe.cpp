#include "java/probe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "io/unique_fd.hpp"
#include "utils/spawn_setup.hpp"

extern char** environ;

namespace launcher {
namespace {

using namespace std::chrono_literals;
using launch_core::SpawnSetup;
using launch_core::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultTimeout = 15s;
// How often the end of a probe that closed its output is looked for.
constexpr std::chrono::milliseconds kExitStep = 5ms;

std::atomic<std::chrono::milliseconds::rep> timeout_ms{kDefaultTimeout.count()};

std::chrono::milliseconds left_until(Clock::time_point deadline) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()), 0ms);
}

// Started with input from /dev/null and output and error both into `output`, as the leader of a
// process group of its own, so that ending it also ends whatever it started.
bool spawn_probe(pid_t& pid, int output) {
  SpawnSetup setup(POSIX_SPAWN_SETPGROUP);
  bool ready =
      setup.error() == 0 && ::posix_spawnattr_setpgroup(setup.attributes(), 0) == 0 &&
      ::posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
      ::posix_spawn_file_actions_adddup2(setup.actions(), output, STDOUT_FILENO) == 0 &&
      ::posix_spawn_file_actions_adddup2(setup.actions(), output, STDERR_FILENO) == 0;
  std::string program = "java";
  std::string option = "-version";
  std::array<char*, 3> argv{program.data(), option.data(), nullptr};
  // posix_spawnp searches the PATH this process has now, which the play run may have extended.
  return ready && ::posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(),
                                 environ) == 0;
}

// Reads until the other end is closed, so that a chatty program never blocks on a full pipe.
// False on a read error or when the deadline passes first.
bool drain(int fd, Clock::time_point deadline) {
  std::array<char, 4096> buffer{};
  while (true) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left_until(deadline).count()));
    if (polled == 0) return false;
    if (polled < 0) {
      if (errno != EINTR) return false;
      continue;
    }
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
  }
}

// Whether the probe has ended by the deadline. It is left unreaped, so that its process group
// cannot vanish, and its number be reused, before the group is ended.
bool ended_by(pid_t pid, Clock::time_point deadline) {
  while (true) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      if (info.si_pid == pid) return true;
    } else if (errno != EINTR) {
      return false;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::min(kExitStep, left_until(deadline)));
  }
}

bool exited_with_success(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::chrono::milliseconds java_probe_timeout() {
  return std::chrono::milliseconds(timeout_ms.load(std::memory_order_relaxed));
}

void set_java_probe_timeout_for_tests(std::chrono::milliseconds timeout) {
  timeout_ms.store(timeout.count(), std::memory_order_relaxed);
}

std::optional<std::string> probe_java() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);

  const auto deadline = Clock::now() + java_probe_timeout();
  pid_t pid = 0;
  if (!spawn_probe(pid, write_end.get())) return std::nullopt;
  // Only the child may hold the writing end, or the reading below would never see its end.
  write_end.close();
  const bool read_all = drain(read_end.get(), deadline);
  // Closed before the wait, so that a program still writing after a failed read ends instead of
  // blocking on a full pipe.
  read_end.close();
  const bool answered = read_all && ended_by(pid, deadline);
  // A probe that hangs, or left something of its own holding its output, is ended with all it
  // started: nothing of a probe may outlive it.
  if (!answered) ::kill(-pid, SIGKILL);
  const bool succeeded = exited_with_success(pid);
  if (!answered || !succeeded) return std::nullopt;
  return "java";
}

}  // namespace launcher
