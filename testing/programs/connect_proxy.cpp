// An HTTP proxy that only opens CONNECT tunnels, as a company network has one for HTTPS, on
// 127.0.0.1 at a port the system chose. It runs until killed.
//
// Its standard output is its port on the first line, then one line "tunnel HOST:PORT" for every
// tunnel, written before the client is told that the tunnel is up.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "testing/loopback_listener.hpp"

namespace {

constexpr std::size_t kMaxHead = 16 * 1024;

std::mutex output_mutex;

void report(const std::string& line) {
  const std::lock_guard lock(output_mutex);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const auto sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

int connect_to(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd >= 0 && ::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

// Copies bytes both ways until both sides have finished sending. The end of one side's data is
// passed on as the end of what the other receives, so that a server closing after its answer is
// seen as such; a broken side ends the tunnel at once.
void relay(int client, int server) {
  pollfd sides[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  const int other[2] = {server, client};
  int sending = 2;
  char buffer[64 * 1024];
  while (sending > 0 && ::poll(sides, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (sides[i].fd < 0 || sides[i].revents == 0) continue;
      const auto got = ::recv(sides[i].fd, buffer, sizeof buffer, 0);
      if (got < 0) return;
      if (got == 0) {
        ::shutdown(other[i], SHUT_WR);
        sides[i].fd = -1;
        --sending;
      } else if (!send_all(other[i], {buffer, static_cast<std::size_t>(got)})) {
        return;
      }
    }
  }
}

void refuse(int client, std::string_view status) {
  send_all(client, "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

// One client connection: its CONNECT request, then the tunnel. Bytes that came after the request's
// head belong to the tunnel.
void serve(int client) {
  std::string received;
  std::size_t head_end = std::string::npos;
  char buffer[4096];
  while ((head_end = received.find("\r\n\r\n")) == std::string::npos && received.size() < kMaxHead) {
    const auto got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string_view request_line = std::string_view(received).substr(0, received.find("\r\n"));
  const auto target_end = request_line.rfind(' ');
  const auto colon = request_line.rfind(':', target_end);
  if (head_end == std::string::npos || !request_line.starts_with("CONNECT ") || target_end <= 8 ||
      colon == std::string_view::npos || colon < 8) {
    refuse(client, "405 Method Not Allowed");
    ::close(client);
    return;
  }
  const std::string authority(request_line.substr(8, target_end - 8));
  std::string host(request_line.substr(8, colon - 8));
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  const int server = connect_to(host, std::string(request_line.substr(colon + 1, target_end - colon - 1)));
  if (server < 0) {
    refuse(client, "502 Bad Gateway");
    ::close(client);
    return;
  }
  report("tunnel " + authority);
  if (send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n") &&
      send_all(server, std::string_view(received).substr(head_end + 4))) {
    relay(client, server);
  }
  ::close(server);
  ::close(client);
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  const auto listener = testing::listen_on_loopback("connect proxy");
  report(std::to_string(listener.port));
  while (true) {
    const int client = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) std::thread(serve, client).detach();
  }
}
