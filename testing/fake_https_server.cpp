/*
 * Runs a TLS HTTP/1.1 server on loopback using the test certificate. An acceptor thread starts one
 * thread per connection, and each reads request heads through a buffer, logs every request and
 * answers from routes keyed by method and path. The mutex guards the routes, the log and the
 * connection list, and handlers run outside it. A FakeResponse can shape delivery: cut the body
 * short, repeat it as chunks, count the bytes sent, or send one byte per pause.
 */
#include "testing/fake_https_server.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "testing/fixtures.hpp"
#include "testing/loopback_listener.hpp"

namespace testing {
namespace {

using launch_core::http::Header;

// A head that grows past this size without a blank line ends the connection.
constexpr std::size_t kMaxHead = 64 * 1024;
const std::filesystem::path kCaDir = THORNVALE_TEST_CA_DIR;

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Header names compare without regard to case, and the first match wins.
std::optional<std::string> find_header(const launch_core::http::Headers& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (same_name(header.name, name)) return header.value;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads one TLS connection through a buffer, so that pipelined bytes are kept for the next request.
class TlsReader {
 public:
  explicit TlsReader(SSL* ssl) : ssl_(ssl) {}

  // The request head up to its blank line, or nothing when the peer left or sent garbage.
  std::optional<std::string> head() {
    for (;;) {
      // The returned head includes its blank line; anything after it stays buffered for the next
      // read.
      if (auto end = buffer_.find("\r\n\r\n"); end != std::string::npos) return take(end + 4);
      // The limit is checked before each read, so the buffer may exceed kMaxHead by up to one
      // chunk before the head is refused.
      if (buffer_.size() > kMaxHead || !fill()) return std::nullopt;
    }
  }

  // Blocks until count bytes are buffered; returns nothing if the peer leaves first.
  std::optional<std::string> bytes(std::size_t count) {
    while (buffer_.size() < count) {
      if (!fill()) return std::nullopt;
    }
    return take(count);
  }

 private:
  bool fill() {
    char chunk[16 * 1024];
    const int got = SSL_read(ssl_, chunk, sizeof chunk);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  std::string take(std::size_t count) {
    std::string out = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return out;
  }

  SSL* ssl_;
  std::string buffer_;
};

// Splits "METHOD target HTTP/1.1\r\nName: value\r\n...\r\n\r\n"; nothing when it is not that shape.
std::optional<RecordedRequest> parse_head(std::string_view head) {
  RecordedRequest request;
  auto line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const auto first_space = request_line.find(' ');
  const auto last_space = request_line.rfind(' ');
  // The request line needs at least two spaces, and the target is everything between the first and
  // the last, so "GET /a b HTTP/1.1" gives /a b.
  if (first_space == std::string_view::npos || first_space == last_space) return std::nullopt;
  request.method = request_line.substr(0, first_space);
  request.path = request_line.substr(first_space + 1, last_space - first_space - 1);
  for (auto start = line_end + 2; start < head.size();) {
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, line_end - start);
    start = line_end + 2;
    if (line.empty()) break;
    const auto colon = line.find(':');
    // A header line without a colon makes the whole head invalid.
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.push_back(
        Header{std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))});
  }
  return request;
}

std::string status_line(int status) {
  const std::string_view reason = launch_core::http::reason_phrase(status);
  return fmt::format("HTTP/1.1 {} {}\r\n", status, reason.empty() ? "Unknown" : reason);
}

std::string response_head(const FakeResponse& response) {
  std::string head;
  // Each interim status is a head of its own, a status line followed by a blank line, sent before
  // the final status line.
  for (const int interim : response.interim) head += status_line(interim) + "\r\n";
  head += status_line(response.status);
  for (const auto& header : response.headers) head += fmt::format("{}: {}\r\n", header.name, header.value);
  // A repeated body is sent chunked. Otherwise Content-Length is the full body size, unless the
  // handler set one or the status is 204; this holds even when abort_after sends less, so the
  // client sees the body cut short.
  if (response.repeat_to) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (response.status != 204 && !find_header(response.headers, "Content-Length")) {
    // A 204 has no body, and a real server sends no length for it either.
    head += fmt::format("Content-Length: {}\r\n", response.body.size());
  }
  return head + "\r\n";
}

bool write_all(SSL* ssl, std::string_view data) {
  // A zero-length SSL_write is an error in OpenSSL, so an empty write is answered here.
  return data.empty() || SSL_write(ssl, data.data(), static_cast<int>(data.size())) > 0;
}

// Writes in 64 KiB pieces and adds each piece to sent only after it is written, so a watcher sees
// progress: 150000 bytes go out as 65536, 65536 and 18928.
bool write_counted(SSL* ssl, std::string_view data, std::atomic<std::size_t>& sent) {
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    const std::string_view piece = data.substr(at, kPiece);
    if (!write_all(ssl, piece)) return false;
    sent += piece.size();
  }
  return true;
}

bool write_repeated(SSL* ssl, const FakeResponse& response) {
  const std::uint64_t total = *response.repeat_to;
  // Repeats the body as chunks until repeat_to bytes are out, cutting the last chunk to fit: body
  // abc with repeat_to 7 sends 3, 3 and 1. An empty body sends only the final zero chunk.
  for (std::uint64_t at = 0; at < total && !response.body.empty();) {
    const auto piece =
        std::string_view(response.body).substr(0, std::min<std::uint64_t>(response.body.size(), total - at));
    if (!write_all(ssl, fmt::format("{:x}\r\n{}\r\n", piece.size(), piece))) return false;
    at += piece.size();
    if (response.body_sent) *response.body_sent += piece.size();
  }
  return write_all(ssl, "0\r\n\r\n");
}

// One accepted socket and its serving thread; finished tells the acceptor that the thread can be
// joined.
struct Connection {
  int fd;
  std::thread thread;
  std::atomic<bool> finished{false};
};

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  return find_header(headers, name);
}

struct FakeHttpsServer::Impl {
  SSL_CTX* ctx = nullptr;
  int listen_fd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<int> connection_count{0};
  std::thread acceptor;

  mutable std::mutex mutex;
  // A second route for the same method and path replaces the first.
  std::map<std::pair<std::string, std::string>, FakeHandler> routes;
  std::vector<RecordedRequest> log;
  // A list keeps each Connection at a fixed address, which its thread captures by reference while
  // other entries are added and erased.
  std::list<Connection> connections;

  Impl() {
    // A client that hangs up while we write must not kill the test process.
    std::signal(SIGPIPE, SIG_IGN);
    ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr || SSL_CTX_use_certificate_chain_file(ctx, (kCaDir / "server.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, (kCaDir / "server.key").c_str(), SSL_FILETYPE_PEM) != 1) {
      SSL_CTX_free(ctx);
      throw std::runtime_error("fake HTTPS server: cannot load the test certificate from " + kCaDir.string());
    }
    try {
      const auto listener = listen_on_loopback("fake HTTPS server");
      listen_fd = listener.fd;
      port = listener.port;
    } catch (...) {
      SSL_CTX_free(ctx);
      throw;
    }
    // Points OpenSSL's default CA file at the test CA, so clients in this process that use
    // OpenSSL's default locations accept the server's certificate.
    setenv("SSL_CERT_FILE", (kCaDir / "ca.pem").c_str(), 1);
    acceptor = std::thread([this] { accept_loop(); });
  }

  ~Impl() {
    stopping = true;
    // Shutting down the listening socket makes the blocked accept4 fail, so accept_loop returns
    // and can be joined.
    shutdown(listen_fd, SHUT_RDWR);
    acceptor.join();
    close(listen_fd);
    {
      std::lock_guard lock(mutex);
      // Shutting down each connection socket makes pending SSL_read calls fail, and stopping ends
      // any pause, so every serving thread finishes.
      for (auto& connection : connections) shutdown(connection.fd, SHUT_RDWR);
    }
    // Joined without the lock: connection threads take it to log and to find routes.
    for (auto& connection : connections) {
      connection.thread.join();
      close(connection.fd);
    }
    SSL_CTX_free(ctx);
  }

  void accept_loop() {
    for (;;) {
      const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        // Interrupted or aborted accepts are retried; any other error, such as the one after the
        // destructor's shutdown, ends the loop.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      // Without it small answers wait for the peer's delayed acknowledgement (~40 ms each).
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::lock_guard lock(mutex);
      // Finished connections are reaped at each new accept, so they do not pile up in the list.
      reap_finished_connections();
      // A socket accepted after stopping was set is closed instead of served.
      if (stopping) {
        close(fd);
        return;
      }
      auto& connection = connections.emplace_back(fd);
      connection.thread = std::thread([this, &connection] {
        serve(connection.fd);
        connection.finished = true;
      });
    }
  }

  // Caller holds the lock.
  void reap_finished_connections() {
    for (auto it = connections.begin(); it != connections.end();) {
      if (!it->finished) {
        ++it;
        continue;
      }
      it->thread.join();
      close(it->fd);
      it = connections.erase(it);
    }
  }

  void serve(int fd) {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      TlsReader reader(ssl);
      // Connections are numbered from 1 in handshake order; a failed handshake takes no number.
      const int serial = ++connection_count;
      while (serve_one(ssl, reader, serial)) {
      }
    }
    SSL_free(ssl);
    // Clears this thread's OpenSSL error queue; the socket is only shut down here and is closed
    // later by the reaper or the destructor.
    ERR_clear_error();
    shutdown(fd, SHUT_RDWR);
  }

  // Answers one request; false when the connection is to end.
  bool serve_one(SSL* ssl, TlsReader& reader, int connection) {
    auto head = reader.head();
    if (!head) return false;
    auto request = parse_head(*head);
    if (!request) return false;
    request->connection = connection;
    if (auto length = request->header("Content-Length")) {
      // A Content-Length that is not a number reads as 0 bytes.
      auto body = reader.bytes(std::strtoull(length->c_str(), nullptr, 10));
      if (!body) return false;
      request->body = std::move(*body);
    }
    const FakeResponse response = answer(*request);
    // abort_after caps the body bytes sent: a 1000-byte body with abort_after 100 sends 100.
    const std::size_t sent =
        std::min(response.body.size(), response.abort_after.value_or(response.body.size()));
    std::string out = response_head(response);
    // Delivery modes are tried in the order repeat_to, body_sent, trickle, plain; abort_after does
    // not limit a repeated body.
    if (response.repeat_to) {
      if (!write_all(ssl, out) || !write_repeated(ssl, response)) return false;
    } else if (response.body_sent) {
      if (!write_all(ssl, out) ||
          !write_counted(ssl, std::string_view(response.body).substr(0, sent), *response.body_sent)) {
        return false;
      }
    } else if (response.trickle) {
      if (!write_all(ssl, out)) return false;
      // Each byte waits one trickle interval first; a pause cut short by stopping ends the
      // connection.
      for (std::size_t i = 0; i < sent; ++i) {
        if (!pause(*response.trickle) || !write_all(ssl, std::string_view(response.body).substr(i, 1)))
          return false;
      }
    } else {
      out.append(response.body, 0, sent);
      if (!write_all(ssl, out)) return false;
    }
    const auto wanted = request->header("Connection");
    // The connection stays open for the next request unless abort_after is set or the client asked
    // to close it.
    return !response.abort_after && !(wanted && same_name(*wanted, "close"));
  }

  // Waits in short steps, so that a long pause does not hold up the server's end; false when the
  // server is ending.
  bool pause(std::chrono::milliseconds length) const {
    const auto until = std::chrono::steady_clock::now() + length;
    for (;;) {
      if (stopping) return false;
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) return true;
      // Sleeps at most 20 ms at a time, so stopping is noticed soon.
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
  }

  FakeResponse answer(const RecordedRequest& request) {
    FakeHandler handler;
    {
      std::lock_guard lock(mutex);
      log.push_back(request);
      auto found = routes.find({request.method, request.path});
      if (found == routes.end())
        found = routes.find({request.method, request.path.substr(0, request.path.find('?'))});
      if (found != routes.end()) handler = found->second;
    }
    if (!handler) return FakeResponse{.status = 404};
    // The handler is a copy that is called after the lock is released, so it can call route or
    // requests on the server without deadlocking.
    return handler(request);
  }
};

FakeHttpsServer::FakeHttpsServer() : impl_(std::make_unique<Impl>()) {}
FakeHttpsServer::~FakeHttpsServer() = default;

int FakeHttpsServer::port() const {
  return impl_->port;
}

std::string FakeHttpsServer::url(std::string_view path) const {
  return fmt::format("https://127.0.0.1:{}{}", impl_->port, path);
}

void FakeHttpsServer::route(std::string method, std::string path, FakeResponse response) {
  route(std::move(method), std::move(path),
        [response = std::move(response)](const RecordedRequest&) { return response; });
}

void FakeHttpsServer::route(std::string method, std::string path, FakeHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void FakeHttpsServer::serve_file(std::string path, std::filesystem::path file) {
  // The file is checked on each request, so it may appear after the route is set; a missing file
  // answers 404.
  route("GET", std::move(path), [file = std::move(file)](const RecordedRequest&) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return FakeResponse{.status = 404};
    return FakeResponse{.body = read_file(file)};
  });
}

std::vector<RecordedRequest> FakeHttpsServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

// Open connections and their threads are left running; only the routes and the log are cleared.
void FakeHttpsServer::reset() {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.clear();
  impl_->log.clear();
}

}  // namespace testing
