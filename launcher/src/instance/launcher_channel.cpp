#include "instance/launcher_channel.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <expected>
#include <string_view>
#include <system_error>
#include <thread>

#include "instance/listener_owner.hpp"
#include "io/hash.hpp"
#include "io/process_stat.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using launch_core::UniqueFd;
using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

constexpr auto kAnswerTime = 2s;
// Later starts that may wait in the queue of a launcher that is busy for a moment.
constexpr int kQueue = 8;

struct ChannelAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

ChannelAddress channel_address(const ChannelKey& key, int index) {
  const auto name = channel_name(key, index);
  ChannelAddress channel;
  channel.address.sun_family = AF_UNIX;
  // A leading zero byte puts the name in the abstract namespace: no file, gone with its process.
  std::memcpy(channel.address.sun_path + 1, name.data(), name.size());
  channel.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return channel;
}

const sockaddr* as_address(const ChannelAddress& channel) {
  return reinterpret_cast<const sockaddr*>(&channel.address);
}

std::expected<UniqueFd, std::error_code> bind_listening(const ChannelAddress& channel) {
  UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listening.valid() || ::bind(listening.get(), as_address(channel), channel.length) != 0 ||
      ::listen(listening.get(), kQueue) != 0)
    return std::unexpected(std::error_code(errno, std::system_category()));
  return listening;
}

enum class Answer {
  Ours,        // a listener of this user: it has been asked to come to the front
  OursSilent,  // a listener of this user whose queue stayed full: not asked
  Ending,      // a launcher of this user whose window has closed: it is ending
  Stranger,    // a listener of another user
  Silent,      // its queue stayed full and the kernel does not tell whose it is
  Nobody,      // bound but not listening, or let go meanwhile
};

struct Reply {
  Answer answer = Answer::Nobody;
  UniqueFd ending{-1};  // for Ending, the connection it said so on
};

// The time left until the deadline as a socket time-out (zero would mean for ever, hence at least a
// millisecond once the deadline has passed).
timeval time_left(AskDeadline deadline) {
  const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(
      std::max<Clock::duration>(deadline - Clock::now(), 1ms));
  return {.tv_sec = static_cast<time_t>(wait.count() / 1'000'000),
          .tv_usec = static_cast<suseconds_t>(wait.count() % 1'000'000)};
}

// What a listener of this user said on the connection: an ending launcher says so at once; a
// running one closes the connection once asked to come to the front. One that has not accepted by
// the deadline (still starting, or stopped) keeps the request in its queue.
Reply hear(UniqueFd asking, pid_t listener, AskDeadline deadline) {
  const auto limit = time_left(deadline);
  if (::setsockopt(asking.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return {Answer::Ours};
  char word = 0;
  ssize_t got = 0;
  do {
    got = ::recv(asking.get(), &word, 1, 0);
  } while (got < 0 && errno == EINTR);
  // Not accepted by the deadline: a launcher still starting takes the request from its queue once it
  // listens; a stopped one does not.
  if (got < 0) return {launch_core::process_stopped(listener) ? Answer::OursSilent : Answer::Ours};
  if (got != 1 || word != kEndingWord) return {Answer::Ours};
  // The connection closes as the ending process closes its files, which may be before its lock and
  // names are let go; its process descriptor is readable only once all of them are. Opened while
  // the connection is held open, so the id cannot have been given to another process yet.
  // By its system call: Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
  UniqueFd gone(static_cast<int>(::syscall(SYS_pidfd_open, listener, 0)));
  return {Answer::Ending, gone.valid() ? std::move(gone) : std::move(asking)};
}

// Connects to a name and reads who listens on it from the connected socket's credentials, which the
// kernel fills in at connect time, before the listener accepts. Another user's listener that the
// kernel names is passed over without a connection, so its full queue costs no time.
Reply ask(const ChannelAddress& channel, std::string_view name, AskDeadline deadline) {
  const auto owner = abstract_listener_owner(name);
  if (owner && *owner != ::geteuid()) return {Answer::Stranger};
  const auto silent = owner ? Answer::OursSilent : Answer::Silent;
  UniqueFd asking(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!asking.valid()) return {silent};
  // On a full queue connect waits for room; the send time-out is what bounds that wait.
  const auto limit = time_left(deadline);
  if (::setsockopt(asking.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) return {silent};
  while (::connect(asking.get(), as_address(channel), channel.length) != 0) {
    if (errno == EINTR) continue;
    return {errno == ECONNREFUSED ? Answer::Nobody : silent};
  }
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(asking.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return {silent};
  if (credentials.uid != ::geteuid()) return {Answer::Stranger};
  return hear(std::move(asking), credentials.pid, deadline);
}

Reply ask(const ChannelKey& key, int index, AskDeadline deadline) {
  return ask(channel_address(key, index), channel_name(key, index), deadline);
}

}  // namespace

std::expected<DirectoryIdentity, std::error_code> directory_identity(const fs::path& directory) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0)
    return std::unexpected(std::error_code(errno, std::system_category()));
  if (!S_ISDIR(status.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
  return DirectoryIdentity{.device = status.st_dev, .inode = status.st_ino};
}

ChannelKey folder_key(const DirectoryIdentity& directory) {
  return {fmt::format("thornvale-launcher/{:x}/{:x}", directory.device, directory.inode)};
}

ChannelKey path_key(const fs::path& directory) {
  // Hashed: an abstract name holds 107 bytes, a path many more.
  std::error_code ec;
  auto path = fs::absolute(directory, ec).lexically_normal();
  if (ec) path = directory.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  launch_core::Sha1 hash;
  hash.update(path.native());
  return {"thornvale-launcher/path/" + hash.hex_digest()};
}

std::string channel_name(const ChannelKey& key, int index) {
  return index > 0 ? fmt::format("{}/{}", key.base, index) : key.base;
}

AskDeadline ask_deadline() {
  return Clock::now() + kAnswerTime;
}

ChannelClaim claim_channel(const ChannelKey& key, AskDeadline deadline) {
  ChannelClaim claim;
  for (int index = 0; index < kChannelNames; ++index) {
    const auto channel = channel_address(key, index);
    while (true) {
      auto bound = bind_listening(channel);
      if (bound) {
        claim.listening = std::move(*bound);
        claim.unasked = index + 1;
        return claim;
      }
      if (bound.error() != std::errc::address_in_use) {
        claim.failure = AppError(bound.error());
        claim.unasked = index;
        return claim;
      }
      auto reply = ask(key, index, deadline);
      const auto answer = reply.answer;
      if (answer == Answer::Ours || answer == Answer::OursSilent || answer == Answer::Ending) {
        claim.held_by_ours = true;
        claim.front_asked = answer == Answer::Ours;
        claim.ending = std::move(reply.ending);
        claim.unasked = index + 1;
        return claim;
      }
      if (answer == Answer::Silent) claim.passed_silent = true;
      // A launcher listens right after it binds, so a name that stays without a listener is not one.
      if (answer != Answer::Nobody || Clock::now() >= deadline) break;
      std::this_thread::sleep_for(10ms);
    }
  }
  claim.failure = AppError(app_error::Other{"aucun nom du canal du dossier n'est libre"});
  return claim;
}

FrontRequest ask_to_come_to_front(const ChannelKey& key, int first, AskDeadline deadline) {
  for (int index = first; index < kChannelNames; ++index) {
    auto reply = ask(key, index, deadline);
    if (reply.answer == Answer::Ours) return {.asked = true, .ending = UniqueFd(-1)};
    if (reply.answer == Answer::Ending) return {.asked = false, .ending = std::move(reply.ending)};
  }
  return {};
}

bool wait_for_end(const UniqueFd& ending, Clock::time_point until) {
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watched{.fd = ending.get(), .events = POLLIN, .revents = 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace launcher
