#pragma once

#include <chrono>

#include "app_error.hpp"
#include "io/http_client.hpp"

namespace launcher {

// The time bounds of the launcher's own client.
struct AppTimeouts {
  std::chrono::milliseconds connect{std::chrono::seconds(15)};
  // A whole request, body included; a file download (Transfer::File) has the file-transfer floor
  // instead.
  std::chrono::milliseconds request{std::chrono::seconds(600)};
};

// For tests only, so that a test of the request bound need not wait ten minutes: the bounds of
// every client built from now on.
void set_app_timeouts_for_tests(const AppTimeouts& timeouts);

// The launcher's own client: its user agent, 15 s to connect and 600 s for a whole request.
// Built anew for every operation that talks to a server.
AppResult<launch_core::http::Client> app_http_client();

}  // namespace launcher
