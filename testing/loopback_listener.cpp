/*
 * Opens a listening socket on the loopback address and runs an accept loop on its own thread. Each
 * round polls for at most 20 ms, hands any accepted socket to the callback, then runs the between
 * callback. The stop flag is checked every round, so the destructor's join returns within about
 * one poll.
 */
#include "testing/loopback_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testing {

LoopbackListener listen_on_loopback(const char* who) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed address leaves port 0, so the system chooses one, and getsockname reads back the
  // chosen port.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error(std::string(who) + ": cannot listen on 127.0.0.1");
  }
  return {fd, ntohs(address.sin_port)};
}

AcceptingThread::AcceptingThread(const char* who, std::function<void(int fd)> accepted,
                                 std::function<void()> between)
    : listener_(listen_on_loopback(who)), accepted_(std::move(accepted)), between_(std::move(between)) {
  worker_ = std::thread([this] { run(); });
}

AcceptingThread::~AcceptingThread() {
  // The flag is set before the join so that run leaves its loop, and the listener is closed only
  // once no thread can still poll it.
  stopping_ = true;
  worker_.join();
  close(listener_.fd);
}

// Polls in short steps so that it notices the end of the server as well as new connections.
void AcceptingThread::run() {
  while (!stopping_) {
    pollfd listening{listener_.fd, POLLIN, 0};
    if (poll(&listening, 1, 20) > 0) {
      // A failed accept is ignored and the loop goes on.
      const int fd = accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) accepted_(fd);
    }
    between_();
  }
}

}  // namespace testing
