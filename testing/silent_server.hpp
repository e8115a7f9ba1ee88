#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace testing {

// A TCP server on 127.0.0.1 that accepts every connection and never sends a byte, as a server
// stuck before its TLS handshake. It gives up on a connection after `give_up` and closes it, so a
// client without a connect bound fails with a handshake error instead of a time-out, and a test
// of that bound never hangs.
class SilentServer {
 public:
  explicit SilentServer(std::chrono::milliseconds give_up = std::chrono::seconds(10));
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  // "https://127.0.0.1:<port>" followed by the path.
  std::string url(std::string_view path) const;
  // Connections accepted so far.
  int connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing
