#include "testing/silent_server.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "testing/loopback_listener.hpp"

namespace testing {

struct SilentServer::Impl {
  std::chrono::milliseconds give_up;
  int listen_fd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<int> accepted{0};
  std::thread worker;

  explicit Impl(std::chrono::milliseconds limit) : give_up(limit) {
    const auto listener = listen_on_loopback("silent server");
    listen_fd = listener.fd;
    port = listener.port;
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    stopping = true;
    worker.join();
    close(listen_fd);
  }

  // Polls in short steps so that it notices both the end of the server and the connections whose
  // time is up.
  void run() {
    struct Held {
      int fd;
      std::chrono::steady_clock::time_point until;
    };
    std::vector<Held> held;
    while (!stopping) {
      pollfd listening{listen_fd, POLLIN, 0};
      if (poll(&listening, 1, 20) > 0) {
        const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          held.push_back({fd, std::chrono::steady_clock::now() + give_up});
          ++accepted;
        }
      }
      const auto now = std::chrono::steady_clock::now();
      std::erase_if(held, [now](const Held& connection) {
        if (connection.until > now) return false;
        close(connection.fd);
        return true;
      });
    }
    for (const auto& connection : held) close(connection.fd);
  }
};

SilentServer::SilentServer(std::chrono::milliseconds give_up) : impl_(std::make_unique<Impl>(give_up)) {}
SilentServer::~SilentServer() = default;

std::string SilentServer::url(std::string_view path) const {
  return fmt::format("https://127.0.0.1:{}{}", impl_->port, path);
}

int SilentServer::connections() const {
  return impl_->accepted;
}

}  // namespace testing
