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

struct Request {
  Method method = Method::Get;
  std::string url{};
  // Sent after the body's own "Content-Type" header.
  Headers headers{};
  std::optional<Body> body{};
  // Bounds this exchange as a whole, body included, in place of the client's request_timeout.
  std::optional<std::chrono::milliseconds> timeout{};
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
// false ends the exchange without reading the body.
using HeadHandler = std::function<bool(const ResponseHead&)>;
// Called with each piece of the body as it arrives; returning false ends the exchange.
using ChunkHandler = std::function<bool(std::string_view)>;

// A blocking HTTP client over one curl handle. Sequential requests reuse its connections, so one
// client should serve a whole operation; a client belongs to one thread at a time. Redirects are
// followed (at most 10) and only http and https are spoken. Server certificates are checked
// against the system's store, or against the bundle named by SSL_CERT_FILE when that is set at
// creation.
class Client {
 public:
  static std::expected<Client, HttpError> create(ClientOptions options = {});

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // The exchange with the whole body in memory. Any status is a response; see check_status.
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

// A status from 400 to 599 as a failure naming the status and the address.
std::expected<void, HttpError> check_status(const ResponseHead& head, std::string_view url);

}  // namespace launch_core::http
