#include "launcher_instance.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "io/hash.hpp"
#include "leftover_files.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using launch_core::UniqueFd;

std::unexpected<AppError> os_fail() {
  return app_fail(std::error_code(errno, std::system_category()));
}

struct ChannelAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// The abstract socket of a data directory's launcher, named from the directory's canonical path so
// that every spelling of it meets the same launcher.
ChannelAddress channel_address(const fs::path& data_dir) {
  std::error_code ec;
  auto directory = fs::canonical(data_dir, ec);
  if (ec) directory = fs::absolute(data_dir, ec).lexically_normal();
  launch_core::Sha1 hash;
  hash.update(directory.native());
  const auto name = fmt::format("thornvale-launcher/{}", hash.hex_digest());
  ChannelAddress channel;
  channel.address.sun_family = AF_UNIX;
  // A leading zero byte puts the name in the abstract namespace: no file, gone with its process.
  std::memcpy(channel.address.sun_path + 1, name.data(), name.size());
  channel.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return channel;
}

// Until `stop` is signalled: every connection from a program of the same user asks for the front.
void serve(int listening, int stop, const std::function<void()>& come_to_front) {
  const uid_t self = ::getuid();
  while (true) {
    pollfd watched[] = {{.fd = listening, .events = POLLIN, .revents = 0},
                        {.fd = stop, .events = POLLIN, .revents = 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    const UniqueFd peer(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer.valid()) continue;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
        credentials.uid == self)
      come_to_front();
  }
}

}  // namespace

AppResult<std::optional<LauncherInstance>> LauncherInstance::claim(const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return app_fail(ec);
  // Opened, never written: a later start that finds the lock taken changes nothing on disk.
  UniqueFd lock(::open((data_dir / "launcher.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!lock.valid()) return os_fail();
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::optional<LauncherInstance>();
    return os_fail();
  }
  // Holding the directory, before any command runs, is the one moment when no write of ours can be
  // under way there.
  remove_leftover_files(data_dir);
  return std::optional<LauncherInstance>(LauncherInstance(data_dir, std::move(lock)));
}

LauncherInstance::~LauncherInstance() {
  if (!listener_.joinable()) return;
  const std::uint64_t one = 1;
  static_cast<void>(::write(stop_.get(), &one, sizeof one));
  listener_.join();
}

AppResult<void> LauncherInstance::listen(std::function<void()> come_to_front) {
  UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listening.valid()) return os_fail();
  const auto channel = channel_address(data_dir_);
  if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&channel.address), channel.length) != 0)
    return os_fail();
  if (::listen(listening.get(), 8) != 0) return os_fail();
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  if (!stop.valid()) return os_fail();
  try {
    listener_ = std::thread(
        [listening = std::move(listening), stop = stop.get(), come_to_front = std::move(come_to_front)] {
          serve(listening.get(), stop, come_to_front);
        });
  } catch (const std::system_error& e) {
    return app_fail(e.code());
  }
  stop_ = std::move(stop);
  return {};
}

void ask_to_come_to_front(const fs::path& data_dir) {
  const UniqueFd asking(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!asking.valid()) return;
  const auto channel = channel_address(data_dir);
  // The connection is the request; whether it got through changes nothing for this process.
  static_cast<void>(
      ::connect(asking.get(), reinterpret_cast<const sockaddr*>(&channel.address), channel.length));
}

}  // namespace launcher
