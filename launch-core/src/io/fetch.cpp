#include "io/fetch.hpp"

#include <chrono>

namespace launch_core {

CoreResult<http::Client> http_client() {
  using namespace std::chrono_literals;
  auto client = http::Client::create({.user_agent = "tallowmere/0.1.2", .idle_timeout = 30s});
  if (!client) return core_fail(core_error::Network{client.error()});
  return std::move(*client);
}

}  // namespace launch_core
