#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/http_client.hpp"

namespace testing {

// One request as the fake server received it.
struct RecordedRequest {
  std::string method;
  // The request target as sent, query included.
  std::string path;
  // In the order received, names as sent.
  launch_core::http::Headers headers{};
  std::string body{};
  // Counts the server's connections from 1, so tests can see whether a client reused one.
  int connection = 0;

  // The first value of a header, its name compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

struct FakeResponse {
  int status = 200;
  // Interim answers (1xx) sent before the response's own head, each a bare status line.
  std::vector<int> interim{};
  // Sent as given; a "Content-Length" is added unless one is given or the status is 204.
  launch_core::http::Headers headers{};
  std::string body{};
  // Announce the whole body, send only this many bytes of it, then drop the connection.
  std::optional<std::size_t> abort_after{};
  // When set, the body goes out in pieces of 64 KiB and this counts the bytes of it that the
  // connection took before the client stopped reading, or all of them.
  std::shared_ptr<std::atomic<std::size_t>> body_sent{};
  // Send the body one byte at a time with this pause before each byte, as a slow server does; the
  // connection ends with the body or when the client hangs up.
  std::optional<std::chrono::milliseconds> trickle{};
  // Send a chunked body that announces no length: `body` (not empty) as one chunk, again and again,
  // until this many bytes have gone out or the client hangs up. A body far larger than a test
  // should hold in memory, or one without end. body_sent, when set, counts its bytes.
  std::optional<std::uint64_t> repeat_to{};
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest&)>;

// An HTTPS/1.1 server on 127.0.0.1 with an ephemeral port, for tests. Its certificate is issued by
// the build's test CA, and creating a server sets SSL_CERT_FILE to that CA so that the real clients
// trust it. Connections are kept alive and served each on its own thread. A request is matched by
// method and path (the whole target first, then the target without its query); anything else is
// answered 404 with an empty body. A request body is read by its Content-Length (chunked uploads,
// which our client never sends, are not understood).
class FakeHttpsServer {
 public:
  FakeHttpsServer();
  ~FakeHttpsServer();
  FakeHttpsServer(const FakeHttpsServer&) = delete;
  FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

  int port() const;
  // "https://127.0.0.1:<port>" followed by the path.
  std::string url(std::string_view path) const;

  void route(std::string method, std::string path, FakeResponse response);
  void route(std::string method, std::string path, FakeHandler handler);
  // GET of the path answers the file's content as it is when the request arrives (404 when missing).
  void serve_file(std::string path, std::filesystem::path file);

  // Every request received so far, in arrival order.
  std::vector<RecordedRequest> requests() const;
  // Forgets the routes and the requests.
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing
