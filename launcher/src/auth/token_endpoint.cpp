/*
 * Posts one form to the token endpoint of the chosen family and decodes the JSON reply. The HTTP
 * status is never looked at, so OAuth errors reach the caller as TokenResponse fields.
 */
#include "auth/token_endpoint.hpp"

#include "app_http_client.hpp"
#include "io/json_response.hpp"

namespace launcher {

AppResult<TokenResponse> request_tokens(bool current_endpoints, const FormFields& fields) {
  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));
  auto response =
      client->send(microsoft_form_request(microsoft_endpoints(current_endpoints).token_url, fields));
  if (!response) return app_fail(launch_core::http::as_decoding_error(std::move(response.error())));
  // Any JSON object decodes here, because every field is optional.
  auto reply = launch_core::http::decode_json<TokenResponse>(response->body);
  if (!reply) return app_fail(std::move(reply.error()));
  return std::move(*reply);
}

}  // namespace launcher
