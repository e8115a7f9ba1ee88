#include "app_http_client.hpp"

#include <fmt/format.h>

#include <mutex>

#include "config/app_identity.hpp"

namespace launcher {
namespace {

std::mutex timeouts_mutex;
AppTimeouts current_timeouts;

AppTimeouts app_timeouts() {
  std::lock_guard lock(timeouts_mutex);
  return current_timeouts;
}

}  // namespace

void set_app_timeouts_for_tests(const AppTimeouts& timeouts) {
  std::lock_guard lock(timeouts_mutex);
  current_timeouts = timeouts;
}

AppResult<launch_core::http::Client> app_http_client() {
  const AppTimeouts bounds = app_timeouts();
  auto client = launch_core::http::Client::create({
      .user_agent = fmt::format("ThornvaleLauncher/{}", kAppVersion),
      .connect_timeout = bounds.connect,
      .request_timeout = bounds.request,
  });
  if (!client) return app_fail(client.error());
  return std::move(*client);
}

}  // namespace launcher
