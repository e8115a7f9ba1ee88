#include "java/probe.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "io/unique_fd.hpp"
#include "utils/spawn_setup.hpp"

extern char** environ;

namespace launcher {
namespace {

using launch_core::SpawnSetup;
using launch_core::UniqueFd;

// Started with input from /dev/null and output and error both into `output`.
bool spawn_probe(pid_t& pid, int output) {
  SpawnSetup setup;
  bool ready =
      setup.error() == 0 &&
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
bool drain(int fd) {
  std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno != EINTR) return false;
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

std::optional<std::string> probe_java() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);

  pid_t pid = 0;
  if (!spawn_probe(pid, write_end.get())) return std::nullopt;
  // Only the child may hold the writing end, or the reading below would never see its end.
  write_end.close();
  const bool read_all = drain(read_end.get());
  // Closed before the wait, so that a program still writing after a failed read ends instead of
  // blocking on a full pipe.
  read_end.close();
  const bool succeeded = exited_with_success(pid);
  if (!read_all || !succeeded) return std::nullopt;
  return "java";
}

}  // namespace launcher
