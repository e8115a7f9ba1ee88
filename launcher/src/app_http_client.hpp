#pragma once

#include "app_error.hpp"
#include "io/http_client.hpp"

namespace launcher {

// The launcher's own client: its user agent, 15 s to connect and 600 s for a whole request.
// Built anew for every operation that talks to a server.
AppResult<launch_core::http::Client> app_http_client();

}  // namespace launcher
