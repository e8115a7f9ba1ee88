#pragma once

#include <chrono>

namespace launch_core {

// The time bounds of the core's own client (http_client, fetch_body).
struct CoreTimeouts {
  // Connecting, the TLS handshake included.
  std::chrono::milliseconds connect{std::chrono::seconds(30)};
  // Every wait for data of a document: the wait for the response and each pause inside its body. A
  // file streamed to disk has the file-transfer floor instead (http::file_transfer_floor).
  std::chrono::seconds idle{30};
  // The whole exchange of a document read whole (a manifest, a version file, loader metadata).
  std::chrono::milliseconds document{std::chrono::seconds(30)};
};

CoreTimeouts core_timeouts();

// For tests only, so that a test of a stalled server need not wait for the real bounds: the
// bounds of every core client built and every document fetched from now on.
void set_core_timeouts_for_tests(const CoreTimeouts& timeouts);

}  // namespace launch_core
