// A program that listens on abstract socket names and may hold a lock file, started for the tests
// of the directory's guards: another user's (uid nobody, which needs root to start) or one of this
// user's.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "instance/launcher_channel.hpp"

namespace launcher_test {

// Every channel name of the data directory's folder, which is made for them when missing: what a
// stranger takes to keep the launcher off its channel.
inline std::vector<std::string> folder_channel_names(const std::filesystem::path& data_dir) {
  std::filesystem::create_directories(data_dir);
  const auto identity = launcher::directory_identity(data_dir);
  if (!identity) throw std::runtime_error("the data directory has no identity");
  std::vector<std::string> names;
  for (int index = 0; index < launcher::kChannelNames; ++index)
    names.push_back(launcher::channel_name(launcher::folder_key(*identity), index));
  return names;
}

// Whether a child process wrote its byte on the pipe whose reading end is `ready` within half a
// minute, as it does once it is set up; the end is closed.
inline bool came_up(int ready) {
  pollfd fd{ready, POLLIN, 0};
  char byte = 0;
  const bool up = ::poll(&fd, 1, 30000) == 1 && ::read(ready, &byte, 1) == 1;
  ::close(ready);
  return up;
}

struct Listening {
  std::vector<std::string> names;
  // Its queue is full and stays full, so a connect to it waits for room that never comes.
  bool stuck = false;
  // Runs as this user instead of the test's.
  std::optional<uid_t> user;
  // A file it opens (as `user`) and holds an exclusive flock on, as a launcher holds its lock file.
  std::optional<std::filesystem::path> locked;
};

class ListeningProcess {
 public:
  explicit ListeningProcess(const Listening& what) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::pair<sockaddr_un, socklen_t>> addresses;
    for (const auto& name : what.names) {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      addresses.emplace_back(address,
                             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (what.user && (::setgid(*what.user) != 0 || ::setuid(*what.user) != 0)) ::_exit(1);
      if (what.locked) {
        // Read-only is enough for flock: anyone who may read the file may hold it.
        const int lock = ::open(what.locked->c_str(), O_RDONLY | O_CREAT, 0644);
        if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
      }
      for (const auto& [address, length] : addresses) {
        const auto* raw = reinterpret_cast<const sockaddr*>(&address);
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listening, raw, length) != 0 || ::listen(listening, 0) != 0) ::_exit(1);
        // With a queue of length 0, one connection that is never accepted fills it.
        if (what.stuck && ::connect(::socket(AF_UNIX, SOCK_STREAM, 0), raw, length) != 0) ::_exit(1);
      }
      const char byte = 1;
      static_cast<void>(::write(ready[1], &byte, 1));
      while (true) ::pause();
    }
    ::close(ready[1]);
    if (!came_up(ready[0])) {
      stop();
      throw std::runtime_error("the listening process did not start");
    }
  }
  ~ListeningProcess() { stop(); }
  ListeningProcess(const ListeningProcess&) = delete;
  ListeningProcess& operator=(const ListeningProcess&) = delete;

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
