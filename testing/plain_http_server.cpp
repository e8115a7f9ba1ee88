#include "testing/plain_http_server.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "testing/loopback_listener.hpp"

namespace testing {

struct PlainHttpServer::Impl {
  int listen_fd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::vector<std::string> requests;
  std::thread worker;

  Impl() {
    const auto listener = listen_on_loopback("plain HTTP server");
    listen_fd = listener.fd;
    port = listener.port;
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    stopping = true;
    worker.join();
    close(listen_fd);
  }

  // One connection at a time, one request each: enough to catch a client that should never come.
  void run() {
    while (!stopping) {
      pollfd listening{listen_fd, POLLIN, 0};
      if (poll(&listening, 1, 20) <= 0) continue;
      const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string text;
      char buffer[4096];
      pollfd reading{fd, POLLIN, 0};
      while (text.find("\r\n\r\n") == std::string::npos && poll(&reading, 1, 1000) > 0) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
      }
      {
        std::lock_guard lock(mutex);
        requests.push_back(text);
      }
      constexpr std::string_view answer =
          "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      static_cast<void>(send(fd, answer.data(), answer.size(), MSG_NOSIGNAL));
      close(fd);
    }
  }
};

PlainHttpServer::PlainHttpServer() : impl_(std::make_unique<Impl>()) {}
PlainHttpServer::~PlainHttpServer() = default;

std::string PlainHttpServer::url(std::string_view path) const {
  return fmt::format("http://127.0.0.1:{}{}", impl_->port, path);
}

std::vector<std::string> PlainHttpServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace testing
