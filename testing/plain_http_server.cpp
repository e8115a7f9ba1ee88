/*
 * Keeps each request's raw text under a mutex and answers every connection with a fixed 200 reply.
 * The accepting thread calls answer itself, so connections are served one after another on that
 * thread. received copies the list under the same lock.
 */
#include "testing/plain_http_server.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "testing/loopback_listener.hpp"

namespace testing {

struct PlainHttpServer::Impl {
  mutable std::mutex mutex;
  std::vector<std::string> requests;
  // One connection at a time, one request each: enough to catch a client that should never come.
  AcceptingThread thread{"plain HTTP server", [this](int fd) { answer(fd); }};

  void answer(int fd) {
    std::string text;
    char buffer[4096];
    pollfd reading{fd, POLLIN, 0};
    // Reads until the end of the head appears, the peer closes, or a second passes with no data.
    // Body bytes that arrived in the same reads are kept too.
    while (text.find("\r\n\r\n") == std::string::npos && poll(&reading, 1, 1000) > 0) {
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      text.append(buffer, static_cast<size_t>(got));
    }
    {
      std::lock_guard lock(mutex);
      requests.push_back(text);
    }
    // The Connection: close header and the close that follows mean a client must connect again for
    // each request.
    constexpr std::string_view reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    static_cast<void>(send(fd, reply.data(), reply.size(), MSG_NOSIGNAL));
    close(fd);
  }
};

PlainHttpServer::PlainHttpServer() : impl_(std::make_unique<Impl>()) {}
PlainHttpServer::~PlainHttpServer() = default;

std::string PlainHttpServer::url(std::string_view path) const {
  return fmt::format("http://127.0.0.1:{}{}", impl_->thread.port(), path);
}

std::vector<std::string> PlainHttpServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace testing
