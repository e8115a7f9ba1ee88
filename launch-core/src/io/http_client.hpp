#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "io/document_ceiling.hpp"
#include "io/http_error.hpp"
#include "io/http_reason.hpp"

namespace launch_core::http {

struct Header {
  std::string name;
  std::string value;

  bool operator==(const Header&) const = default;
};

// Sent in this order; a name may appear more than once and is then sent more than once.
using Headers = std::vector<Header>;

struct Body {
  std::string content_type;
  std::string data;
};

// An "application/x-www-form-urlencoded" body of the fields in the given order.
Body form_body(const std::vector<std::pair<std::string, std::string>>& fields);
// An "application/json" body of an already serialised document.
Body json_body(std::string json);

enum class Method { Get, Post };

// The most a file streamed to disk may weigh when its source declares no size (a loader's jar, a
// library or an installer without sizes, a manifest entry without one): the largest real ones are
// tens of MiB, and a server that sends without end must not fill the player's disk.
inline constexpr std::uint64_t kUndeclaredFileCeiling = 256 * 1024 * 1024;

// How long an exchange may take.
enum class Transfer {
  // Read whole: bounded as a whole by the request's timeout, else the client's request_timeout.
  Document,
  // A file streamed to disk: no bound on the whole, however long it takes while it keeps moving,
  // but ended as a time-out once it runs slower than file_transfer_floor(). Without a max_body of
  // its own, its body is bounded by undeclared_file_ceiling().
  File,
};

// A transfer slower than `bytes_per_second` throughout `window` has stalled.
struct SpeedFloor {
  std::uint64_t bytes_per_second = 1024;
  std::chrono::seconds window{60};

  bool operator==(const SpeedFloor&) const = default;
};

// The floor of every Transfer::File exchange, in the core and the application alike.
SpeedFloor file_transfer_floor();
// For tests only, so that a test of a stalled download need not wait a minute.
void set_file_transfer_floor_for_tests(const SpeedFloor& floor);

// The largest body of a Transfer::File exchange whose request sets no max_body, in the core and the
// application alike: kUndeclaredFileCeiling.
std::uint64_t undeclared_file_ceiling();
// For tests only, so that a test of a file without a declared size need not send 256 MiB.
void set_undeclared_file_ceiling_for_tests(std::uint64_t ceiling = kUndeclaredFileCeiling);

struct Request {
  Method method = Method::Get;
  std::string url{};
  // Sent after the body's own "Content-Type" header.
  Headers headers{};
  std::optional<Body> body{};
  // Bounds this exchange as a whole, body included, in place of the client's request_timeout.
  std::optional<std::chrono::milliseconds> timeout{};
  Transfer transfer = Transfer::Document;
  // The largest body accepted: a longer announced length fails the exchange right after the head
  // handler, before any of the body is read, and a body that outgrows it is cut as it comes; either
  // way the error says oversized. Unset: kDocumentCeiling for send, undeclared_file_ceiling() for
  // a Transfer::File stream, no limit for another stream.
  std::optional<std::uint64_t> max_body{};
};

struct ResponseHead {
  int status = 0;
  // The standard reason phrase of the status ("Not Found"); empty for a code that has none.
  std::string reason{};
  // The body's exact length as the response announces it; absent when it announces none (a
  // chunked or connection-delimited body).
  std::optional<std::uint64_t> content_length{};
};

struct Response : ResponseHead {
  std::string body{};
};

struct ClientOptions {
  // Empty: no User-Agent header unless a request sets one.
  std::string user_agent{};
  // Unset: curl's own limits.
  std::optional<std::chrono::milliseconds> connect_timeout{};
  // Bounds the whole exchange, body included.
  std::optional<std::chrono::milliseconds> request_timeout{};
  // Bounds every wait for data: the wait for the response and each pause inside the body.
  std::optional<std::chrono::seconds> idle_timeout{};

  bool operator==(const ClientOptions&) const = default;
};

// Called once per exchange with the final response's status, before any body chunk; returning
// false ends the exchange without reading the body. The final response is the last of the
// transfer: never an interim 1xx, nor a redirect that curl followed, nor a proxy's answer to
// CONNECT. A redirect's head waits for its body or the end of the transfer to show that it is the
// answer, so a transfer that fails before either hands over no head.
using HeadHandler = std::function<bool(const ResponseHead&)>;
// Called with each piece of the body as it arrives; returning false ends the exchange.
using ChunkHandler = std::function<bool(std::string_view)>;

// A blocking HTTP client over one curl handle. Sequential requests reuse its connections, so one
// client should serve a whole operation; a client belongs to one thread at a time. Redirects are
// followed (at most 10), and only to https: a redirect never downgrades an exchange to clear text.
// Server certificates are checked against the system's store, or against the bundle named by
// SSL_CERT_FILE when that is set at creation. A proxy is taken from the environment as curl reads
// it (https_proxy, no_proxy and their upper-case forms) and reached through a CONNECT tunnel.
class Client {
 public:
  static std::expected<Client, HttpError> create(ClientOptions options = {});

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // The exchange with the whole body in memory, at most max_body or else kDocumentCeiling bytes.
  // Any status is a response; see io/body_rules.hpp for what a body may become after it.
  std::expected<Response, HttpError> send(const Request& request);

  // The exchange with the body handed over piece by piece. An exception thrown by a handler ends
  // the exchange and comes out of this call as it was thrown; a handler that returns false makes
  // the call fail.
  std::expected<void, HttpError> stream(const Request& request, const HeadHandler& on_head,
                                        const ChunkHandler& on_chunk);

  const ClientOptions& options() const;

 private:
  struct State;
  explicit Client(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The failure of a transfer as an error code of curl's own category, whose message is curl's text
// ("Timeout was reached"); an error that did not come from curl gives std::errc::io_error.
std::error_code transfer_error_code(const HttpError& error);

}  // namespace launch_core::http
