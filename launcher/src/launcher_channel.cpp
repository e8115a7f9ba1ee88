#include "launcher_channel.hpp"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <expected>
#include <system_error>
#include <thread>

#include "io/hash.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using launch_core::UniqueFd;
using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// How long a start waits for the names in use to answer, all of them together. A launcher answers
// at once, even while it is still starting, as long as its queue has room; one that is stopped
// never does.
constexpr auto kAnswerTime = 2s;
// Later starts that may wait in the queue of a launcher that is busy for a moment.
constexpr int kQueue = 8;

struct ChannelAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

ChannelAddress channel_address(const fs::path& data_dir, int index) {
  const auto name = channel_name(data_dir, index);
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
  Ours,      // a listener of this user: it has been asked to come to the front
  Stranger,  // a listener of another user
  Silent,    // its queue stayed full: nobody can tell whose it is
  Nobody,    // bound but not listening, or let go meanwhile
};

// Connects to a name and reads who listens on it from the connected socket's credentials, which the
// kernel fills in at connect time, before the listener accepts.
Answer ask(const ChannelAddress& channel, Clock::time_point deadline) {
  const UniqueFd asking(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!asking.valid()) return Answer::Silent;
  // On a full queue connect waits for room; the send time-out is what bounds that wait (zero would
  // mean for ever, hence at least a millisecond once the deadline has passed).
  const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(
      std::max<Clock::duration>(deadline - Clock::now(), 1ms));
  const timeval limit{.tv_sec = static_cast<time_t>(wait.count() / 1'000'000),
                      .tv_usec = static_cast<suseconds_t>(wait.count() % 1'000'000)};
  if (::setsockopt(asking.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) return Answer::Silent;
  while (::connect(asking.get(), as_address(channel), channel.length) != 0) {
    if (errno == EINTR) continue;
    return errno == ECONNREFUSED ? Answer::Nobody : Answer::Silent;
  }
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(asking.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return Answer::Silent;
  return credentials.uid == ::geteuid() ? Answer::Ours : Answer::Stranger;
}

}  // namespace

std::string channel_name(const fs::path& data_dir, int index) {
  // Weakly: the very first start names the directory before making it, and must meet the next.
  std::error_code ec;
  auto directory = fs::weakly_canonical(fs::absolute(data_dir, ec), ec);
  if (ec) directory = fs::absolute(data_dir, ec).lexically_normal();
  launch_core::Sha1 hash;
  hash.update(directory.native());
  auto name = fmt::format("thornvale-launcher/{}", hash.hex_digest());
  if (index > 0) name += fmt::format("/{}", index);
  return name;
}

ChannelClaim claim_channel(const fs::path& data_dir) {
  ChannelClaim claim;
  const auto deadline = Clock::now() + kAnswerTime;
  for (int index = 0; index < kChannelNames; ++index) {
    const auto channel = channel_address(data_dir, index);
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
      const auto answer = ask(channel, deadline);
      if (answer == Answer::Ours) {
        claim.held_by_ours = true;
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

void ask_to_come_to_front(const fs::path& data_dir, int first) {
  const auto deadline = Clock::now() + kAnswerTime;
  for (int index = first; index < kChannelNames; ++index)
    if (ask(channel_address(data_dir, index), deadline) == Answer::Ours) return;
}

}  // namespace launcher
