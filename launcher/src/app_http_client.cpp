/*
 * Builds the launcher's HTTP client from a lock-protected pair of timeouts that tests can replace.
 * Each client takes the bounds current at its creation, so a change only affects clients built
 * afterwards.
 */
#include "app_http_client.hpp"

#include <fmt/format.h>

#include "config/app_identity.hpp"
#include "utils/locked.hpp"

namespace launcher {
namespace {

launch_core::Locked<AppTimeouts> current_timeouts;

}  // namespace

void set_app_timeouts_for_tests(const AppTimeouts& timeouts) {
  current_timeouts.with([&](AppTimeouts& current) { current = timeouts; });
}

AppResult<launch_core::http::Client> app_http_client() {
  // The bounds are copied out under the lock, so the lock is not held while the client is created.
  const AppTimeouts bounds = current_timeouts.with([](const AppTimeouts& timeouts) { return timeouts; });
  auto client = launch_core::http::Client::create({
      .user_agent = fmt::format("ThornvaleLauncher/{}", kAppVersion),
      .connect_timeout = bounds.connect,
      .request_timeout = bounds.request,
  });
  if (!client) return app_fail(client.error());
  return std::move(*client);
}

}  // namespace launcher
