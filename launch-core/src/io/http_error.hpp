#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace launch_core::http {

// A body refused for outgrowing the request's max_body.
struct OversizedBody {
  // The length the response announced when it was refused on that, before any of it was read;
  // unset when the body was cut as it outgrew the limit.
  std::optional<std::uint64_t> announced{};
  // When the body was cut: the bytes that had come, the piece that passed the limit included.
  std::uint64_t received = 0;
  // The limit the body passed.
  std::uint64_t limit = 0;

  // How large the body is known to be, more than the limit either way.
  std::uint64_t size() const { return announced.value_or(received); }
};

// A failure of the HTTP client: the transfer failed (curl's text with its detail), the server
// answered with an error status, or the body could not be decoded.
struct HttpError {
  std::string message;
  // curl's code (a CURLcode) when the transfer itself failed, 0 otherwise; lets a reader of a body
  // report the failure as an input error that keeps curl's text.
  int curl_code = 0;
  // Set when the exchange failed because the body was larger than the request allowed.
  std::optional<OversizedBody> oversized{};
};

}  // namespace launch_core::http
