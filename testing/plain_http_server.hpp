#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testing {

// A clear-text HTTP server on 127.0.0.1 that answers every request "200 OK" with the body "ok" and
// keeps what it received, so that a test can see whether anything ever reached it in clear text.
class PlainHttpServer {
 public:
  PlainHttpServer();
  ~PlainHttpServer();
  PlainHttpServer(const PlainHttpServer&) = delete;
  PlainHttpServer& operator=(const PlainHttpServer&) = delete;

  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(std::string_view path) const;
  // The raw text of each request received so far, its head and as much of its body as came.
  std::vector<std::string> received() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing
