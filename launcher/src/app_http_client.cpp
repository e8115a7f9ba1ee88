#include "app_http_client.hpp"

#include <chrono>

namespace launcher {

AppResult<launch_core::http::Client> app_http_client() {
  using namespace std::chrono_literals;
  auto client = launch_core::http::Client::create({
      .user_agent = "ThornvaleLauncher/1.1.0",
      .connect_timeout = 15s,
      .request_timeout = 600s,
  });
  if (!client) return app_fail(client.error());
  return std::move(*client);
}

}  // namespace launcher
