#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace testing {

// A TCP socket listening on 127.0.0.1 at a port the system chose.
struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

// Throws when the socket cannot be made; `who` names the server in the message.
LoopbackListener listen_on_loopback(const char* who);

// A loopback listener served by a thread of its own until the object goes: each connection is
// handed to `accepted` (which then owns it), and `between` runs after every poll of the listener,
// at least every 20 ms, for the server's own timed work. Declared last in its server, it is
// stopped before anything its callbacks use goes.
class AcceptingThread {
 public:
  AcceptingThread(
      const char* who, std::function<void(int fd)> accepted, std::function<void()> between = [] {});
  ~AcceptingThread();
  AcceptingThread(const AcceptingThread&) = delete;
  AcceptingThread& operator=(const AcceptingThread&) = delete;

  int port() const { return listener_.port; }

 private:
  void run();

  LoopbackListener listener_;
  std::function<void(int)> accepted_;
  std::function<void()> between_;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

}  // namespace testing
