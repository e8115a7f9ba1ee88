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

#include "child_process.hpp"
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
  explicit ListeningProcess(const Listening& what) : process_("the listening process", [&] { set_up(what); }) {}

  pid_t pid() const { return process_.pid(); }

 private:
  static void set_up(const Listening& what) {
    std::vector<std::pair<sockaddr_un, socklen_t>> addresses;
    for (const auto& name : what.names) {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      addresses.emplace_back(address,
                             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    }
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
    ChildProcess::set();
  }

  ChildProcess process_;
};

}  // namespace launcher_test
