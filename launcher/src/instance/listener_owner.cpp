/*
 * Finds who owns an abstract listening Unix socket by asking the kernel, over a sock_diag netlink
 * socket, for a dump of every listening AF_UNIX socket with its name and owner. send_listener_dump
 * sends that one request. abstract_listener_owner then reads the reply datagrams, using whole to
 * bound each message and owner_if_named to read each socket's attributes, until the kernel reports
 * done.
 */
#include "instance/listener_owner.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "io/unique_fd.hpp"

namespace launcher {
namespace {

using launch_core::UniqueFd;

// The request goes as one datagram: the netlink header, followed directly by the unix_diag
// request.
struct DiagRequest {
  nlmsghdr header;
  unix_diag_req request;
};

bool send_listener_dump(int netlink) {
  DiagRequest dump{};
  dump.header.nlmsg_len = sizeof dump;
  dump.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  dump.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  dump.request.sdiag_family = AF_UNIX;
  // udiag_states is a mask with one bit per state; only the listening bit is set, so connected
  // sockets are left out of the dump.
  dump.request.udiag_states = 1U << TCP_LISTEN;
  dump.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
  // A zeroed netlink address has pid 0, which addresses the kernel.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  return ::sendto(netlink, &dump, sizeof dump, 0, reinterpret_cast<const sockaddr*>(&kernel),
                  sizeof kernel) == static_cast<ssize_t>(sizeof dump);
}

// The owner that one socket's description reports, when its name is `wanted`.
std::optional<uid_t> owner_if_named(const nlmsghdr& message, const std::string& wanted) {
  const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(&message));
  // The bytes of attributes that follow the fixed unix_diag_msg.
  int left = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(sizeof *socket));
  bool named = false;
  std::optional<uid_t> owner;
  for (const auto* attribute = reinterpret_cast<const rtattr*>(socket + 1); RTA_OK(attribute, left);
       attribute = RTA_NEXT(attribute, left)) {
    const auto size = RTA_PAYLOAD(attribute);
    // The comparison includes the leading zero byte: for the name "x", wanted is the 2 bytes
    // "\0x", so a socket bound to a path never matches.
    if (attribute->rta_type == UNIX_DIAG_NAME)
      named = size == wanted.size() && std::memcmp(RTA_DATA(attribute), wanted.data(), size) == 0;
    if (attribute->rta_type == UNIX_DIAG_UID && size == sizeof(std::uint32_t)) {
      std::uint32_t uid = 0;
      std::memcpy(&uid, RTA_DATA(attribute), sizeof uid);
      owner = uid;
    }
  }
  // A matching name with no UID attribute gives none.
  return named ? owner : std::nullopt;
}

// NLMSG_OK, whose own expansion compares the unsigned length of the message with the signed count
// of bytes left.
bool whole(const nlmsghdr* message, int left) {
  return left >= static_cast<int>(sizeof(nlmsghdr)) && message->nlmsg_len >= sizeof(nlmsghdr) &&
         message->nlmsg_len <= static_cast<unsigned>(left);
}

}  // namespace

std::optional<uid_t> abstract_listener_owner(std::string_view name) {
  const UniqueFd netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!netlink.valid() || !send_listener_dump(netlink.get())) return std::nullopt;
  // The kernel reports an abstract name with its leading zero byte.
  std::string wanted(1, '\0');
  wanted += name;
  // The dump comes in several datagrams; each is read to the end, until the kernel says done.
  alignas(nlmsghdr) std::array<char, 32 * 1024> buffer;
  std::optional<uid_t> found;
  while (true) {
    const ssize_t received = ::recv(netlink.get(), buffer.data(), buffer.size(), 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return std::nullopt;
    int left = static_cast<int>(received);
    for (const auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data()); whole(message, left);
         message = NLMSG_NEXT(message, left)) {
      // A match is kept while the dump is read on to NLMSG_DONE; an error message anywhere
      // discards it.
      if (message->nlmsg_type == NLMSG_DONE) return found;
      if (message->nlmsg_type == NLMSG_ERROR) return std::nullopt;
      if (!found) found = owner_if_named(*message, wanted);
    }
  }
}

}  // namespace launcher
