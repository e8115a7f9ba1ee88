#include "instance/launcher_instance.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "instance/directory_lock.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using launch_core::UniqueFd;

AppError os_error() {
  return AppError(std::error_code(errno, std::system_category()));
}

std::string unguarded_reason(const DirectoryLock& lock, const ChannelClaim& channel) {
  const auto channel_reason =
      channel.passed_silent
          ? std::string("un nom du canal du dossier est tenu par un programme qui ne répond pas")
          : channel.failure->display();
  return fmt::format("le dossier de données ne peut pas être gardé : launcher.lock : {} ; {}",
                     lock.failure->display(), channel_reason);
}

// Why a start opens no window when a launcher of this user holds the directory but was not asked to
// the front.
constexpr const char* kSilentLauncher =
    "un launcher de cet utilisateur tient le dossier de données mais ne répond pas (il est peut-être arrêté)";

std::string held_lock_reason(const LockHolder& holder) {
  return fmt::format("launcher.lock est tenu par le processus {} ({}) de cet utilisateur, qui ne peut pas "
                     "être mis au premier plan",
                     holder.pid, holder.name);
}

// What a start does when a launcher of this user holds the key: one that is ending is given back to
// be waited for; one that did not answer is asked to the front by its later names (a stopped
// launcher, or a program beside the launcher that listens on a later name).
FrontRequest hand_over(ChannelClaim& claim, const ChannelKey& key, AskDeadline deadline) {
  if (claim.ending.valid() || claim.front_asked)
    return {.asked = claim.front_asked, .ending = std::move(claim.ending)};
  return ask_to_come_to_front(key, claim.unasked, deadline);
}

// A start that opens no window: the launcher that was asked to the front, or why none could be.
Claim handed_over(FrontRequest request, UniqueFd& ending, std::string why_not) {
  ending = std::move(request.ending);
  if (request.asked || ending.valid()) return {};
  return {.instance = std::nullopt, .kept_out = std::move(why_not)};
}

// Until `stop` is signalled: every connection from a program of the same user, on either listening
// socket (an invalid one is left out by poll), asks for the front. Once `ending` is signalled, each
// is told that this launcher ends instead, and kept open until the process ends: the start knows
// this process by it.
void serve(int listening, int listening_by_path, int stop, int ending,
           const std::function<void()>& come_to_front) {
  const uid_t self = ::geteuid();
  bool is_ending = false;
  std::vector<UniqueFd> told_ending;
  while (true) {
    pollfd watched[] = {{.fd = stop, .events = POLLIN, .revents = 0},
                        {.fd = is_ending ? -1 : ending, .events = POLLIN, .revents = 0},
                        {.fd = listening, .events = POLLIN, .revents = 0},
                        {.fd = listening_by_path, .events = POLLIN, .revents = 0}};
    if (::poll(watched, 4, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[0].revents != 0) return;
    // Taken before the connections that came with it: a start after the end began is never sent
    // away to a window that is gone.
    if (watched[1].revents != 0) is_ending = true;
    for (const auto& ready : std::span(watched).subspan(2)) {
      if (ready.revents == 0) continue;
      UniqueFd peer(::accept4(ready.fd, nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer.valid()) continue;
      ucred credentials{};
      socklen_t size = sizeof credentials;
      if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
          credentials.uid != self)
        continue;
      if (!is_ending) {
        come_to_front();
      } else if (::send(peer.get(), &kEndingWord, 1, MSG_NOSIGNAL) == 1) {
        told_ending.push_back(std::move(peer));
      }
    }
  }
}

}  // namespace

AppResult<Claim> LauncherInstance::claim(const fs::path& data_dir, std::chrono::seconds ending_wait) {
  const auto until = std::chrono::steady_clock::now() + ending_wait;
  while (true) {
    UniqueFd ending(-1);
    auto claimed = claim_once(data_dir, ending);
    if (!ending.valid()) return claimed;
    // It writes what it holds before it ends, so nothing of the directory is read before then.
    if (!wait_for_end(ending, until))
      return Claim{.instance = std::nullopt,
                   .kept_out = fmt::format("un launcher de cet utilisateur se ferme encore après {} s d'attente",
                                           ending_wait.count())};
  }
}

AppResult<Claim> LauncherInstance::claim_once(const fs::path& data_dir, UniqueFd& ending) {
  // The channel is named from the directory itself, which must therefore exist; a directory that
  // cannot be made holds no launcher, and setup says why it cannot be made.
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec)
    return Claim{.instance = LauncherInstance(UniqueFd(-1), UniqueFd(-1), UniqueFd(-1)), .kept_out = std::nullopt};
  const auto identity = directory_identity(data_dir);
  if (!identity) return app_fail(identity.error());
  // One deadline for all the asking of this start, however many names it asks.
  const auto deadline = ask_deadline();
  // The channel first: a later start that meets the running launcher there touches nothing on disk,
  // not even where the lock file was deleted under it.
  const auto folder = folder_key(*identity);
  auto channel = claim_channel(folder, deadline);
  if (channel.held_by_ours) return handed_over(hand_over(channel, folder, deadline), ending, kSilentLauncher);
  // A launcher whose folder was moved away goes on working by its path, in whatever folder is there
  // now: this one. Without a free name of the path the folder's guards still hold.
  const auto path = path_key(data_dir);
  auto by_path = claim_channel(path, deadline);
  if (by_path.held_by_ours) return handed_over(hand_over(by_path, path, deadline), ending, kSilentLauncher);
  auto lock = lock_directory(data_dir);
  if (lock.busy) {
    // The holder answers on a name not asked yet, or not at all; this start's own names are let go.
    channel.listening = UniqueFd(-1);
    by_path.listening = UniqueFd(-1);
    return handed_over(ask_to_come_to_front(folder, channel.unasked, deadline), ending,
                       held_lock_reason(*lock.busy));
  }
  // Without the lock, the channel guards only when no name it passed over may be a stopped launcher.
  if (!lock.held.valid() && (!channel.listening.valid() || channel.passed_silent))
    return app_fail(app_error::Other{unguarded_reason(lock, channel)});
  return Claim{.instance = LauncherInstance(std::move(lock.held), std::move(channel.listening),
                                            std::move(by_path.listening)),
               .kept_out = std::nullopt};
}

LauncherInstance::~LauncherInstance() {
  if (!listener_.joinable()) return;
  const std::uint64_t one = 1;
  static_cast<void>(::write(stop_.get(), &one, sizeof one));
  listener_.join();
}

AppResult<void> LauncherInstance::listen(std::function<void()> come_to_front) {
  if (!listening_.valid() && !listening_by_path_.valid()) return {};
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  UniqueFd ending(::eventfd(0, EFD_CLOEXEC));
  if (!stop.valid() || !ending.valid()) return app_fail(os_error());
  try {
    listener_ =
        std::thread([listening = listening_.get(), listening_by_path = listening_by_path_.get(),
                     stop = stop.get(), ending = ending.get(), come_to_front = std::move(come_to_front)] {
          serve(listening, listening_by_path, stop, ending, come_to_front);
        });
  } catch (const std::system_error& e) {
    return app_fail(e.code());
  }
  stop_ = std::move(stop);
  ending_ = std::move(ending);
  return {};
}

void LauncherInstance::end() {
  if (!ending_.valid()) return;
  const std::uint64_t one = 1;
  static_cast<void>(::write(ending_.get(), &one, sizeof one));
}

}  // namespace launcher
