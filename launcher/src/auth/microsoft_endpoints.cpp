/*
 * Chooses between Microsoft's current identity endpoints and its legacy login for sign-in, and
 * builds the form POSTs sent to either. URLs and scope both follow that choice, with hosts taken
 * from the service endpoints in force.
 */
#include "auth/microsoft_endpoints.hpp"

#include <fmt/format.h>

#include "service_endpoints.hpp"

namespace launcher {

// Any identifier containing a hyphen selects the current endpoints; every other identifier, an
// empty one included, selects legacy.
bool select_endpoints(std::string_view client_id) {
  return client_id.find('-') != std::string_view::npos;
}

MicrosoftEndpoints microsoft_endpoints(bool current_endpoints) {
  const auto& services = launch_core::service_endpoints();
  if (current_endpoints) {
    return {
        .device_code_url = services.microsoft_identity + "/consumers/oauth2/v2.0/devicecode",
        .token_url = services.microsoft_identity + "/consumers/oauth2/v2.0/token",
        .scope = "XboxLive.signin offline_access",
    };
  }
  // The legacy scope embeds the Xbox user-auth host as "service::<host>::MBI_SSL".
  return {
      .device_code_url = services.microsoft_legacy_login + "/oauth20_connect.srf",
      .token_url = services.microsoft_legacy_login + "/oauth20_token.srf",
      .scope = fmt::format("service::{}::MBI_SSL", launch_core::endpoint_host(services.xbox_user_auth)),
  };
}

launch_core::http::Request microsoft_form_request(std::string url, const FormFields& fields) {
  return {
      .method = launch_core::http::Method::Post,
      .url = std::move(url),
      .headers = {{"accept", "application/json"}},
      .body = launch_core::http::form_body(fields),
  };
}

}  // namespace launcher
