#pragma once

#include <string>

namespace launch_core::http {

// A failure of the HTTP client: the transfer failed (curl's text with its detail), the server
// answered with an error status, or the body could not be decoded.
struct HttpError {
  std::string message;
  // curl's code (a CURLcode) when the transfer itself failed, 0 otherwise; lets a reader of a body
  // report the failure as an input error that keeps curl's text.
  int curl_code = 0;
};

}  // namespace launch_core::http
