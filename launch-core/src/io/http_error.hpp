#pragma once

#include <string>

namespace launch_core::http {

// A failure of the HTTP client: the transfer failed (curl's text with its detail), the server
// answered with an error status, or the body could not be decoded.
struct HttpError {
  std::string message;
  // The transfer stopped because a time-out ran out; readers of a body report this as a timed-out
  // read rather than a generic input failure.
  bool timed_out = false;
};

}  // namespace launch_core::http
