#pragma once

#include "core_error.hpp"
#include "io/http_client.hpp"

namespace launch_core {

// The core's own client for downloads and loader requests: its user agent and a 30-second bound
// on every wait for data (the response, and each pause inside a body). No connect time-out of its
// own and no default header.
CoreResult<http::Client> http_client();

}  // namespace launch_core
