#pragma once

#include <string>

namespace launch_core::http {

// A failure of the HTTP client: the transfer failed (curl's text with its detail), the server
// answered with an error status, or the body could not be decoded.
struct HttpError {
  std::string message;
};

}  // namespace launch_core::http
