#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/scoped_environment.hpp"

namespace testing {

// Every variable through which curl finds a proxy or exempts a host from it removed, so that the
// test's own environment plays no part, then `set` set.
ScopedEnvironment::Values proxy_settings(const ScopedEnvironment::Values& set);

// The connect_proxy program (programs/connect_proxy.cpp) running as a child of the test: a real
// HTTPS proxy on 127.0.0.1 that clients reach through CONNECT tunnels. Killed when destroyed.
class ConnectProxy {
 public:
  // Throws std::runtime_error when the proxy does not start.
  ConnectProxy();
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  // "http://127.0.0.1:<port>", as https_proxy names it.
  std::string url() const;
  // The "host:port" of every tunnel opened so far, in order. A tunnel is reported before its client
  // learns that it is up, so a finished exchange's tunnel is always among them.
  std::vector<std::string> tunnels();

 private:
  void stop();

  pid_t pid_ = -1;
  int output_ = -1;
  int port_ = 0;
  std::string unread_;
  std::vector<std::string> tunnels_;
};

}  // namespace testing
