/*
 * An accepting thread stores each accepted socket with a deadline and closes those whose deadline
 * has passed, never writing to any of them. Impl owns the held list and the accept counter; url()
 * reads the thread's port and connections() reads the counter.
 */
#include "testing/silent_server.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "testing/loopback_listener.hpp"

namespace testing {

struct SilentServer::Impl {
  using Clock = std::chrono::steady_clock;
  struct Held {
    int fd;
    Clock::time_point until;
  };
  // Closes what is still held once the thread that holds them has stopped.
  struct HeldConnections {
    std::vector<Held> list;
    ~HeldConnections() {
      for (const auto& connection : list) close(connection.fd);
    }
  };

  std::chrono::milliseconds give_up;
  std::atomic<int> accepted{0};
  // Declared before thread, so it is destroyed after the thread has stopped and can then close the
  // remaining sockets.
  HeldConnections held;  // the thread's own
  AcceptingThread thread;

  explicit Impl(std::chrono::milliseconds limit)
      : give_up(limit),
        thread(
            "silent server",
            [this](int fd) {
              held.list.push_back({fd, Clock::now() + give_up});
              // Atomic because connections() reads it from the test's thread.
              ++accepted;
            },
            [this] {
              const auto now = Clock::now();
              std::erase_if(held.list, [now](const Held& connection) {
                if (connection.until > now) return false;
                close(connection.fd);
                return true;
              });
            }) {}
};

SilentServer::SilentServer(std::chrono::milliseconds give_up) : impl_(std::make_unique<Impl>(give_up)) {}
SilentServer::~SilentServer() = default;

std::string SilentServer::url(std::string_view path) const {
  return fmt::format("https://127.0.0.1:{}{}", impl_->thread.port(), path);
}

int SilentServer::connections() const {
  return impl_->accepted;
}

}  // namespace testing
