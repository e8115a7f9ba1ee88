#pragma once

namespace testing {

// A TCP socket listening on 127.0.0.1 at a port the system chose.
struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

// Throws when the socket cannot be made; `who` names the server in the message.
LoopbackListener listen_on_loopback(const char* who);

}  // namespace testing
