#include "app_http_client.hpp"

#include <fmt/format.h>

#include <chrono>

#include "config/app_identity.hpp"

namespace launcher {

AppResult<launch_core::http::Client> app_http_client() {
  using namespace std::chrono_literals;
  auto client = launch_core::http::Client::create({
      .user_agent = fmt::format("ThornvaleLauncher/{}", kAppVersion),
      .connect_timeout = 15s,
      .request_timeout = 600s,
  });
  if (!client) return app_fail(client.error());
  return std::move(*client);
}

}  // namespace launcher
